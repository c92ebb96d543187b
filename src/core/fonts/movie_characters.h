#pragma once
// The characters a movie may draw as device text, so that the CJK font handed
// to the movie engine need hold only those: every instance of the engine copies
// the font it is given into its own memory, and the whole of a CJK collection
// is 5 MB there.

#include <set>
#include <string>
#include <string_view>

using CharacterSet = std::set<char32_t>;

// What device text needs of the CJK font: the characters, whether any text
// names the monospaced face ("_typewriter"), which otherwise need not be given,
// and whether a reader can bring text of their own: a field to type into, or a
// command that hands a movie the desktop's names (found files, chosen files
// and folders, registry values).
struct DeviceText {
    CharacterSet characters;
    bool typewriter = false;
    bool readerText = false;
};

// Adds the characters of UTF-8 text (a malformed sequence adds U+FFFD);
// control characters, which no font draws, are left out.
void AddUtf8Characters(std::string_view utf8, CharacterSet& out);

// Whether the bytes begin as a movie does (plain, zlib- or LZMA-packed).
bool IsMovie(std::string_view bytes);

// Whether text (in any encoding) names the monospaced device font.
bool NamesTypewriter(std::string_view bytes);
// Whether a script names what lets a reader bring text (an input field, or a
// command that answers with the desktop's names).
bool NamesReaderText(std::string_view bytes);

// The strings a movie holds (its scripts, its text fields' first text, its
// frame labels and exported names, the characters its fonts were made with),
// read as UTF-8 where they are valid UTF-8 and else in `codePage`, as movies
// made for a Chinese Windows store them. Adds to `out`; false when the movie
// cannot be unpacked or its tags run past its end.
bool AddMovieCharacters(std::string_view swf, const std::string& codePage, DeviceText& out);
