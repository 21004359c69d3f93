/*
 * Parses an uncompressed BMP. It reads the 14-byte file header and then an info header of 12, 40
 * or 64 bytes, which yields 4- or 8-bit paletted pixels or 16-, 24- or 32-bit direct colour. After
 * checking the size it loads the palette into `m_colorMap`, skips to the pixel data and makes sure
 * the stream still holds every padded row. It then sets the members `readScanlines` needs to
 * stream those rows, which run bottom-up unless the stored height is negative.
 */
#include <img/ImageReader.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <climits>

namespace img {

namespace {

// Throws an `IOException` whose message is `pattern` filled with the stream's name and one number.
[[noreturn]] void throwCorrupted(const char* pattern, io::InputStream* in, double value = 0) {
    lang::throwError(io::IOException(lang::Format(pattern, in->toString(), value)));
}

} // namespace

void ImageReader::readHeader_bmp() {
    unsigned char fileHeader[14];
    readFully(m_in, fileHeader, sizeof(fileHeader));
    if (getUInt16LE(fileHeader, 0) != 0x4D42)
        throwCorrupted("BMP {0} header corrupted, id invalid", m_in);
    // The offset of the pixel data from the start of the file.
    const unsigned dataOffset = getUInt32LE(fileHeader, 10);

    unsigned char info[64];
    readFully(m_in, info, 4);
    const unsigned infoSize = getUInt32LE(info, 0);
    // Capping the size at 64 keeps the rest of the header within `info`.
    if (infoSize < 12 || infoSize > 64)
        throwCorrupted("BMP {0} header corrupted, header wrong size", m_in);
    // The four size bytes are already in `info`, so only the remainder is read after them.
    readFully(m_in, info + 4, int(infoSize) - 4);

    // 64-bit: the larger headers hold signed 32-bit sides, negated below for top-down rows.
    int64_t width, height;
    int bits;
    bool bottomUp = true;
    int paletteEntries = 0;
    int paletteEntryBytes = 4;
    // The 12-byte header has unsigned 16-bit sides and 3-byte palette entries, and only 8 or 24
    // bits per pixel are accepted.
    if (infoSize == 12) {
        width = getUInt16LE(info, 4);
        height = getUInt16LE(info, 6);
        bits = int(getUInt16LE(info, 10));
        if (bits == 8) {
            paletteEntries = 256;
            paletteEntryBytes = 3;
        } else if (bits != 24) {
            throwCorrupted("BMP {0} header corrupted, invalid bits per pixel ({1,#})", m_in, bits);
        }
    } else if (infoSize == 40 || infoSize == 64) {
        // The sides are sign-extended from 32 bits, so a stored height of -100 becomes 100 with
        // rows running top-down.
        width = int32_t(getUInt32LE(info, 4));
        height = int32_t(getUInt32LE(info, 8));
        if (height < 0) {
            height = -height;
            bottomUp = false;
        }
        const unsigned planes = getUInt16LE(info, 12);
        bits = int(getUInt16LE(info, 14));
        const unsigned compression = getUInt32LE(info, 16);
        const unsigned colorsUsed = getUInt32LE(info, 32);
        if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            throwCorrupted("BMP {0} header corrupted, invalid bits per pixel ({1,#})", m_in, bits);
        if (planes != 1)
            throwCorrupted("BMP {0} header corrupted, invalid planes ({1,#})", m_in, planes);
        if (compression != 0)
            throwCorrupted("BMP {0} header corrupted, invalid compression ({1,#})", m_in, compression);
        if (bits <= 8) {
            if (colorsUsed > COLORMAP_ENTRIES)
                throwCorrupted("BMP {0} header corrupted, invalid no of used colors ({1,#})", m_in, colorsUsed);
            // A colour count of zero means a full palette: 16 entries at 4 bits, 256 at 8.
            paletteEntries = colorsUsed != 0 ? int(colorsUsed) : 1 << bits;
        }
    } else {
        throwCorrupted("BMP {0} header corrupted, invalid compression ({1,#})", m_in, 0);
    }

    // Rows are padded to whole 4-byte words. For example, a width of 5 at 24 bits gives
    // (120+31)/32*4 = 16 bytes.
    const int64_t bytesPerScanline = (width * bits + 31) / 32 * 4;
    // 4 bits map to P4, 8 to P8, 16 to R5G5B5, 24 to R8G8B8 and 32 to X8R8G8B8.
    const gr::SurfaceFormat format = bits == 4   ? gr::SurfaceFormat::P4
                                     : bits == 8 ? gr::SurfaceFormat::P8
                                                 : directColourFormat(bits, gr::SurfaceFormat::X8R8G8B8);
    // A row past INT_MAX is too large by itself, and a negative width is
    // refused whatever the bytes; otherwise the product fits.
    checkSize(width, height, format,
              bytesPerScanline > INT_MAX || bytesPerScanline < 0 ? bytesPerScanline : bytesPerScanline * height);

    readColorMap(m_in, paletteEntryBytes, paletteEntries, m_colorMap);

    // This is the gap between the palette's end and the pixel data. For an 8-bit file with a
    // 40-byte header and 256 four-byte entries, 14+40+1024 = 1078, so an offset of 1078 skips
    // nothing.
    const long long skip = (long long)dataOffset - 14 - infoSize - (long long)paletteEntries * paletteEntryBytes;
    if (skip < 0)
        throwCorrupted("BMP {0} header corrupted, pixel data offset inside the headers ({1,#})", m_in, dataOffset);
    m_in->skip(skip > INT_MAX ? INT_MAX : int(skip));
    // Makes sure every padded row is present before any row is read.
    checkInput(bytesPerScanline * height);

    m_width = int(width);
    m_height = int(height);
    m_bitsPerPixel = bits;
    m_bytesPerScanline = int(bytesPerScanline);
    m_bottomUp = bottomUp;
    m_surfaceCount = 1;
    m_format = format;
    // The palette format is given only for paletted depths and describes the entries as
    // `readColorMap` stored them.
    m_paletteFormat = bits <= 8 ? gr::SurfaceFormat::X8B8G8R8 : gr::SurfaceFormat::UNKNOWN;
}

// Gives R5G5B5 for 16 bits and R8G8B8 for 24 bits, and `wideFormat` for any other depth.
gr::SurfaceFormat ImageReader::directColourFormat(int bits, gr::SurfaceFormat wideFormat) {
    return bits == 16 ? gr::SurfaceFormat::R5G5B5 : bits == 24 ? gr::SurfaceFormat::R8G8B8 : wideFormat;
}

} // namespace img
