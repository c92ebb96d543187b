/*
 * Converts text among UTF-8, UTF-16 code units, little-endian UTF-16 bytes and the locale's own
 * charset, and handles a few related jobs: parsing integers, escaping markup and encoding text
 * files. NextUtf8 is the one UTF-8 decoder; Utf8ToUtf16 uses it leniently and IsValidUtf8 uses it
 * strictly. RunIconv does every charset conversion, and its callers choose between replacing bad
 * input and rejecting it. FromUtf16LeBytes turns iconv's UTF-16LE output back into code units.
 */
#include "core/platform/text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <climits>
#include <cstdint>

namespace platform {

namespace {

// One character of UTF-8 text read leniently, as a decoder that replaces what
// it cannot read: U+FFFD for a malformed sequence, which ends before its first
// bad byte. `strict` says whether the character is valid UTF-8 (shortest form).
struct Utf8Step {
    char32_t cp;
    // The number of bytes consumed; when a continuation byte is bad, only the bytes before it
    // count.
    size_t len;
    bool strict;
};

// Requires i < in.size().
Utf8Step NextUtf8(std::string_view in, size_t i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c < 0x80)
        return {c, 1, true};
    // The lead byte's high bits give the length: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx
    // gives 4; stray continuation bytes and 0xF8–0xFF give 1 and are replaced.
    const size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (len == 1 || i + len > in.size())
        return {0xFFFD, 1, false};
    // Keeps only the payload bits of the lead byte: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
    char32_t cp = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(in[i + k]);
        if ((cc >> 6) != 0x2)
            return {0xFFFD, k, false};
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {0xFFFD, len, false};
    // An overlong form still returns its decoded value but is not strict: C0 80 decodes to 0,
    // which is below 0x80.
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    return {cp, len, cp >= kShortest[len]};
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view in) {
    std::u16string out;
    // UTF-16 never needs more units than the input has bytes.
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        const Utf8Step step = NextUtf8(in, i);
        // Worked example: U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D DE00.
        if (step.cp >= 0x10000) {
            const char32_t cp = step.cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(step.cp));
        }
        i += step.len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        // A high surrogate followed by a low one combines into one code point; any unpaired
        // surrogate becomes U+FFFD below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string AnsiCharset() {
    const char* cs = nl_langinfo(CODESET);
    // nl_langinfo reports the codeset of the current LC_CTYPE locale; if it is empty, the ASCII
    // name is used instead.
    return cs && *cs ? cs : "ANSI_X3.4-1968";
}

namespace {

// Runs iconv over the whole input. On an input sequence that cannot be
// converted, one `unit` of input is dropped and `replacement` is written; with
// no replacement, such a sequence (or a charset iconv does not know) gives nothing.
std::optional<std::string> RunIconv(const char* from, const char* to, const char* data, size_t size,
                                    size_t unit, std::optional<std::string_view> replacement) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return replacement ? std::optional(out) : std::nullopt;
    // This is only a first guess at the size; E2BIG doubles the buffer and the loop resumes where
    // iconv stopped.
    out.resize(size * 2 + 16);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    size_t used = 0;
    while (inLeft > 0) {
        // The destination pointer is recomputed on each pass because resize may move the buffer.
        char* dst = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
        used = out.size() - outLeft;
        // A result other than -1 means the whole input was converted.
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (!replacement) {
            iconv_close(cd);  // EILSEQ, or EINVAL: the text ends inside a sequence
            return std::nullopt;
        } else {
            // EILSEQ or EINVAL: replace one unit (a surrogate pair counts as one character).
            size_t skip = std::min(unit, inLeft);
            // For UTF-16LE input, in[1] is the high byte of the next unit, so a lead surrogate
            // skips the whole four-byte pair.
            if (unit == 2 && inLeft >= 4) {
                const auto lead = static_cast<unsigned char>(in[1]);
                if (lead >= 0xD8 && lead <= 0xDB)
                    skip = 4;
            }
            in += skip;
            inLeft -= skip;
            // Growing the buffer first lets replace overwrite bytes in place rather than change
            // the string's length.
            if (out.size() - used < replacement->size())
                out.resize(out.size() * 2 + 8);
            out.replace(used, replacement->size(), *replacement);
            used += replacement->size();
        }
    }
    // Flush any shift state.
    char* dst = out.data() + used;
    size_t outLeft = out.size() - used;
    // Writes any bytes needed to return a stateful charset to its initial shift state.
    iconv(cd, nullptr, nullptr, &dst, &outLeft);
    used = out.size() - outLeft;
    iconv_close(cd);
    out.resize(used);
    return out;
}

}  // namespace

// Characters the charset cannot hold become "?"; if iconv does not know the charset, the result is
// an empty string.
std::string FromUtf16(std::u16string_view text, const std::string& charset) {
    return RunIconv("UTF-16LE", charset.c_str(), reinterpret_cast<const char*>(text.data()),
                    text.size() * 2, 2, "?")
        .value_or(std::string());
}

std::u16string ToUtf16(std::string_view bytes, const std::string& charset) {
    // The replacement is "?" written as UTF-16LE bytes, because the output is UTF-16LE; the input
    // is skipped one byte at a time.
    const std::string raw = RunIconv(charset.c_str(), "UTF-16LE", bytes.data(), bytes.size(), 1,
                                     std::string_view("?\0", 2))
                                .value_or(std::string());
    return FromUtf16LeBytes(raw);
}

// Fails on a truncated sequence, an overlong form, a surrogate or a value above U+10FFFF.
bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const Utf8Step step = NextUtf8(bytes, i);
        if (!step.strict)
            return false;
        i += step.len;
    }
    return true;
}

std::optional<std::string> ToUtf8Strictly(std::string_view bytes, const std::string& charset) {
    // Gives nullopt on any byte that cannot be converted, on input cut off mid-sequence, or on a
    // charset iconv does not know.
    return RunIconv(charset.c_str(), "UTF-8", bytes.data(), bytes.size(), 1, std::nullopt);
}

std::string Utf16LeBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

std::u16string FromUtf16LeBytes(std::string_view bytes) {
    // An odd final byte is dropped.
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return text;
}

// Unicode output gets the FF FE byte order mark and Utf8 output gets EF BB BF; Ansi output has no
// mark.
std::string EncodeTextFile(std::u16string_view text, TextFileEncoding encoding) {
    switch (encoding) {
        case TextFileEncoding::Ansi:
            return ToAnsi(text);
        case TextFileEncoding::Unicode:
            return "\xFF\xFE" + Utf16LeBytes(text);
        case TextFileEncoding::Utf8:
            break;
    }
    return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
}

// Reads optional blanks, an optional sign and then digits, stopping at the first non-digit, and
// clamps the result to the int range. For example, "12abc" gives 12, "" gives 0 and "-99999999999"
// gives INT_MIN.
int ParseInt(std::u16string_view text) {
    size_t i = 0;
    auto blank = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
    };
    while (i < text.size() && blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Capping at INT_MAX + 1 keeps int64_t from overflowing on long input and lets negation
        // land exactly on INT_MIN.
        if (value > static_cast<int64_t>(INT_MAX) + 1)
            value = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    return static_cast<int>(value);
}

// Each byte becomes one code unit, so the input is expected to be ASCII.
std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Replaces &, <, > and " with entities; every other byte, including multibyte UTF-8, is copied
// unchanged.
std::string EscapeMarkup(std::string_view utf8) {
    std::string out;
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace platform
