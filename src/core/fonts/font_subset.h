#pragma once
// A font's faces cut down to the characters a movie may draw: the movie engine
// copies every font it is given into each of its instances, so the size of the
// font is paid once per movie window.

#include <optional>
#include <string>
#include <vector>

#include "core/fonts/movie_characters.h"

// The first `faces` faces of the font file (one, or those of a collection),
// each as a font file of its own holding the glyphs of `characters` (all of
// them when there are none), its names and metrics kept. Nothing when the file
// does not read as a font or a face cannot be cut.
std::optional<std::vector<std::string>> SubsetFaces(const std::string& fontPath,
                                                    const std::optional<CharacterSet>& characters,
                                                    unsigned faces = ~0u);

// The faces device text needs, cut down to its characters: the first face, and
// the monospaced second only where the text names it. Nothing when the text is
// not known (a movie of the issue did not read) or the cut fails: then only the
// whole font is sure to draw it.
std::optional<std::vector<std::string>> CutForDeviceText(const std::string& fontPath,
                                                         const std::optional<DeviceText>& text);
