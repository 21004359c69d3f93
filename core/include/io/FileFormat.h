#pragma once

#include <lang/String.h>

namespace io {

enum FileFormat {
    FILEFORMAT_NONE = 0,
    FILEFORMAT_BMP = 1,
    FILEFORMAT_TGA = 2,
    FILEFORMAT_JPG = 3,
    FILEFORMAT_DDS = 4,
    FILEFORMAT_PSD = 5,
    FILEFORMAT_PNG = 6,
    FILEFORMAT_PCX = 7,
    FILEFORMAT_PNM = 8,
    FILEFORMAT_GIF = 9,
    FILEFORMAT_TIF = 10,
    FILEFORMAT_NTX = 11,
    FILEFORMAT_PVR = 12,
    FILEFORMAT_WAV = 13,
    FILEFORMAT_MP3 = 14,
    FILEFORMAT_HGR = 15,
};

// The kind whose extension ends the name, in any letter case, with at least
// two bytes before it; the byte just before it (the '.') is not looked at.
FileFormat guessFileFormat(const lang::String& name);

} // namespace io
