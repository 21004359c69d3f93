#include <io/FileFormat.h>

#include <cstring>

namespace io {

FileFormat guessFileFormat(const lang::String& name) {
    const int len = name.length();
    if (len <= 4)
        return FILEFORMAT_NONE;
    char ext[4] = {};
    for (int i = 0; i < 3; ++i) {
        const char c = name.c_str()[len - 3 + i];
        ext[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static const char* const extensions[] = {"bmp", "tga", "jpg", "dds", "psd", "png", "pcx", "pnm",
                                             "gif", "tif", "ntx", "pvr", "wav", "mp3", "hgr"};
    for (int i = 0; i < int(sizeof(extensions) / sizeof(extensions[0])); ++i) {
        if (std::memcmp(ext, extensions[i], 3) == 0)
            return static_cast<FileFormat>(FILEFORMAT_BMP + i);
    }
    return FILEFORMAT_NONE;
}

} // namespace io
