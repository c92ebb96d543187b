#include "core/fonts/movie_characters.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "core/platform/text.h"

namespace {

// A movie's body is at most this long unpacked: a larger claim is a damaged or
// hostile header, not a movie any issue shipped.
constexpr uint32_t kLargestMovie = 256u << 20;

}  // namespace

void AddUtf8Characters(std::string_view utf8, CharacterSet& out) {
    const std::u16string text = platform::Utf8ToUtf16(utf8);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c >= 0x20)  // controls are drawn by no font
            out.insert(c);
    }
}

namespace {

// A piece of a movie between two NUL bytes: a whole string where the movie put
// one there (scripts end their strings with NUL, and push a NUL type before
// them), else a string behind a few bytes of code, of which only what reads as
// UTF-8 is taken.
void AddPiece(std::string_view piece, const std::string& codePage, CharacterSet& out) {
    bool ascii = true;
    for (const char c : piece)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return;  // ASCII is every reader's
    if (platform::IsValidUtf8(piece))
        return AddUtf8Characters(piece, out);
    if (const auto text = platform::ToUtf8Strictly(piece, codePage))
        return AddUtf8Characters(*text, out);
    for (size_t i = 0; i < piece.size();) {
        size_t end = i;
        while (end < piece.size() && static_cast<unsigned char>(piece[end]) >= 0x80)
            ++end;
        if (end > i && platform::IsValidUtf8(piece.substr(i, end - i)))
            AddUtf8Characters(piece.substr(i, end - i), out);
        i = end + 1;
    }
}

void AddStrings(std::string_view body, const std::string& codePage, DeviceText& out) {
    out.typewriter = out.typewriter || NamesTypewriter(body);
    out.readerText = out.readerText || NamesReaderText(body);
    for (size_t i = 0; i < body.size();) {
        const size_t nul = std::min(body.find('\0', i), body.size());
        AddPiece(body.substr(i, nul - i), codePage, out.characters);
        i = nul + 1;
    }
}

struct Reader {
    std::string_view d;
    size_t at = 0;
    bool ok = true;

