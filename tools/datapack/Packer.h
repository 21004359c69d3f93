#pragma once

#include "datapack/VexoWriter.h"

#include <string>

namespace datapack {

// Writes every file that a manifest describes (README.md, "2D data files")
// below outDir: sprite sheets with the images packed from loose PNGs, fonts
// with the built-in pixel font's image (both images in premultiplied colour),
// composite sets and text sets. Files
// named in the manifest must stay below outDir; loose PNGs are read relative
// to the manifest's folder. A bad line throws lang::Exception
// "{file}:{line}: {problem}"; stream and image errors pass through.
void pack(const std::string& manifest, const std::string& outDir, const WriteOptions& options);

// A whole decimal number, or hexadecimal after "U+", from min to max; false
// for anything else.
bool parseNumber(const std::string& word, long min, long max, int* value);

} // namespace datapack
