#pragma once

#include <lang/String.h>

#include <deque>
#include <vector>

namespace game {

class VexoFile;

// What a sprite-sheet file holds, as read: in the container, one entry per
// version-1 "SPRT" chunk; in the older layout (no magic), one entry read
// from the start. Each entry is an image name, relative to the data file's
// folder, and sprite records in file order. Needs no render context.
struct SheetFile {
    struct Record {
        lang::String name;
        int x;
        int y;
        int width;
        int height;
        int pivotX;
        int pivotY;
    };

    struct Chunk {
        lang::String image;
        std::vector<Record> sprites;
    };

    // A deque: a chunk read later never moves the sprites of earlier ones.
    std::deque<Chunk> chunks;

    // Throws VexoFile's io::IOException for a malformed container and the
    // streams' for data that ends inside a value.
    static SheetFile read(VexoFile& file);
};

} // namespace game
