#pragma once

#include "datapack/PngFile.h"

#include <game/FontFile.h>

namespace datapack {

// The built-in pixel font: ASCII 32 to 126 and a few accented letters
// (äöüåÄÖÜÅéèçñß), each glyph 5 x 10 dots with its baseline at row 8.
// Draws the glyphs white on transparent into a new image, each dot a square
// of dot pixels, and returns them as font records over it (image name,
// leading and tracking left to the caller). A font drawn large keeps its
// dots sharp only when its image has them at that size: a texture scaled up
// is smoothed.
game::FontFile rasterisePixelFont(Rgba* image, int dot);

} // namespace datapack
