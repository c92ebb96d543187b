/*
 * Checks the platform text helpers against exact byte strings: UTF-8 and UTF-16 conversion, a
 * strict UTF-8 check, conversion through named code pages, lenient integer parsing, text-file
 * encoding and raw UTF-16LE bytes. Each test stands alone and builds its own input, so no state or
 * call order links them.
 */
#include "core/platform/text.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Utf, RoundTripsChineseAndSupplementaryCharacters) {
    // One ASCII letter, two CJK characters of one UTF-16 unit each, a four-byte sequence that
    // becomes a surrogate pair, then "z": 1 + 2 + 2 + 1 = 6 units, with the high surrogate at
    // index 3.
    const std::string utf8 = "a中文\xF0\x9F\x98\x80z";  // includes U+1F600
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    ASSERT_EQ(utf16.size(), 6u);
    EXPECT_EQ(utf16[1], u'中');
    EXPECT_EQ(utf16[3], 0xD83D);
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");
    // The lead byte E4 wants two continuation bytes but gets only B8 before "x": both bytes become
    // one U+FFFD, and "x" is kept.
    EXPECT_EQ(Utf8ToUtf16("\xE4\xB8x"), u"\uFFFDx");
    // A lone high surrogate has no UTF-8 form, so it comes out as U+FFFD's three bytes.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// The lenient reader and the strict check read the same sequences: each row is
// the bytes, what the reader makes of them, and whether they are valid UTF-8.
TEST(Utf, TheReaderAndTheCheckAgree) {
    struct Case {
        std::string bytes;
        std::u16string read;
        bool valid;
    };
    // The reader accepts overlong forms that the check rejects, so C0 80 reads as NUL while
    // IsValidUtf8 says false.
    const Case cases[] = {
        {"", u"", true},
        {"a\xE4\xB8\xAD", u"a中", true},
        {"\xF0\x9F\x98\x80", u"\U0001F600", true},
        {"\xC0\x80", std::u16string(1, u'\0'), false},  // overlong: read, not valid
        {"\xE0\x80\xAF", u"/", false},                  // overlong
        {"\xED\xA0\x80", u"\uFFFD", false},             // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD", false},         // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"\xE4\xB8", u"\uFFFD\uFFFD", false},    // cut short at the end
        {"\xE4x\xAD", u"\uFFFDx\uFFFD", false},  // ends before its bad byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.read) << c.bytes;
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
    }
}

TEST(Charset, StrictConversionRefusesWhatItCannotRead) {
    EXPECT_EQ(ToUtf8Strictly("\xD6\xD0"
                             "A",
                             "GBK"),
              "\xE4\xB8\xAD"
              "A");
    EXPECT_EQ(ToUtf8Strictly("", "GBK"), "");
    // Strict conversion gives nullopt for a cut-off character, an unmapped sequence or an unknown
    // charset, and never substitutes.
    EXPECT_EQ(ToUtf8Strictly("\xD6", "GBK"), std::nullopt);      // ends inside a character
    EXPECT_EQ(ToUtf8Strictly("\xFF\xFF", "GBK"), std::nullopt);  // no such character
    EXPECT_EQ(ToUtf8Strictly("a", "NO-SUCH-CHARSET"), std::nullopt);
}

TEST(Charset, ConvertsToGbkAndBack) {
    EXPECT_EQ(FromUtf16(u"中A", "GBK"),
              "\xD6\xD0"
              "A");
    EXPECT_EQ(ToUtf16("\xD6\xD0"
                      "A",
                      "GBK"),
              u"中A");
}

TEST(Charset, UnrepresentableCharactersBecomeQuestionMarks) {
    // The one character ASCII cannot hold becomes a single "?".
    EXPECT_EQ(FromUtf16(u"a中b", "ASCII"), "a?b");
    // A supplementary character is one character: one question mark.
    EXPECT_EQ(FromUtf16(u"x\U0001F600y", "GBK"), "x?y");
    EXPECT_EQ(FromUtf16(u"", "UTF-8"), "");
}

TEST(ParseInt, ReadsLeadingDigitsLeniently) {
    EXPECT_EQ(ParseInt(u"  -5px"), -5);
    EXPECT_EQ(ParseInt(u"abc"), 0);
    EXPECT_EQ(ParseInt(u"12.7"), 12);
    EXPECT_EQ(ParseInt(u"+42"), 42);
    EXPECT_EQ(ParseInt(u"\t\n 7"), 7);
    // The sign must be followed directly by a digit, so "- 5" yields 0.
    EXPECT_EQ(ParseInt(u"- 5"), 0);
    EXPECT_EQ(ParseInt(u""), 0);
    // Out-of-range values clamp to the 32-bit limits instead of wrapping.
    EXPECT_EQ(ParseInt(u"99999999999999999999"), 2147483647);
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
    EXPECT_EQ(ParseInt(u"-2147483648"), -2147483647 - 1);
    EXPECT_EQ(ParseInt(u"-99999999999"), -2147483647 - 1);
}

TEST(TextFile, EncodesExactly) {
    // Unicode means the FF FE mark and then UTF-16LE. The explicit length 6 keeps the NUL bytes
    // that a plain C string would cut off.
    EXPECT_EQ(EncodeTextFile(u"Hi", TextFileEncoding::Unicode),
              std::string("\xFF\xFE\x48\x00\x69\x00", 6));
    EXPECT_EQ(EncodeTextFile(u"Hi", TextFileEncoding::Utf8), "\xEF\xBB\xBF\x48\x69");
    EXPECT_EQ(EncodeTextFile(u"Hi", TextFileEncoding::Ansi), "Hi");
    EXPECT_EQ(EncodeTextFile(u"中", TextFileEncoding::Utf8), "\xEF\xBB\xBF\xE4\xB8\xAD");
    EXPECT_EQ(EncodeTextFile(u"", TextFileEncoding::Unicode), "\xFF\xFE");
}

TEST(Utf16Le, RoundTripsEveryCodeUnitAndDropsAnOddByte) {
    const std::u16string all = {u'\0', u'A',      u'\x00FF', u'\x0100',
                                u'中', u'\xD83D', u'\xDE00', u'\xFFFF'};
    EXPECT_EQ(Utf16LeBytes(u"A中"), std::string("A\0\x2D\x4E", 4));
    EXPECT_EQ(FromUtf16LeBytes(Utf16LeBytes(all)), all);
    // An odd trailing byte cannot form a code unit and is dropped, so "A\0B" gives just "A".
    EXPECT_EQ(FromUtf16LeBytes(std::string("A\0B", 3)), u"A");
}