    uint32_t Take(size_t n) {
        uint32_t v = 0;
        if (at + n > d.size()) {
            ok = false;
            at = d.size();
            return 0;
        }
        for (size_t k = 0; k < n; ++k)
            v |= uint32_t{static_cast<unsigned char>(d[at + k])} << (8 * k);
        at += n;
        return v;
    }
    void Skip(size_t n) {
        ok = ok && at + n <= d.size();
        at = ok ? at + n : d.size();
    }
};

// A font's name: a device font's says which face its text is drawn in.
void SkipName(Reader& r, DeviceText& out) {
    const uint32_t length = r.Take(1);
    if (r.ok && r.at + length <= r.d.size())
        out.typewriter = out.typewriter || NamesTypewriter(r.d.substr(r.at, length));
    r.Skip(length);
}

// The characters a font of the movie was made with, its code table: device
// text drawn in it needs them. Movies for a Chinese Windows (version 5 and
// before) may give them as code-page codes.
void AddCodes(Reader& r, bool wide, size_t count, int version, const std::string& codePage,
              CharacterSet& out) {
    for (size_t i = 0; i < count && r.ok; ++i) {
        const uint32_t code = r.Take(wide ? 2 : 1);
        if (r.ok)
            out.insert(code);
        if (r.ok && version <= 5 && code >= 0x8140) {
            const char pair[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            if (const auto text = platform::ToUtf8Strictly({pair, 2}, codePage))
                AddUtf8Characters(*text, out);
        }
    }
}

void AddFont2(std::string_view tag, int version, const std::string& codePage, DeviceText& out) {
    Reader r{tag};
    r.Skip(2);
    const uint32_t flags = r.Take(1);
    r.Skip(1);
    SkipName(r, out);
    const uint32_t glyphs = r.Take(2);
    if (!r.ok || glyphs == 0)
        return;
    const size_t table = r.at, offsetSize = (flags & 0x08) ? 4 : 2;
    r.Skip(glyphs * offsetSize);
    const uint32_t codes = r.Take(offsetSize);
    r.at = table;
    r.Skip(codes);
    AddCodes(r, (flags & 0x04) != 0, glyphs, version, codePage, out.characters);
}

void AddFontInfo(std::string_view tag, bool second, int version, const std::string& codePage,
                 DeviceText& out) {
    Reader r{tag};
    r.Skip(2);
    SkipName(r, out);
    const bool wide = (r.Take(1) & 0x01) != 0;
    if (second)
        r.Skip(1);
    if (r.ok)
        AddCodes(r, wide, (tag.size() - r.at) / (wide ? 2 : 1), version, codePage, out.characters);
}

enum Tag : uint32_t {
    kEnd = 0,
    kDefineButton = 7,
    kDoAction = 12,
    kDefineFontInfo = 13,
    kPlaceObject2 = 26,
    kDefineButton2 = 34,
    kDefineEditText = 37,
    kDefineSprite = 39,
    kFrameLabel = 43,
    kDefineFont2 = 48,
    kExportAssets = 56,
    kImportAssets = 57,
    kDoInitAction = 59,
    kDefineFontInfo2 = 62,
    kPlaceObject3 = 70,
    kImportAssets2 = 71,
    kDoAbcOld = 72,
    kDefineFont3 = 75,
    kSymbolClass = 76,
    kDoAbc = 82,
    kSceneAndFrameLabels = 86,
};

// An edit text the reader can type into: its read-only flag, after its id and
// its bounds (a rectangle of 5 + 4 n bits), is clear.
bool IsInputField(std::string_view tag) {
    if (tag.size() < 3)
        return false;
    const size_t rectBytes = (5 + 4 * (static_cast<unsigned char>(tag[2]) >> 3) + 7) / 8;
    return 2 + rectBytes < tag.size() &&
           (static_cast<unsigned char>(tag[2 + rectBytes]) & 0x08) == 0;
}

bool HoldsStrings(uint32_t code) {
    switch (code) {
        case kDefineButton:
        case kDoAction:
        case kPlaceObject2:
        case kDefineButton2:
        case kDefineEditText:
        case kFrameLabel:
        case kExportAssets:
        case kImportAssets:
        case kDoInitAction:
        case kPlaceObject3:
        case kImportAssets2:
        case kDoAbcOld:
        case kSymbolClass:
        case kDoAbc:
        case kSceneAndFrameLabels:
            return true;
        default:
            return false;
    }
}

bool AddTags(std::string_view tags, int version, const std::string& codePage, int depth,
             DeviceText& out) {
    Reader r{tags};
    while (r.at < tags.size()) {
        const uint32_t head = r.Take(2);
        const uint32_t code = head >> 6;
        const uint32_t length = (head & 0x3F) == 0x3F ? r.Take(4) : head & 0x3F;
        if (!r.ok || length > tags.size() - r.at)
            return false;
        const std::string_view tag = tags.substr(r.at, length);
        r.at += length;
        if (code == kEnd)
            return true;
        if (HoldsStrings(code))
            AddStrings(tag, codePage, out);
        if (code == kDefineEditText && IsInputField(tag))
            out.readerText = true;
        else if (code == kDefineFont2 || code == kDefineFont3)
            AddFont2(tag, version, codePage, out);
        else if (code == kDefineFontInfo || code == kDefineFontInfo2)
            AddFontInfo(tag, code == kDefineFontInfo2, version, codePage, out);
        else if (code == kDefineSprite && depth == 0 && tag.size() >= 4 &&
                 !AddTags(tag.substr(4), version, codePage, depth + 1, out))
            return false;
    }
    return true;  // a movie may end without its End tag
}

// Runs `code` on the zlib or LZMA stream `z` while it answers `going`, into
// `out`, which grows with what the stream gives and never past `size`: a
// header's claim is no reason to take memory. Answers the last status.
template <typename Stream, typename Status, typename Code>
Status Drain(Stream& z, uint32_t size, Status going, Code code, std::string& out) {
    Status status = going;
    while (status == going && z.total_out < size) {
        out.resize(std::min<size_t>(size, std::max<size_t>(64 << 10, out.size() * 2)));
        z.next_out = reinterpret_cast<decltype(z.next_out)>(out.data()) + z.total_out;
        z.avail_out = static_cast<decltype(z.avail_out)>(out.size() - z.total_out);
        status = code(z);
    }
    out.resize(z.total_out);
    return status;
}

std::optional<std::string> Inflate(std::string_view packed, uint32_t size) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    const int status = Drain(
        z, size, Z_OK, [](z_stream& s) { return inflate(&s, Z_NO_FLUSH); }, out);
    inflateEnd(&z);
    // Movies whose header claims more or less than their stream holds play.
    if (status != Z_STREAM_END && status != Z_BUF_ERROR && status != Z_OK)
        return std::nullopt;
    return out;
}

// LZMA-packed movies: 4 bytes of packed size, 5 of the coder's settings, the
// stream. The settings name the window the decoder allocates: one past what
// any movie was packed with is refused.
std::optional<std::string> Unlzma(std::string_view packed, uint32_t size) {
    constexpr uint64_t kLargestWindow = 64 << 20;
    if (packed.size() < 9)
        return std::nullopt;
    std::string alone(packed.substr(4, 5));  // the .lzma header: settings, unpacked size
    for (int k = 0; k < 8; ++k)
        alone.push_back(k < 4 ? static_cast<char>((size >> (8 * k)) & 0xFF) : '\0');
    alone.append(packed.substr(9));
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&z, kLargestWindow) != LZMA_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<const uint8_t*>(alone.data());
    z.avail_in = alone.size();
    std::string out;
    const lzma_ret status = Drain(
        z, size, LZMA_OK, [](lzma_stream& s) { return lzma_code(&s, LZMA_FINISH); }, out);
    lzma_end(&z);
    if (status != LZMA_STREAM_END && status != LZMA_OK && status != LZMA_BUF_ERROR)
        return std::nullopt;
    return out;
}

}  // namespace

