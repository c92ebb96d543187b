#pragma once
// The characters a whole issue may draw as device text: those of its movies and
// text files, read from its package (so that they are known before extraction
// ends), and those any reader may bring.

#include <optional>
#include <string>

#include "core/fonts/movie_characters.h"
#include "core/package/byte_source.h"
#include "core/package/package_format.h"

// ASCII, Latin-1, punctuation and full-width forms: what any movie may show
// (numbers, dates, names made at run time).
const CharacterSet& CommonCharacters();
// All of GB2312: what a reader may type into a movie, or a movie read off the
// desktop.
const CharacterSet& ReaderCharacters();

// CommonCharacters() and the characters of every movie and text file the
// package holds, nested packages included (text in `codePage` unless it is
// UTF-8 or marked), whether any of them names the monospaced face, and
// ReaderCharacters() where a reader can bring text of their own. Nothing when
// a movie cannot be read: then only the whole font is sure to hold its text.
std::optional<DeviceText> IssueCharacters(ByteSource& source, const PackageContents& contents,
                                          const std::string& codePage);
