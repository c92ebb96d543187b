// What the CJK font is cut down to: the characters of an issue's movies and
// text files, wherever a movie keeps a string and however it is packed, and
// the cut font itself.

#include <gtest/gtest.h>
#include <hb.h>
#include <lzma.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "core/fonts/font_names.h"
#include "core/fonts/font_subset.h"
#include "core/fonts/issue_characters.h"
#include "core/package/byte_source.h"
#include "core/platform/file_io.h"
#include "core/platform/text.h"
#include "support/package_builder.h"

namespace {

std::string Le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string Le32(unsigned v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}
std::string Gbk(const std::u16string& text) {
    return platform::FromUtf16(text, "GB18030");
}
std::string Utf8(const std::u16string& text) {
    return platform::Utf16ToUtf8(text);
}

std::string Tag(unsigned code, const std::string& body) {
    return Le16((code << 6) | 0x3F) + Le32(body.size()) + body;
}
// A script that pushes one string and pops it.
std::string PushAction(const std::string& bytes) {
    return Tag(12, "\x96" + Le16(bytes.size() + 2) + std::string(1, '\0') + bytes +
                       std::string(1, '\0') + "\x17" + std::string(1, '\0'));
}
// An edit text whose first text is `text`, in a sprite.
std::string EditTextInSprite(const std::string& text, bool input = false) {
    const std::string rect(1, '\0');  // the bounds, in fields of no bits
    const unsigned flags = 0x80 /* HasText */ | (input ? 0 : 0x08 /* ReadOnly */);
    const std::string edit =
        Le16(2) + rect + Le16(flags) + "v" + std::string(1, '\0') + text + std::string(1, '\0');
    return Tag(39, Le16(3) + Le16(1) + Tag(37, edit) + Tag(0, ""));
}
// A device font made with one character: no outlines, a wide code table.
std::string DeviceFont(char16_t c, const std::string& name) {
    return Tag(48, Le16(4) + "\x04" /* wide codes */ + std::string(1, '\0') +
                       static_cast<char>(name.size()) + name + Le16(1) + Le16(4) + Le16(4) +
                       Le16(c));
}

std::string Movie(int version, const std::string& tags) {
    // A 5-bit rectangle of zero-width fields, 12 fps, one frame.
    const std::string body = std::string(1, '\0') + Le16(12 << 8) + Le16(1) + tags + Tag(0, "");
    return "FWS" + std::string(1, static_cast<char>(version)) + Le32(8 + body.size()) + body;
}

std::string Zlibbed(const std::string& fws) {
    uLongf size = compressBound(fws.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(fws.data()) + 8, fws.size() - 8);
    packed.resize(size);
    return "CWS" + fws.substr(3, 5) + packed;
}

// The movie's LZMA form: the .lzma stream's settings, then its data, behind
// the packed size.
std::string Lzmaed(const std::string& fws) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream z = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&z, &options), LZMA_OK);
    std::string out(fws.size() + 1024, '\0');
    z.next_in = reinterpret_cast<const uint8_t*>(fws.data()) + 8;
    z.avail_in = fws.size() - 8;
    z.next_out = reinterpret_cast<uint8_t*>(out.data());
    z.avail_out = out.size();
    EXPECT_EQ(lzma_code(&z, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(z.total_out);
    lzma_end(&z);
    const std::string data = out.substr(13);  // after the settings and the size
    return "ZWS" + fws.substr(3, 5) + Le32(data.size()) + out.substr(0, 5) + data;
}

// Characters no reader brings, so that only the issue can have put them in.
constexpr char16_t kRare[] = u"雜誌體鬱龜喆";

void ExpectRare(const CharacterSet& set, std::u16string_view which, bool in) {
    for (const char16_t c : which) {
        ASSERT_FALSE(ReaderCharacters().count(c) || CommonCharacters().count(c))
            << "not a rare character";
        EXPECT_EQ(set.count(c) == 1, in) << Utf8(std::u16string(1, c));
    }
}

TEST(DeviceText, EveryMovieGetsPunctuationAndAReaderAllOfGb2312) {
    size_t hanzi = 0;
    for (const char32_t c : ReaderCharacters())
        hanzi += c >= 0x4E00 && c <= 0x9FFF;
    EXPECT_EQ(hanzi, 6763u);  // GB2312's, level 1 and 2
    for (const char32_t c : {U'啊', U'齄', U'α', U'あ', U'。'})
        EXPECT_TRUE(ReaderCharacters().count(c)) << static_cast<unsigned>(c);
    for (const char32_t c : {U'A', U'~', U'é', U'“', U'。', U'，'})
        EXPECT_TRUE(CommonCharacters().count(c)) << static_cast<unsigned>(c);
    EXPECT_FALSE(CommonCharacters().count(U'啊'));
}

TEST(DeviceText, AMovieGivesItsStringsWhereverItKeepsThemAndHoweverPacked) {
    const std::string utf8 = PushAction(Utf8(u"雜誌"));
    struct Case {
        const char* what;
        std::string movie;
        std::u16string in, out;
        bool typewriter = false, readerText = false;
    } cases[] = {
        {"a script's string", Movie(8, utf8), u"雜誌", u"體"},
        {"zlib-packed", Zlibbed(Movie(8, utf8)), u"雜誌", u""},
        {"LZMA-packed", Lzmaed(Movie(13, utf8)), u"雜誌", u""},
        {"code-page string of an old movie", Movie(5, PushAction(Gbk(u"鬱體"))), u"鬱體", u""},
        {"edit text in a sprite", Movie(8, EditTextInSprite(Utf8(u"龜"))), u"龜", u""},
        {"a device font's code table", Movie(8, DeviceFont(u'喆', "_sans")), u"喆", u""},
        // A picture's bytes are no text, whatever they spell.
        {"a picture", Movie(8, Tag(21, Le16(1) + Utf8(u"雜誌 _typewriter"))), u"", u"雜誌"},
        // The monospaced face, asked for by a script, a text's markup or a font.
        {"a script's font name", Movie(8, PushAction("_typewriter")), u"", u"", true},
        {"markup", Movie(8, EditTextInSprite("<font face=\"_typewriter\">體</font>")), u"體", u"",
         true},
        {"a device font's name", Movie(8, DeviceFont(u'喆', "_typewriter")), u"喆", u"", true},
        // What lets a reader bring text: a field to type into, a desktop command.
        {"an input field", Movie(8, EditTextInSprite(Utf8(u"龜"), true)), u"龜", u"", false, true},
        {"a script making an input field", Movie(8, PushAction("input")), u"", u"", false, true},
        {"a file search", Movie(8, PushAction("brivol_findfile")), u"", u"", false, true},
        {"a registry read", Movie(8, PushAction("FSCommand:readreg")), u"", u"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceText text;
        ASSERT_TRUE(AddMovieCharacters(c.movie, "GB18030", text));
        ExpectRare(text.characters, c.in, true);
        ExpectRare(text.characters, c.out, false);
        EXPECT_EQ(text.typewriter, c.typewriter);
        EXPECT_EQ(text.readerText, c.readerText);
    }
}

TEST(DeviceText, AMovieThatCannotBeReadSaysSo) {
    const std::string good = Movie(8, PushAction("x"));
    std::string tooLong = good;
    tooLong.replace(15, 4, Le32(1000));  // the first tag's length runs past the end
    std::string huge = good;
    huge.replace(4, 4, Le32(0x7FFFFFFF));
    const std::string cases[] = {
        "", "FWS", "GIF89a", tooLong, huge, "CWS\x08" + Le32(100) + "not a zlib stream",
        "ZWS\x0D" + Le32(100) + Le32(20) + "not an lzma stream at all",
        // Settings asking for a 4 GB window, which is refused, not allocated.
        "ZWS\x0D" + Le32(100) + Le32(20) + "\x5D" + Le32(0xFFFFFFFF) + std::string(20, 'x'),
        Zlibbed(good).substr(0, 14),  // cut off inside the stream
    };
    for (const std::string& movie : cases) {
        DeviceText text;
        EXPECT_FALSE(AddMovieCharacters(movie, "GB18030", text)) << testing::PrintToString(movie);
    }
}

TEST(DeviceText, AnIssueGivesItsMoviesAndTextFilesInAnyCaseAndEncoding) {
    const std::string nested = test::NestedPackage(
        "t=喆", test::FileListXml({{"inner.txt", std::to_string(std::string("t=喆").size())}}));
    const test::PackedFiles files = {
        {"MAIN.SWF", Movie(8, PushAction(Utf8(u"雜")))},
        {"data\\b.txt", Gbk(u"v=誌")},
        {"Pages\\a.XML", Utf8(u"<a>體</a>")},
        {"u16.txt", "\xFF\xFE" + platform::Utf16LeBytes(u"龜")},
        {"second.qk", nested},
        {"noext", Gbk(u"鬱鬱")},
        {"pic.jpg", Utf8(u"爨龘")},  // a picture, never read as text
    };
    const std::string package = test::WindowsIssue(files, "PLAYER");
    MemoryByteSource source(package);
    const PackageReading reading = ReadPackage(source, PackageLayout::Appended);
    ASSERT_TRUE(reading);
    const auto text = IssueCharacters(source, reading.contents, "GB18030");
    ASSERT_TRUE(text);
    ExpectRare(text->characters, kRare, true);
    EXPECT_FALSE(text->characters.count(U'龘'));
    EXPECT_FALSE(text->typewriter);
    // Nothing there lets a reader type or bring text: GB2312 is left out.
    EXPECT_FALSE(text->readerText);
    EXPECT_FALSE(text->characters.count(U'啊'));

    // An input field in a nested package brings it in.
    const std::string field = Movie(8, EditTextInSprite("x", true));
    test::PackedFiles withField = files;
    withField.push_back(
        {"form.qk", test::NestedPackage(
                        field, test::FileListXml({{"form.swf", std::to_string(field.size())}}))});
    const std::string typed = test::WindowsIssue(withField, "PLAYER");
    MemoryByteSource typedSource(typed);
    const auto typedText = IssueCharacters(
        typedSource, ReadPackage(typedSource, PackageLayout::Appended).contents, "GB18030");
    ASSERT_TRUE(typedText);
    EXPECT_TRUE(typedText->readerText);
    EXPECT_TRUE(typedText->characters.count(U'啊'));
    ExpectRare(typedText->characters, kRare, true);

    // A movie that does not read leaves the font whole.
    const std::string damaged =
        test::WindowsIssue({{"main.swf", "CWS\x08" + Le32(100) + "garbage"}}, "PLAYER");
    MemoryByteSource damagedSource(damaged);
    const PackageReading damagedReading = ReadPackage(damagedSource, PackageLayout::Appended);
    ASSERT_TRUE(damagedReading);
    EXPECT_FALSE(IssueCharacters(damagedSource, damagedReading.contents, "GB18030"));
}

// Whether the face maps the character to a glyph.
bool Maps(const std::string& face, char32_t c) {
    hb_blob_t* blob =
        hb_blob_create(face.data(), face.size(), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* f = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(f);
    hb_codepoint_t glyph = 0;
    const bool found = hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0;
    hb_font_destroy(font);
    hb_face_destroy(f);
    hb_blob_destroy(blob);
    return found;
}

TEST(DeviceText, TheCutFontHoldsTheIssuesCharactersUnderTheWholeFontsNames) {
    const auto whole = FindCjkFont();
    if (!whole)
        GTEST_SKIP() << "no CJK font installed";
    std::string wholeBytes;
    ASSERT_TRUE(platform::ReadFileBytes(whole->path, wholeBytes));
    const auto names = UnicodeFullNames(wholeBytes);

    const auto cut = SubsetFaces(whole->path, CharacterSet{U'A', U'雜'});
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->size(), names.size());
    for (size_t i = 0; i < cut->size(); ++i) {
        const std::string& face = (*cut)[i];
        EXPECT_EQ(UnicodeFullNames(face), std::vector{names[i]});
        EXPECT_TRUE(Maps(face, U'A') && Maps(face, U'雜'));
        EXPECT_FALSE(Maps(face, U'誌'));
        EXPECT_LT(face.size() * 20, wholeBytes.size());
    }
    // No characters named: every glyph is kept.
    const auto all = SubsetFaces(whole->path, std::nullopt);
    ASSERT_TRUE(all);
    EXPECT_TRUE(Maps(all->front(), U'誌'));

    EXPECT_FALSE(SubsetFaces("/nonexistent/font.ttc", CharacterSet{U'A'}));

    // The monospaced face goes only to text that names it.
    for (const bool typewriter : {false, true}) {
        const auto faces = CutForDeviceText(whole->path, DeviceText{{U'A'}, typewriter});
        ASSERT_TRUE(faces);
        EXPECT_EQ(faces->size(), typewriter ? names.size() : 1u);
    }
    EXPECT_FALSE(CutForDeviceText(whole->path, std::nullopt));
}

}  // namespace
