#pragma once

#include <string>

namespace datadump {

enum Kind {
    KIND_GUESS,
    KIND_SHEET,
    KIND_FONT,
    KIND_COMPOSITES,
    KIND_TEXTS,
};

// What the engine's readers read from a 2D data file, as text: the chunk
// table of a container, then the sheet's images and sprites, the font's
// glyphs, the composites and their parts, or each language's texts by id.
// KIND_GUESS takes the kind from the first chunk the readers know; a file in
// an older layout needs its kind. Throws the readers' exceptions, and
// lang::Exception when the kind cannot be told.
std::string dump(const std::string& fileName, Kind kind);

} // namespace datadump
