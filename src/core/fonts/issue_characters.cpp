/*
 * Gathers the characters an issue's device text may need by walking the entries of its package.
 * Movies go through AddMovieCharacters. Text files are decoded by byte-order mark, then by
 * MovieTextAsUtf8, then as plain UTF-8. One level of nested packages is read through a SpanSource
 * view of the outer source. Everything collects in one DeviceText that starts from
 * CommonCharacters(), and all of ReaderCharacters() is added at the end when a movie asked for
 * reader text. A short read or a movie that does not parse fails the whole result.
 */
#include "core/fonts/issue_characters.h"

#include <algorithm>

#include "core/bridge/movie_text.h"
#include "core/platform/ascii_case.h"
#include "core/platform/path.h"
#include "core/platform/text.h"

namespace {

// Text files are read up to the size the Player converts them at; a nested
// package or a movie past this is no magazine's.
constexpr int64_t kLargestText = 16 << 20;
constexpr int64_t kLargestMovie = 256 << 20;

// A stretch of another source: a package nested in the issue's.
class SpanSource : public ByteSource {
public:
    // A view of the bytes [offset, offset + size) of the whole source; it keeps a reference, so
    // the whole source must outlive it.
    SpanSource(ByteSource& whole, int64_t offset, int64_t size)
        : m_whole(whole), m_offset(offset), m_size(size) {}
    int64_t Size() const override { return m_size; }
    // Reads are clipped to the span: with a size of 100, a read of 20 at 90 asks the whole source
    // for 10 bytes at m_offset + 90, and an offset outside the span reads nothing.
    size_t ReadAt(int64_t offset, void* buffer, size_t size) override {
        if (offset < 0 || offset >= m_size)
            return 0;
        const auto left = static_cast<size_t>(m_size - offset);
        return m_whole.ReadAt(m_offset + offset, buffer, std::min(size, left));
    }

private:
    ByteSource& m_whole;
    int64_t m_offset, m_size;
};

void AddTextFile(std::string_view bytes, MovieFileKind kind, const std::string& codePage,
                 CharacterSet& out) {
    // A UTF-16 byte-order mark settles the encoding first; big-endian units are swapped pair by
    // pair into little-endian order, and an odd last byte is left as it is.
    const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
    if (little || big) {
        std::string units(bytes.substr(2));
        for (size_t i = 0; big && i + 1 < units.size(); i += 2)
            std::swap(units[i], units[i + 1]);
        return AddUtf8Characters(platform::Utf16ToUtf8(platform::FromUtf16LeBytes(units)), out);
    }
    if (auto text = MovieTextAsUtf8(bytes, kind, codePage))
        return AddUtf8Characters(*text, out);
    if (platform::IsValidUtf8(bytes))
        AddUtf8Characters(bytes, out);
}

bool AddEntries(ByteSource& source, const PackageContents& contents, const std::string& codePage,
                int depth, DeviceText& out) {
    for (const PackageEntry& entry : contents.entries) {
        const std::u16string_view ext = platform::FileExtension(entry.name);
        const bool movie = platform::EqualsIgnoringAsciiCase(ext, u"swf");
        // Only packages directly inside the issue's package (depth 0) are opened, so nesting goes
        // one level deep; a nested package that does not read is skipped and does not fail the
        // issue.
        const bool nested = platform::EqualsIgnoringAsciiCase(ext, u"qk") && depth == 0;
        const MovieFileKind kind = KindOfMovieFile(entry.name);
        if (nested) {
            SpanSource span(source, entry.offset, entry.size);
            const PackageReading inner = ReadPackage(span, PackageLayout::Nested);
            if (inner && !AddEntries(span, inner.contents, codePage, depth + 1, out))
                return false;
            continue;
        }
        // Entries of the Bytes kind are skipped unless they are named as movies, and so is any
        // entry above the size limit for its kind.
        if ((kind == MovieFileKind::Bytes && !movie) ||
            entry.size > (movie ? kLargestMovie : kLargestText)) {
            continue;
        }
        std::string bytes(static_cast<size_t>(entry.size), '\0');
        if (source.ReadAt(entry.offset, bytes.data(), bytes.size()) != bytes.size())
            return false;
        // A movie behind another name is read as one; failing that, as text.
        if (movie && !AddMovieCharacters(bytes, codePage, out))
            return false;
        if (!movie && !(IsMovie(bytes) && AddMovieCharacters(bytes, codePage, out))) {
            AddTextFile(bytes, kind, codePage, out.characters);
            out.typewriter = out.typewriter || NamesTypewriter(bytes);
        }
    }
    return true;
}

}  // namespace

const CharacterSet& CommonCharacters() {
    static const CharacterSet characters = [] {
        CharacterSet set;
        // Built once, on first use; the five ranges hold 95 + 96 + 112 + 64 + 240 = 607
        // characters.
        for (const auto& [from, to] : {std::pair<char32_t, char32_t>{0x20, 0x7E},
                                       {0xA0, 0xFF},
                                       {0x2000, 0x206F},
                                       {0x3000, 0x303F},
                                       {0xFF00, 0xFFEF}}) {
            for (char32_t c = from; c <= to; ++c)
                set.insert(c);
        }
        return set;
    }();
    return characters;
}

const CharacterSet& ReaderCharacters() {
    static const CharacterSet characters = [] {
        // GB2312's codes, read in one pass: an unassigned one reads as '?', and
        // the space after each keeps the next in step.
        std::string codes;
        // Leading bytes 0xA1 to 0xF7 crossed with trailing bytes 0xA1 to 0xFE give 87 × 94 = 8178
        // pairs, converted in a single call.
        for (int hi = 0xA1; hi <= 0xF7; ++hi) {
            for (int lo = 0xA1; lo <= 0xFE; ++lo)
                codes += {static_cast<char>(hi), static_cast<char>(lo), ' '};
        }
        CharacterSet set;
        AddUtf8Characters(platform::Utf16ToUtf8(platform::ToUtf16(codes, "GB2312")), set);
        return set;
    }();
    return characters;
}

std::optional<DeviceText> IssueCharacters(ByteSource& source, const PackageContents& contents,
                                          const std::string& codePage) {
    DeviceText out{CommonCharacters()};
    if (!AddEntries(source, contents, codePage, 0, out))
        return std::nullopt;
    // Only movies set this flag, through an input field or a script naming a reader-text command;
    // text files never do.
    if (out.readerText)
        out.characters.insert(ReaderCharacters().begin(), ReaderCharacters().end());
    return out;
}
