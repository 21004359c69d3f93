/*
 * Guesses a file format from the end of a file name, matched without regard to case against the
 * table. The first table entry that matches wins.
 */
#include <io/FileFormat.h>

#include <cstring>

namespace io {

namespace {

struct Extension {
    FileFormat format;
    const char* text;
};

const Extension EXTENSIONS[] = {
    {FILEFORMAT_BMP, "bmp"}, {FILEFORMAT_TGA, "tga"}, {FILEFORMAT_JPG, "jpg"}, {FILEFORMAT_DDS, "dds"},
    {FILEFORMAT_PSD, "psd"}, {FILEFORMAT_PNG, "png"}, {FILEFORMAT_PCX, "pcx"}, {FILEFORMAT_PNM, "pnm"},
    {FILEFORMAT_GIF, "gif"}, {FILEFORMAT_TIF, "tif"}, {FILEFORMAT_NTX, "ntx"}, {FILEFORMAT_PVR, "pvr"},
    {FILEFORMAT_WAV, "wav"}, {FILEFORMAT_MP3, "mp3"}, {FILEFORMAT_HGR, "hgr"},
};

bool endsWithLowerCase(const lang::String& name, const char* ext, int extLength) {
    // Only the last extLength characters are compared, with ASCII capitals folded to lower case.
    // The caller makes sure the name is long enough.
    const char* tail = name.c_str() + name.length() - extLength;
    for (int i = 0; i < extLength; ++i) {
        const char c = tail[i];
        if (((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c) != ext[i])
            return false;
    }
    return true;
}

} // namespace

FileFormat guessFileFormat(const lang::String& name) {
    for (const Extension& e : EXTENSIONS) {
        const int extLength = int(std::strlen(e.text));
        // The name must be at least two characters longer than the extension. "a.tga" (5
        // characters) qualifies; ".tga" (4) does not.
        if (name.length() > extLength + 1 && endsWithLowerCase(name, e.text, extLength))
            return e.format;
    }
    return FILEFORMAT_NONE;
}

} // namespace io
