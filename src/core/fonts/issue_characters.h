#pragma once
// The characters a whole issue may draw as device text: those of its movies and
// text files, read from its package (so that they are known before extraction
// ends), and those any reader may bring.

#include <optional>
#include <string>

#include "core/fonts/movie_characters.h"
#include "core/package/byte_source.h"
#include "core/package/package_format.h"

// ASCII, Latin-1, punctuation, full-width forms, and all of GB2312: what is
// typed into a movie, or read off the desktop, in any issue.
const CharacterSet& ReaderCharacters();

// ReaderCharacters() and the characters of every movie and text file the
// package holds, nested packages included (text in `codePage` unless it is
// UTF-8 or marked), and whether any of them names the monospaced face.
// Nothing when a movie cannot be read: then only the whole font is sure to
// hold its text.
std::optional<DeviceText> IssueCharacters(ByteSource& source, const PackageContents& contents,
                                          const std::string& codePage);
