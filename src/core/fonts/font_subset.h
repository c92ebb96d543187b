#pragma once
// A font's faces cut down to the characters a movie may draw: the movie engine
// copies every font it is given into each of its instances, so the size of the
// font is paid once per movie window.

#include <optional>
#include <string>
#include <vector>

#include "core/fonts/movie_characters.h"

// Each face of the font file (one, or each of a collection) as a font file of
// its own holding the glyphs of `characters` (all of them when there are none),
// its names and metrics kept. Nothing when the file does not read as a font or
// a face cannot be cut.
std::optional<std::vector<std::string>> SubsetFaces(const std::string& fontPath,
                                                    const std::optional<CharacterSet>& characters);
