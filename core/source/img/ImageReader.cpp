/*
 * Reads BMP, TGA, PNG, NTX and PVR images, picking a header reader for each format from
 * FORMAT_KINDS. `reset` runs that header reader. It fills in the sides, pixel and palette formats
 * and the colour map, and, for formats not read by rows, the decoded surfaces in `m_surfaces`.
 * `readLevel` and `readSurface` then deliver the pixels. Row formats are streamed from `m_in` a
 * row at a time and converted with `copyPixels`. Surface formats are copied out of `m_surfaces`,
 * one surface per call, with `nextSurface` moving to the next one. A header must be read, by the
 * constructor or `reset`, before any pixels are asked for.
 */
#include <img/ImageReader.h>

#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/ByteTempBuffer.h>
#include <lang/Format.h>
#include <lang/ThreadInterruptedException.h>
#include <lang/throwError.h>

#include <climits>
#include <cstring>

namespace img {

// Formats whose rows are read from the stream as they are delivered; the
// others decode whole surfaces while their header is read.
const ImageReader::FormatKind ImageReader::FORMAT_KINDS[] = {
    {io::FILEFORMAT_BMP, &ImageReader::readHeader_bmp, true},  {io::FILEFORMAT_TGA, &ImageReader::readHeader_tga, true},
    {io::FILEFORMAT_PNG, &ImageReader::readHeader_png, false}, {io::FILEFORMAT_NTX, &ImageReader::readHeader_ntx, true},
    {io::FILEFORMAT_PVR, &ImageReader::readHeader_pvr, false},
};

// Every member is given a value before `reset` runs, so a header reader that throws leaves no
// field unset; the constructor throws whatever `reset` throws.
ImageReader::ImageReader(io::InputStream* in, io::FileFormat fileFormat, const std::atomic<bool>* stop)
    : m_in(nullptr), m_stop(stop), m_width(0), m_height(0), m_bitsPerPixel(0), m_bytesPerScanline(0), m_mipLevels(1),
      m_surfaceCount(0), m_surfaceIndex(0), m_colorMap(), m_format(gr::SurfaceFormat::UNKNOWN),
      m_paletteFormat(gr::SurfaceFormat::UNKNOWN), m_fileFormat(fileFormat), m_kind(nullptr), m_bottomUp(false),
      m_rle(false) {
    reset(in, fileFormat);
}

ImageReader::~ImageReader() = default;

// Returns the reader to its defaults for a new stream and format, then reads that stream's header
// at once; the stream's position is left at the pixel data.
void ImageReader::reset(io::InputStream* in, io::FileFormat fileFormat) {
    m_in = in;
    m_fileFormat = fileFormat;
    m_width = 0;
    m_height = 0;
    m_bitsPerPixel = 0;
    m_bytesPerScanline = 0;
    m_mipLevels = 1;
    m_surfaceCount = 0;
    m_surfaceIndex = 0;
    m_bottomUp = false;
    m_rle = false;
    // No index can then reach colours left from an earlier file or never set.
    std::memset(m_colorMap, 0, sizeof(m_colorMap));

    m_kind = nullptr;
    // The loop picks the table entry whose format matches, and `m_kind` stays null if none does.
    for (const FormatKind& kind : FORMAT_KINDS) {
        if (kind.format == fileFormat)
            m_kind = &kind;
    }
    // An unknown format throws before any byte is read from `in`.
    if (!m_kind)
        throwUnsupported();
    (this->*m_kind->readHeader)();
}

void ImageReader::throwUnsupported() const {
    lang::throwError(
        io::IOException(lang::Format("Unsupported image file format while reading {0}", m_in->toString())));
}

// Rejects sides of zero or less, and byte counts that do not fit an int. For example, 32768x32768
// pixels at 4 bytes take 4294967296 bytes and throw.
void ImageReader::checkSize(int64_t width, int64_t height, gr::SurfaceFormat format, int64_t bytes) const {
    if (width <= 0 || height <= 0)
        lang::throwError(io::IOException(
            lang::Format("Invalid image size {1,#}x{2,#} in {0}", m_in->toString(), double(width), double(height))));
    // Pitches, offsets and sizes downstream are ints, as are GL's.
    if (bytes > INT_MAX)
        lang::throwError(io::IOException(
            lang::Format("Image {0} is too large: {1,#}x{2,#} pixels of {3} take more than 2147483647 bytes",
                         m_in->toString(), double(width), double(height), format.toString())));
}

// Copying goes through `operator=`, which resizes and then copies the other block's bytes.
ImageReader::Block::Block(const Block& other) { *this = other; }

ImageReader::Block& ImageReader::Block::operator=(const Block& other) {
    if (this != &other) {
        resize(other.m_size);
        if (other.m_size)
            std::memcpy(m_data, other.m_data, other.m_size);
    }
    return *this;
}

// Grows the buffer only when `size` exceeds the capacity; a smaller size changes only `m_size` and
// keeps the allocation. If `realloc` fails, the old buffer stays owned and unchanged.
void ImageReader::Block::resize(size_t size) {
    if (size > m_capacity) {
        void* grown = std::realloc(m_data, size);
        if (!grown)
            lang::throw_OutOfMemoryException();
        m_data = static_cast<unsigned char*>(grown);
        m_capacity = size;
    }
    m_size = size;
}

// Hands the `realloc`-allocated buffer to the caller, who must free it, and leaves the block empty
// with no capacity.
void* ImageReader::Block::release() {
    void* data = m_data;
    m_data = nullptr;
    m_size = m_capacity = 0;
    return data;
}

// Lets header readers refuse truncated input before allocating for it, by comparing the bytes the
// stream reports as left with `needed`.
void ImageReader::checkInput(int64_t needed) const {
    if (m_in->available() < needed)
        lang::throwError(
            io::IOException(lang::Format("Failed to read {0,#} bytes from {1}", double(needed), m_in->toString())));
}

// Builds one level at the current `m_width`x`m_height`, with pitch set to the memory for one row.
// It hands over the stored surface when its bytes already match; otherwise it allocates a zeroed
// buffer and fills it through `readSurface`.
ImageReader::Level ImageReader::readLevel(gr::SurfaceFormat format) {
    const int64_t bytes = format.getMemoryUsage(m_width, m_height);
    checkSize(m_width, m_height, format, bytes);
    Level level;
    level.width = m_width;
    level.height = m_height;
    level.pitch = int(format.getMemoryUsage(m_width, 1));
    level.bytes = int(bytes);
    // This path hands over the stored buffer, so nothing is copied, and it advances to the next
    // surface itself.
    if (deliversStoredBytes(format, bytes)) {
        level.data.reset(m_surfaces[size_t(m_surfaceIndex)].data.release());
        nextSurface();
        return level;
    }
    // Nothing is allocated for a copy that would stop at its first row.
    if (m_stop && m_stop->load())
        throwStopped();
    if (bytes > 0) {
        // The buffer is at least 32 bytes, the same minimum `deliversStoredBytes` asks of a stored
        // surface. For example, a 2x2 level of 4-byte pixels needs 16 bytes but gets 32, all zero.
        level.data.reset(std::calloc(size_t(bytes > 32 ? bytes : 32), 1));
        if (!level.data)
            lang::throw_OutOfMemoryException();
    }
    readSurface(level.data.get(), level.pitch, level.width, level.height, format, nullptr, gr::SurfaceFormat::UNKNOWN);
    return level;
}

void ImageReader::readSurface(void* dst, int dstPitch, int width, int height, gr::SurfaceFormat dstFormat,
                              const void* dstPalette, gr::SurfaceFormat dstPaletteFormat) {
    // Formats flagged `readsRows` in FORMAT_KINDS stream from `m_in`; the others copy from
    // `m_surfaces`.
    if (m_kind->readsRows)
        readScanlines(dst, dstPitch, width, height, dstFormat, dstPalette, dstPaletteFormat);
    else
        readSurfaceFromSurfaceBuffer(dst, dstPitch, width, height, dstFormat, dstPalette, dstPaletteFormat);
}

// Chooses between two NTX fast paths and a general path that reads each stored row and copies or
// converts it.
void ImageReader::readScanlines(void* dst, int dstPitch, int width, int height, gr::SurfaceFormat dstFormat,
                                const void* dstPalette, gr::SurfaceFormat dstPaletteFormat) {
    unsigned char* out = static_cast<unsigned char*>(dst);
    const int bytesPerPixel = m_format.bitsPerPixel() / 8;

    // An NTX body already in the destination format with packed rows is read in one call. For
    // example, 64x64 pixels of 4 bytes is 16384 bytes.
    if (m_fileFormat == io::FILEFORMAT_NTX && dstFormat == m_format && dstPaletteFormat == gr::SurfaceFormat::UNKNOWN &&
        dstPitch == width * bytesPerPixel) {
        readFully(m_in, out, width * height * bytesPerPixel);
        return;
    }

    const int entryBytes = m_paletteFormat.bitsPerPixel() / 8;
    // Paletted NTX data is expanded straight into palette-format entries, reading indices 16 rows
    // at a time.
    if (m_fileFormat == io::FILEFORMAT_NTX && dstFormat == m_paletteFormat && m_format == gr::SurfaceFormat::P8 &&
        dstPitch == width * entryBytes) {
        const int CHUNK_ROWS = 16;
        lang::ByteTempBuffer indices(width * CHUNK_ROWS);
        for (int y = 0; y < height; y += CHUNK_ROWS) {
            // The last chunk can be short: a height of 40 reads chunks of 16, 16 and 8 rows.
            const int rows = height - y < CHUNK_ROWS ? height - y : CHUNK_ROWS;
            readFully(m_in, indices.m_buf, width * rows);
            unsigned char* d = out;
            for (int i = 0; i < width * rows; ++i, d += entryBytes)
                std::memcpy(d, m_colorMap + indices.m_buf[i] * entryBytes, size_t(entryBytes));
            out += dstPitch * rows;
        }
        return;
    }

    // The row buffer holds the whole stored scanline, including any padding at its end.
    lang::ByteTempBuffer row(m_bytesPerScanline);
    for (int y = 0; y < m_height; ++y) {
        if (m_rle)
            readScanline_tgaRLE(row.m_buf);
        else
            readFully(m_in, row.m_buf, m_bytesPerScanline);

        // Bottom-up files fill the destination from its last row upward: with `m_height` 10,
        // stored row 0 lands in row 9.
        unsigned char* target = out + dstPitch * (m_bottomUp ? m_height - 1 - y : y);
        // When the types match, only the pixel bytes are copied and the padding is dropped. For
        // example, a width of 5 at 4 bits copies (20+7)/8 = 3 bytes.
        if (dstFormat.type() == m_format.type())
            std::memcpy(target, row.m_buf, size_t((m_width * m_bitsPerPixel + 7) / 8));
        else
            dstFormat.copyPixels(target, dstPaletteFormat, dstPalette, m_format, row.m_buf, m_paletteFormat, m_colorMap,
                                 m_width);
    }
}

// Copies the current stored surface into `dst`, converting it if needed, and then moves to the
// next surface. When no surface is left it returns without writing anything.
void ImageReader::readSurfaceFromSurfaceBuffer(void* dst, int dstPitch, int width, int height,
                                               gr::SurfaceFormat dstFormat, const void* dstPalette,
                                               gr::SurfaceFormat dstPaletteFormat) {
    if (m_surfaceIndex >= int(m_surfaces.size()))
        return;
    const Surface& s = m_surfaces[size_t(m_surfaceIndex)];
    // A compressed surface asked for in its own format is copied as one block of its stored size.
    if (m_format.compressed() && dstFormat == m_format) {
        std::memcpy(dst, s.data.data(), s.data.size());
    } else {
        // Never read beyond the stored surface, whatever size is asked for.
        const int w = width < s.width ? width : s.width;
        const int h = height < s.height ? height : s.height;
        // Stored rows are packed, so their pitch is the stored width times the bytes per pixel.
        const int srcPitch = s.width * m_format.bitsPerPixel() / 8;
        // Compressed data is converted in a single call covering the whole `w`x`h` area.
        if (m_format.compressed()) {
            dstFormat.copyPixels(dst, dstPitch, dstPaletteFormat, dstPalette, m_format, s.data.data(), srcPitch,
                                 m_paletteFormat, m_colorMap, w, h);
        } else {
            // Row by row, so that a stop is heard between rows.
            for (int y = 0; y < h; ++y) {
                if (m_stop && m_stop->load())
                    throwStopped();
                dstFormat.copyPixels(static_cast<unsigned char*>(dst) + int64_t(y) * dstPitch, dstPaletteFormat,
                                     dstPalette, m_format, s.data.data() + int64_t(y) * srcPitch, m_paletteFormat,
                                     m_colorMap, w);
            }
        }
    }
    // The index advances on both copy paths, so each call consumes one surface.
    nextSurface();
}

void ImageReader::throwStopped() const {
    lang::throwError(lang::ThreadInterruptedException(lang::Format("Reading {0} stopped", m_in->toString())));
}

// Tells `readLevel` whether the current stored surface can be handed over as the level's buffer
// without copying.
bool ImageReader::deliversStoredBytes(gr::SurfaceFormat format, int64_t bytes) const {
    if (m_kind->readsRows || m_surfaceIndex >= int(m_surfaces.size()))
        return false;
    const Surface& s = m_surfaces[size_t(m_surfaceIndex)];
    // A level buffer holds at least 32 bytes.
    if (int64_t(s.data.size()) != bytes || bytes < 32 || s.width != m_width || s.height != m_height)
        return false;
    if (m_format.compressed())
        return format == m_format;
    // An uncompressed surface qualifies only with the same pixel type and whole bytes per pixel,
    // so its packed rows match the level's pitch.
    return format.type() == m_format.type() && m_format.bitsPerPixel() % 8 == 0;
}

// Loads the sides of the next surface, if there is one; after the last surface the sides stay
// unchanged while the index runs past the end.
void ImageReader::nextSurface() {
    ++m_surfaceIndex;
    if (m_surfaceIndex < int(m_surfaces.size())) {
        m_width = m_surfaces[size_t(m_surfaceIndex)].width;
        m_height = m_surfaces[size_t(m_surfaceIndex)].height;
    }
}

// Any short read throws, so callers never see a partly filled buffer without an error.
void ImageReader::readFully(io::InputStream* in, void* buffer, int n) {
    if (in->read(buffer, n) != n)
        lang::throwError(io::IOException(lang::Format("Failed to read {0,#} bytes from {1}", n, in->toString())));
}

// Reads `entries` palette entries of `bytesPerEntry` bytes each and writes 4 bytes per entry. It
// swaps the first and third bytes, so B,G,R,A in the file becomes R,G,B,A in `out`. With 3-byte
// entries the fourth byte stays 0.
void ImageReader::readColorMap(io::InputStream* in, int bytesPerEntry, int entries, unsigned char* out) {
    for (int i = 0; i < entries; ++i, out += 4) {
        unsigned char entry[4] = {0, 0, 0, 0};
        readFully(in, entry, bytesPerEntry);
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
        out[3] = entry[3];
    }
}

// Reads two bytes, least significant first: the bytes 0x34 and 0x12 give 0x1234.
unsigned ImageReader::getUInt16LE(const void* buffer, int offset) {
    const unsigned char* p = static_cast<const unsigned char*>(buffer) + offset;
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

// Reads four bytes, least significant first, into an unsigned value.
unsigned ImageReader::getUInt32LE(const void* buffer, int offset) {
    const unsigned char* p = static_cast<const unsigned char*>(buffer) + offset;
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}

} // namespace img
