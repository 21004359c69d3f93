/*
 * Checks a Targa header and decodes its run-length rows. readHeader_tga reads the 18 header bytes
 * and rejects bad values. It then picks a surface format, checks the size, skips the image id,
 * loads any colour map and checks that enough input remains. Last, it stores the size, depth, row
 * length, row order, compression and formats in the reader. readScanline_tgaRLE relies on m_width
 * and m_bitsPerPixel from that header, so the header must be read first.
 */
#include <img/ImageReader.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>

namespace img {

namespace {

[[noreturn]] void throwInvalid(const char* pattern, io::InputStream* in) {
    lang::throwError(io::IOException(lang::Format(pattern, in->toString())));
}

} // namespace

void ImageReader::readHeader_tga() {
    unsigned char header[18];
    readFully(m_in, header, sizeof(header));
    const int idLength = header[0];
    const int colorMapType = header[1];
    const int imageType = header[2];
    const unsigned colorMapFirst = getUInt16LE(header, 3);
    const int colorMapLength = int(getUInt16LE(header, 5));
    const int colorMapEntryBits = header[7];
    const int depth = header[16];
    const int descriptor = header[17];

    // Refused here: colour map type above 1, a depth that is not a whole number of bytes, or
    // descriptor bits 6 and 7 set.
    if (colorMapType > 1 || depth % 8 != 0 || (descriptor & 0xC0) != 0)
        throwInvalid("Invalid bits per pixel in {0}", m_in);
    if (imageType > 8 && depth < 8)
        throwInvalid("RLE Targa ({0}) not supported with 4-bit images", m_in);
    // The run-length decoder holds one pixel of at most 4 bytes.
    if (depth == 0 || depth > 32)
        throwInvalid("Invalid bits per pixel in {0}", m_in);

    const int width = int(getUInt16LE(header, 12));
    const int height = int(getUInt16LE(header, 14));
    // Type 3 is uncompressed greyscale and type 11 is its run-length form.
    const bool grey = imageType == 3 || imageType == 11;
    // Depth 8 becomes L8 for greyscale and P8 for palette images. Other depths go to
    // directColourFormat, which is given A8R8G8B8.
    const gr::SurfaceFormat format = depth != 8 ? directColourFormat(depth, gr::SurfaceFormat::A8R8G8B8)
                                     : grey     ? gr::SurfaceFormat::L8
                                                : gr::SurfaceFormat::P8;
    // The size is checked against the format's memory use before any pixel or map byte is read.
    checkSize(width, height, format, format.getMemoryUsage(width, height));

    // The image id field holds idLength bytes, from 0 to 255, and is skipped without being read.
    m_in->skip(idLength);

    if (colorMapLength != 0) {
        // A map is accepted only if it starts at entry 0 and has no more than COLORMAP_ENTRIES
        // entries.
        if (colorMapLength > COLORMAP_ENTRIES || colorMapFirst != 0)
            throwInvalid("Invalid color map length in {0}", m_in);
        // Colour-map entries fill at most the 4 bytes of an entry.
        if (colorMapEntryBits > 32)
            throwInvalid("Invalid color map entry size in {0}", m_in);
        // The entry size is passed in whole bytes: 24 bits gives 3 and 32 bits gives 4.
        readColorMap(m_in, colorMapEntryBits / 8, colorMapLength, m_colorMap);
    } else if (colorMapType == 1) {
        // Type 1 promises a colour map, but the header gave it no entries.
        throwInvalid("Invalid color map type in {0}", m_in);
    }
    // Run-length rows compress best as runs of 128 pixels, one header byte and
    // one pixel each, and no run reaches into the next row.
    const int64_t pixelBytes = depth / 8;
    // Example: a 24-bit run-length image 300 wide needs (300+127)/128 = 3 packets per row of 1+3
    // bytes each, so at least 12 bytes per row. Uncompressed it needs 900 bytes per row. int64_t
    // holds 65535 × 65535 × 4 without overflow.
    checkInput(imageType > 8 ? int64_t(height) * ((width + 127) / 128) * (1 + pixelBytes)
                             : int64_t(height) * width * pixelBytes);

    m_width = width;
    m_height = height;
    m_bitsPerPixel = depth;
    m_bytesPerScanline = width * (depth / 8);
    // When descriptor bit 5 is clear, rows are stored bottom row first.
    m_bottomUp = (descriptor & 0x20) == 0;
    m_rle = imageType > 8;
    m_surfaceCount = 1;
    m_format = format;
    // Only palette images get a palette format; the others get UNKNOWN.
    m_paletteFormat = format == gr::SurfaceFormat::P8 ? gr::SurfaceFormat::X8B8G8R8 : gr::SurfaceFormat::UNKNOWN;
}

// Each packet byte gives a count of (low 7 bits) + 1, from 1 to 128. If the high bit is set, one
// pixel is repeated count times. Otherwise count literal pixels follow.
void ImageReader::readScanline_tgaRLE(unsigned char* row) {
    const int pixelBytes = m_bitsPerPixel / 8;
    int x = 0;
    while (x < m_width) {
        unsigned char packet;
        readFully(m_in, &packet, 1);
        const int n = (packet & 0x7F) + 1;
        unsigned char pixel[4];
        if (packet & 0x80) {
            readFully(m_in, pixel, pixelBytes);
            // A repeat is clamped to the end of the row, so the rest of that run is dropped.
            const int end = x + n < m_width ? x + n : m_width;
            for (; x < end; ++x)
                std::memcpy(row + x * pixelBytes, pixel, size_t(pixelBytes));
        } else {
            // Literal pixels past the row end are still read, which keeps the stream in step, but
            // they are not stored.
            for (int i = 0; i < n; ++i, ++x) {
                readFully(m_in, pixel, pixelBytes);
                if (x < m_width)
                    std::memcpy(row + x * pixelBytes, pixel, size_t(pixelBytes));
            }
        }
    }
}

} // namespace img
