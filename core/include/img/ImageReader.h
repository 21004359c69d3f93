#pragma once

#include <gr/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace io {
class InputStream;
class ByteArrayInputStream;
} // namespace io

namespace img {

// Reads a BMP, TGA, PNG, PVR or NTX image from a stream and delivers its
// surfaces (one per mip level and face) into caller memory, in a format of the
// caller's choosing. Every failure is an io::IOException naming the stream.
//
// Use: construct (the header is read at once); ask format() and mipLevels();
// then for each level read surfaceWidth() and surfaceHeight() and call
// readSurface once, or call readLevel, which does all of that. The stream is
// not owned and must stay open until the last surface has been delivered.
// Main thread only (scratch memory), except for PNG files, which use none:
// any thread may read those (the web pages' pictures are read on their loads'
// threads).
class ImageReader : public lang::Object {
public:
    // The bytes of one decoded surface, from malloc so that readLevel can
    // hand them over as they are. New bytes are left unset: a reader writes
    // all of a surface before it delivers any, so filling 4 MB with zeros
    // first would be wasted. Growth throws lang::OutOfMemoryException.
    class Block {
    public:
        Block() = default;
        Block(const Block& other);
        Block& operator=(const Block& other);
        ~Block() { std::free(m_data); }

        // Keeps the first bytes; the storage never shrinks.
        void resize(size_t size);
        unsigned char* data() { return m_data; }
        const unsigned char* data() const { return m_data; }
        size_t size() const { return m_size; }
        // The storage, for the caller to free; the block is empty after.
        void* release();

    private:
        unsigned char* m_data = nullptr;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

    // One decoded surface of a PNG or PVR file.
    struct Surface {
        Block data;
        int width = 0;
        int height = 0;
    };

    // A surface delivered by readLevel, rows pitch bytes apart without padding.
    struct Level {
        struct Free {
            void operator()(void* p) const { std::free(p); }
        };
        // Zero-filled, at least 32 bytes; null when the surface takes no bytes.
        std::unique_ptr<void, Free> data;
        int width = 0;
        int height = 0;
        int pitch = 0;
        // The surface's memory in the format it was delivered in.
        int bytes = 0;
    };

    // Throws io::IOException for an unsupported file kind or a bad header, a
    // side of 0 or less, a stored surface past INT_MAX bytes, or a file too
    // short for what its header asks: "Failed to read {0} bytes from {1}",
    // {0} being the least the pixel data could take. Nothing is allocated for
    // the pixels before these checks.
    //
    // With stop, a PNG's rows are decoded, and copied out by readSurface and
    // readLevel, only while *stop is false: once another thread sets it, the
    // decode or the copy ends at the next row with
    // lang::ThreadInterruptedException "Reading {0} stopped". stop must
    // outlive the reader.
    ImageReader(io::InputStream* in, io::FileFormat fileFormat, const std::atomic<bool>* stop = nullptr);
    ~ImageReader() override;

    // Starts over on another stream, with the constructor's stop; throws as
    // the constructor does.
    void reset(io::InputStream* in, io::FileFormat fileFormat);

    int mipLevels() const { return m_mipLevels; }
    gr::SurfaceFormat format() const { return m_format; }
    // Size of the surface that readSurface delivers next.
    int surfaceWidth() const { return m_width; }
    int surfaceHeight() const { return m_height; }

    // Delivers the current surface into dst, rows dstPitch bytes apart, in
    // dstFormat, then moves to the next surface. dst must hold height rows of
    // the surface's size. Compressed surfaces arrive as stored when dstFormat
    // is their own format and are decoded otherwise. A file cut short inside
    // its rows throws io::IOException here.
    void readSurface(void* dst, int dstPitch, int width, int height, gr::SurfaceFormat dstFormat,
                     const void* dstPalette, gr::SurfaceFormat dstPaletteFormat);

    // Delivers the current surface whole into a new buffer in format, at the
    // tight pitch, as the render context loads each level. A decoded surface
    // (PNG, PVR) that is already in format is handed over, not copied. Throws
    // io::IOException before allocating when the surface in that format would
    // take more than INT_MAX bytes, and as readSurface does.
    Level readLevel(gr::SurfaceFormat format);

    // Reads exactly n bytes; throws io::IOException "Failed to read {0} bytes from {1}".
    static void readFully(io::InputStream* in, void* buffer, int n);

    // Reads entries of 1 to 4 bytes stored blue, green, red (alpha) into
    // 4-byte entries laid out red, green, blue, alpha.
    static void readColorMap(io::InputStream* in, int bytesPerEntry, int entries, unsigned char* out);

    static unsigned getUInt16LE(const void* buffer, int offset);
    static unsigned getUInt32LE(const void* buffer, int offset);

private:
    enum { COLORMAP_ENTRIES = 256, COLORMAP_BYTES = COLORMAP_ENTRIES * 4 };

    // One row per readable file format.
    struct FormatKind {
        io::FileFormat format;
        void (ImageReader::*readHeader)();
        bool readsRows;
    };
    static const FormatKind FORMAT_KINDS[];

    io::InputStream* m_in;
    const std::atomic<bool>* m_stop;
    int m_width;
    int m_height;
    int m_bitsPerPixel;
    int m_bytesPerScanline;
    int m_mipLevels;
    int m_surfaceCount;
    int m_surfaceIndex;
    unsigned char m_colorMap[COLORMAP_BYTES];
    gr::SurfaceFormat m_format;
    gr::SurfaceFormat m_paletteFormat;
    io::FileFormat m_fileFormat;
    const FormatKind* m_kind;
    bool m_bottomUp;
    bool m_rle;
    std::vector<Surface> m_surfaces;
    // The decompressed body of a compressed NTX file, read instead of m_in.
    lang::Ptr<io::ByteArrayInputStream> m_decompressed;

    void readScanlines(void* dst, int dstPitch, int width, int height, gr::SurfaceFormat dstFormat,
                       const void* dstPalette, gr::SurfaceFormat dstPaletteFormat);
    void readSurfaceFromSurfaceBuffer(void* dst, int dstPitch, int width, int height, gr::SurfaceFormat dstFormat,
                                      const void* dstPalette, gr::SurfaceFormat dstPaletteFormat);
    void readScanline_tgaRLE(unsigned char* row);
    // Whether the current decoded surface, delivered in format at the tight
    // pitch, would arrive as its stored bytes: one block of bytes in all.
    bool deliversStoredBytes(gr::SurfaceFormat format, int64_t bytes) const;
    // Moves to the next decoded surface.
    void nextSurface();
    [[noreturn]] void throwUnsupported() const;
    [[noreturn]] void throwStopped() const;
    // Refuses a side of 0 or less, and a surface whose bytes (64-bit) in
    // format pass INT_MAX, before anything is allocated for it.
    void checkSize(int64_t width, int64_t height, gr::SurfaceFormat format, int64_t bytes) const;
    // Refuses a header that asks for more than the stream can still give: at
    // least `needed` bytes must be left in it. Every reader calls it before
    // anything is allocated for the pixels, so that no file takes more memory
    // than its own size times its format's best compression.
    void checkInput(int64_t needed) const;

    void readHeader_bmp();
    // The format of 16, 24 or more bits per pixel straight from the file.
    static gr::SurfaceFormat directColourFormat(int bits, gr::SurfaceFormat wideFormat);
    void readHeader_tga();
    void readHeader_png();
    void readHeader_pvr();
    void readHeader_ntx();

    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;
};

} // namespace img
