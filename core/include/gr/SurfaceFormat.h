#pragma once

#include <cstdint>

namespace gr {

// Pixel format of textures, images, palettes and image files. The numeric codes
// are stored in NTX files, so they never change.
class SurfaceFormat {
public:
    enum SurfaceFormatType {
        UNKNOWN = 0,
        R8G8B8 = 1,
        B8G8R8 = 2,
        A8R8G8B8 = 3,
        X8R8G8B8 = 4,
        X8B8G8R8 = 5,
        A8B8G8R8 = 6,
        R5G6B5 = 7,
        R5G5B5 = 8,
        R6G6B6 = 9,
        P4 = 10,
        P8 = 11,
        L8 = 12,
        A8L8 = 13,
        A1R5G5B5 = 14,
        X4R4G4B4 = 15,
        A4R4G4B4 = 16,
        A4B4G4R4 = 17,
        R4G4B4A4 = 18,
        A1B5G5R5 = 19,
        R5G5B5A1 = 20,
        R3G3B2 = 21,
        R3G2B3 = 22,
        A8 = 23,
        A8R3G3B2 = 24,
        A8R3G2B3 = 25,
        DXT1 = 26,
        DXT3 = 27,
        DXT5 = 28,
        RGB_PVRTC_GL_2BPP = 29,
        RGBA_PVRTC_GL_2BPP = 30,
        RGB_PVRTC_GL_4BPP = 31,
        RGBA_PVRTC_GL_4BPP = 32,
        ETC1_RGB_4BPP = 33,
        R16F = 34,
        G16R16F = 35,
        A16B16G16R16F = 36,
        R32F = 37,
        G32R32F = 38,
        A32B32G32R32F = 39,
        D32 = 40,
        D24 = 41,
        D16 = 42,
        D24S8 = 43,
        SURFACEFORMAT_COUNT
    };

    SurfaceFormat() : m_type(UNKNOWN) {}
    SurfaceFormat(SurfaceFormatType type) : m_type(type) {}

    SurfaceFormatType type() const { return m_type; }
    bool operator==(const SurfaceFormat& other) const { return m_type == other.m_type; }
    bool operator!=(const SurfaceFormat& other) const { return m_type != other.m_type; }

    int bitsPerPixel() const;
    bool hasAlpha() const;

    // DXT, PVRTC and ETC1: codes 26 to 33.
    bool compressed() const;

    // Name of the format, static storage.
    const char* toString() const;

    // Bytes that one surface of this size takes, block padding included. In 64
    // bits, so that no pair of sides overflows it: a size past INT64_MAX bytes
    // reports INT64_MAX. Negative sides count as 0.
    int64_t getMemoryUsage(int width, int height) const;

    // The format that the GL ES back end uploads for pixels stored in this
    // format; copyPixels converts into it. ETC1 and PVRTC stay compressed only
    // when the driver decodes them.
    SurfaceFormat uploadFormat(bool etc1Supported, bool pvrtcSupported) const;

    // Converts count pixels of src (in srcFormat) into dst (in this format).
    // A palette matters only for P4 and P8; null means there is none.
    // Block-compressed formats on either side write nothing unless both are
    // the same format, which copies bytes. A channel narrower than its
    // destination widens by repeating its bits (5-bit 31 becomes 8-bit 255);
    // a wider one loses its low bits.
    void copyPixels(void* dst, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
                    const SurfaceFormat& srcFormat, const void* src, const SurfaceFormat& srcPaletteFormat,
                    const void* srcPalette, int count) const;

    // Converts a width x height rectangle, decoding DXT, ETC1 and PVRTC sources
    // (which must hold getMemoryUsage(width, height) bytes; for DXT, srcPitch is
    // the distance between rows of blocks). Pitches are in bytes. A compressed
    // destination receives nothing.
    void copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
                    const SurfaceFormat& srcFormat, const void* src, int srcPitch,
                    const SurfaceFormat& srcPaletteFormat, const void* srcPalette, int width, int height) const;

private:
    SurfaceFormatType m_type;
};

} // namespace gr
