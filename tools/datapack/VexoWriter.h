#pragma once

#include <game/CompoFile.h>
#include <game/FontFile.h>
#include <game/SheetFile.h>
#include <lang/String.h>

#include <string>
#include <vector>

namespace datapack {

// How a file is written: its layout and, for reader tests, deliberate faults.
struct WriteOptions {
    // The layout before the container (sheets, fonts, texts); composites,
    // which have none, get their chunk body without the container.
    bool older = false;
    // Added to the true body length in the header.
    int bodyLengthDelta = 0;
    // Each data chunk's size written as -1.
    bool negativeChunkSize = false;
    // A chunk of the unknown tag "XTRA" with 10 bytes before the data.
    bool unknownChunkFirst = false;
    // Another version wraps each data chunk: a chunk of the same tag with
    // this version whose size covers the version-1 chunk right after it.
    int chunkVersion = 1;
    // Bytes cut from the end of the file.
    int truncate = 0;
};

// A localized text file: per language (in order) one text per id.
struct TextTable {
    std::vector<lang::String> languages;
    std::vector<lang::String> ids;
    // texts[language][id]. In the container the last languages may lack
    // their texts, as in a file that the readers must cope with.
    std::vector<std::vector<lang::String>> texts;
};

// The bytes of each kind of file. A value that does not fit its field (16
// bits; a glyph code 0 to 65535; a string of 32767 bytes; 127 languages in
// the older text layout), an older sheet of more than one chunk and a text
// table of the wrong shape throw lang::Exception.
std::string writeSheet(const game::SheetFile& sheet, const WriteOptions& options);
std::string writeFont(const game::FontFile& font, const WriteOptions& options);
std::string writeComposites(const game::CompoFile& compos, const WriteOptions& options);
std::string writeTexts(const TextTable& texts, const WriteOptions& options);

} // namespace datapack
