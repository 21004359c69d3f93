#pragma once

#include <lang/String.h>

#include <vector>

namespace game {

class VexoFile;

// What a bitmap-font file holds, as read: the first version-1 "FONT" chunk
// of the container, or the older layout (no magic) from the start. The image
// name is relative to the data file's folder. Needs no render context.
struct FontFile {
    struct Glyph {
        // A UTF-16 code unit, 0 to 65535.
        int code;
        int x;
        int y;
        int width;
        int height;
        // Pixels from the glyph's top edge.
        int baseline;
    };

    // False for a container without a font chunk: then the rest is empty.
    bool found = false;
    lang::String image;
    int leading = 0;
    int tracking = 0;
    std::vector<Glyph> glyphs;

    // Throws as SheetFile::read does.
    static FontFile read(VexoFile& file);
};

} // namespace game
