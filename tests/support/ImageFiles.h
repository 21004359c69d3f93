#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Builders for small image files, byte for byte, for the image-reader and
// texture tests. Every field is written as given, so a test can build a
// corrupt header as easily as a good one.
namespace testsupport {

// Little-endian helpers for hand-built pixel data.
std::string le16(unsigned v);
std::string le32(unsigned v);

// s repeated n times: pixels of one colour, also hundreds of MB of them.
std::string repeated(const std::string& s, size_t n);

struct BmpImage {
    int infoSize = 40; // 12, 40 or 64 for real files
    int width = 0;
    int height = 0;
    int bits = 24;
    int planes = 1;
    unsigned compression = 0;
    unsigned colorsUsed = 0;
    std::string palette;  // entries as stored: B, G, R (, reserved)
    std::string rows;     // stored rows, last image row first, padded to 4 bytes
    int offsetAdjust = 0; // added to the pixel data offset
};
std::string makeBmp(const BmpImage& image);

struct TgaImage {
    std::string id;
    int colorMapType = 0;
    int imageType = 2;
    int colorMapFirst = 0;
    int colorMapLength = 0;
    int colorMapEntryBits = 0;
    int width = 0;
    int height = 0;
    int depth = 24;
    int descriptor = 0;
    std::string colorMap; // entries as stored
    std::string pixels;   // rows or run-length packets as stored
};
std::string makeTga(const TgaImage& image);

// A PNG through libpng's writer. rows holds height rows of packed samples as
// libpng takes them (big-endian for 16 bits, several pixels per byte below 8).
struct PngImage {
    int width = 0;
    int height = 0;
    int colorType = 2; // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    std::string rows;
    std::string palette; // R, G, B per entry (colour type 3)
    std::string trns;    // alpha per palette entry
    // Rows stored unfiltered at zlib's fastest level: an image of hundreds
    // of MB is written in half the time.
    bool quick = false;
};
std::string makePng(const PngImage& image);

// An RGBA PNG of width x height with the colour (0xRRGGBBAA) of each pixel.
std::string rgbaPng(int width, int height, const std::function<std::uint32_t(int x, int y)>& colour);

// An RGBA PNG of width x height whose column x has the colour
// columns[x * columns.size() / width] (0xRRGGBBAA).
std::string columnsPng(int width, int height, const std::vector<std::uint32_t>& columns);

// The legacy PVR container with its 52-byte header.
struct PvrImage {
    unsigned headerSize = 52;
    unsigned width = 0;
    unsigned height = 0;
    unsigned mipMapCount = 0;
    unsigned flags = 0; // pixel type in bits 0-7, 0x1000 cube map, 0x8000 alpha
    unsigned faces = 1;
    std::string data; // every surface, face by face, top level first
};
std::string makePvr(const PvrImage& image);

struct NtxImage {
    unsigned version = 260;
    unsigned width = 0;
    unsigned height = 0;
    unsigned format = 0;
    unsigned paletteEntries = 0;
    unsigned flags = 0; // bit 1: compressed; makeNtx sets it from `compress`
    std::string body;   // palette, then rows
};
// With compress, the body is stored as a count of 16-bit words and a block
// coded for the core library's 16-bit Huffman decoder.
std::string makeNtx(const NtxImage& image, bool compress);

} // namespace testsupport
