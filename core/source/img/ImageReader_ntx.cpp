/*
 * Reads an NTX header: version, sides, format code, palette size and flags. When the flags mark
 * the body as compressed, it decodes the Huffman16 data into a memory stream that replaces `m_in`,
 * so the palette and pixels are read from the decoded bytes. The palette's raw entries go into
 * `m_colorMap`. The pixels are then left in the stream for `readScanlines`, whose NTX paths read
 * them in one call or expand indices through the palette.
 */
#include <img/ImageReader.h>

#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/Huffman16.h>
#include <lang/OutOfMemoryException.h>
#include <lang/throwError.h>

#include <vector>

namespace img {

namespace {

// Versions 259 and 260 inclusive are accepted.
const unsigned NTX_VERSION_FIRST = 259;
const unsigned NTX_VERSION_LAST = 260;
const unsigned NTX_FLAG_COMPRESSED = 2;

// Rows and palette entries need a whole number of bytes per pixel, and a
// colour to show: depth formats have none.
bool isTextureFormat(gr::SurfaceFormat f) {
    // Relies on the depth types starting at D32 in the enumeration.
    return f.bitsPerPixel() != 0 && f.bitsPerPixel() % 8 == 0 && f.type() < gr::SurfaceFormat::D32;
}

} // namespace

// The header holds the version at byte 0, width at 2, height at 4, format at 6, palette count at 8
// and flags at 10, all 16-bit.
void ImageReader::readHeader_ntx() {
    unsigned char header[14];
    readFully(m_in, header, sizeof(header));
    const unsigned version = getUInt16LE(header, 0);
    if (version < NTX_VERSION_FIRST || version > NTX_VERSION_LAST)
        lang::throwError(
            io::IOException(lang::Format("NTX file {0} has incorrect version ({1}, expected to be from {2} to {3}",
                                         m_in->toString(), version, NTX_VERSION_FIRST, NTX_VERSION_LAST)));
    const unsigned formatCode = getUInt16LE(header, 6);
    const int paletteEntries = int(getUInt16LE(header, 8));
    const unsigned flags = getUInt16LE(header, 10);

    // Codes past the enumeration become UNKNOWN rather than an out-of-range enum value.
    const gr::SurfaceFormat stored = formatCode < gr::SurfaceFormat::SURFACEFORMAT_COUNT
                                         ? gr::SurfaceFormat::SurfaceFormatType(formatCode)
                                         : gr::SurfaceFormat::UNKNOWN;
    // A palette entry must fit the 4 bytes of a colour-map entry.
    if (!isTextureFormat(stored) || (paletteEntries != 0 && stored.bitsPerPixel() > 32))
        lang::throwError(
            io::IOException(lang::Format("NTX file {0} has unsupported format ({1})", m_in->toString(), formatCode)));
    if (paletteEntries > COLORMAP_ENTRIES)
        lang::throwError(io::IOException(
            lang::Format("NTX file {0} has too many palette entries ({1})", m_in->toString(), paletteEntries)));

    const int width = int(getUInt16LE(header, 2));
    const int height = int(getUInt16LE(header, 4));
    // A paletted file stores one index byte per pixel, while the stored format describes its
    // palette entries.
    const gr::SurfaceFormat format = paletteEntries != 0 ? gr::SurfaceFormat::P8 : stored;
    checkSize(width, height, format, format.getMemoryUsage(width, height));

    if (flags & NTX_FLAG_COMPRESSED) {
        unsigned char countBytes[4];
        readFully(m_in, countBytes, sizeof(countBytes));
        // The count of 16-bit words the decoded body holds.
        const unsigned words = getUInt32LE(countBytes, 0);
        // Everything left in the stream is taken as coded data. For example, 100 coded bytes allow
        // at most 800 words.
        const int codedBytes = m_in->available();
        // Every symbol takes at least one coded bit: the body is at most 16
        // times the coded bytes.
        if (words == 0 || codedBytes <= 0 || words > unsigned(codedBytes) * 8u)
            lang::throwError(io::IOException(
                lang::Format("NTX file {0} has invalid compressed size ({1,#} words)", m_in->toString(), words)));
        std::vector<unsigned char> coded(static_cast<size_t>(codedBytes));
        readFully(m_in, coded.data(), codedBytes);
        // The memory stream is sized for `words` 16-bit symbols, two bytes each.
        m_decompressed = new io::ByteArrayInputStream(nullptr, int(words * 2));
        lang::Huffman16 huffman;
        try {
            huffman.decompress(coded.data(), codedBytes, reinterpret_cast<unsigned short*>(m_decompressed->data()),
                               int(words));
        } catch (const lang::OutOfMemoryException&) {
            // Running out of memory is passed on unchanged rather than reported as a corrupt file.
            throw;
        } catch (const lang::Exception&) {
            // The decoder's own faults are a corrupt file to the reader's callers.
            lang::throwError(
                io::IOException(lang::Format("NTX file {0} has corrupt compressed data", m_in->toString())));
        }
        // From here on every read and every stream name in a message comes from the decoded
        // stream, which `m_decompressed` owns.
        m_in = m_decompressed.ptr();
    }

    // For example, 256 entries of a 32-bit format take 1024 bytes.
    const int paletteBytes = paletteEntries * stored.bitsPerPixel() / 8;
    // Both the palette and all pixels must be present, whether the stream is the file or the
    // decoded stream.
    checkInput(paletteBytes + format.getMemoryUsage(width, height));

    m_width = width;
    m_height = height;
    m_format = format;
    m_paletteFormat = gr::SurfaceFormat::UNKNOWN;
    m_mipLevels = 1;
    m_surfaceCount = 1;
    if (paletteEntries != 0) {
        m_paletteFormat = stored;
        // The entries are kept packed at their own size, which is how the P8 expansion in
        // `readScanlines` indexes them.
        readFully(m_in, m_colorMap, paletteBytes);
    }
    m_bitsPerPixel = m_format.bitsPerPixel();
    // Rows are packed, with no padding.
    m_bytesPerScanline = m_width * (m_bitsPerPixel / 8);
}

} // namespace img
