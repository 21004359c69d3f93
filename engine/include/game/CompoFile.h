#pragma once

#include <lang/String.h>

#include <vector>

namespace game {

class VexoFile;

// What a composite-sprite file holds, as read: the composites of every
// version-1 "COMP" chunk in file order, parts unresolved. There is no older
// layout. Needs no render context.
struct CompoFile {
    struct Part {
        lang::String sprite;
        // The part's pivot from the composite's origin, pixels.
        int x;
        int y;
    };

    struct Composite {
        lang::String name;
        std::vector<Part> parts;
    };

    std::vector<Composite> composites;

    // A file without the magic is io::IOException "Malformed VEXO file: {0}";
    // otherwise throws as SheetFile::read does.
    static CompoFile read(VexoFile& file);
};

} // namespace game
