#pragma once

#include "datapack/PngFile.h"

#include <game/FontFile.h>

namespace datapack {

// The built-in pixel font: ASCII 32 to 126 and a few accented letters
// (äöüåÄÖÜÅéèçñß), each glyph 5 x 10 pixels with its baseline at row 8.
// Draws the glyphs white on transparent into a new image and returns them as
// font records over it (image name, leading and tracking left to the caller).
game::FontFile rasterisePixelFont(Rgba* image);

} // namespace datapack