bool IsMovie(std::string_view bytes) {
    return bytes.size() >= 8 && (bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z') &&
           bytes.substr(1, 2) == "WS";
}

namespace {

bool HoldsAny(std::string_view bytes, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
        return bytes.find(name) != std::string_view::npos;
    });
}

}  // namespace

bool NamesTypewriter(std::string_view bytes) {
    return HoldsAny(bytes, {"_typewriter", "_\xE7\xAD\x89\xE5\xB9\x85" /* "_等幅" */});
}

bool NamesReaderText(std::string_view bytes) {
    return HoldsAny(bytes, {"input", "TextFieldType", "brivol_findfile", "brivol_opendialog",
                            "brivol_openfolder", "readreg"});
}

bool AddMovieCharacters(std::string_view swf, const std::string& codePage, DeviceText& out) {
    if (!IsMovie(swf))
        return false;
    const int version = static_cast<unsigned char>(swf[3]);
    const uint32_t declared = Reader{swf.substr(4, 4)}.Take(4);
    if (declared < 8 || declared - 8 > kLargestMovie)
        return false;
    std::optional<std::string> unpacked;
    std::string_view body = swf.substr(8);
    if (swf[0] == 'C' || swf[0] == 'Z') {
        unpacked = swf[0] == 'C' ? Inflate(body, declared - 8) : Unlzma(body, declared - 8);
        if (!unpacked)
            return false;
        body = *unpacked;
    }
    if (body.empty())
        return false;
    // The stage's rectangle (5 bits of width, then four fields of that width),
    // the frame rate and count, then the tags.
    const size_t rectBits = 5 + 4 * (static_cast<unsigned char>(body[0]) >> 3);
    const size_t tagsAt = (rectBits + 7) / 8 + 4;
    return tagsAt <= body.size() && AddTags(body.substr(tagsAt), version, codePage, 0, out);
}
