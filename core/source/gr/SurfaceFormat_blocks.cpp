/*
 * Decodes single pixels of DXT1, DXT3, DXT5, ETC1 and PVRTC surfaces to A8R8G8B8, then passes each
 * through the one-pixel copyPixels to reach the destination format. The row overload sends
 * uncompressed sources row by row to that converter. For compressed sources it walks every pixel
 * and locates its block from the coordinates. The DXT and ETC1 decoders rebuild their block's
 * colours for every pixel they return.
 */
#include <gr/SurfaceFormat.h>

#include "PvrtcDecoder.h"

#include <cstdint>

namespace gr {

namespace {

// Colour part of a DXT block: two 5:6:5 colours and a two-bit index per pixel,
// one byte per pixel row.
struct DXTColBlock {
    uint8_t col0[2];
    uint8_t col1[2];
    uint8_t row[4];
};

// A sub-block's 3-bit codeword picks the row and the pixel's 2-bit index picks the column.
const int kModifierTable[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Reads a 3-bit field as a two's-complement delta, so 4 to 7 stand for -4 to -1.
const int kLookup[8] = {0, 1, 2, 3, -4, -3, -2, -1};

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Endpoints expand from 5:6:5 by * 255 / 31 or / 63, rounding down. When c0 > c1, colours 2 and 3
// are the rounded thirds: red 255 and 0 give 170 and 85. Otherwise colour 2 is the midpoint and
// colour 3 is 0, transparent black.
void getBlockColorsA8R8G8B8(const DXTColBlock* block, uint32_t colours[4]) {
    const uint32_t c0 = uint32_t(block->col0[0] | block->col0[1] << 8);
    const uint32_t c1 = uint32_t(block->col1[0] | block->col1[1] << 8);
    uint32_t ch[2][3];
    const uint32_t c[2] = {c0, c1};
    for (int i = 0; i < 2; ++i) {
        ch[i][0] = (c[i] >> 11 & 31) * 255 / 31;
        ch[i][1] = (c[i] >> 5 & 63) * 255 / 63;
        ch[i][2] = (c[i] & 31) * 255 / 31;
    }
    colours[0] = argb(255, ch[0][0], ch[0][1], ch[0][2]);
    colours[1] = argb(255, ch[1][0], ch[1][1], ch[1][2]);
    if (c0 > c1) {
        uint32_t m2[3], m3[3];
        for (int k = 0; k < 3; ++k) {
            m2[k] = (2 * ch[0][k] + ch[1][k] + 1) / 3;
            m3[k] = (ch[0][k] + 2 * ch[1][k] + 1) / 3;
        }
        colours[2] = argb(255, m2[0], m2[1], m2[2]);
        colours[3] = argb(255, m3[0], m3[1], m3[2]);
    } else {
        colours[2] = argb(255, (ch[0][0] + ch[1][0]) / 2, (ch[0][1] + ch[1][1]) / 2, (ch[0][2] + ch[1][2]) / 2);
        colours[3] = 0;
    }
}

uint32_t dxtColour(const DXTColBlock* block, int x, int y) {
    uint32_t colours[4];
    getBlockColorsA8R8G8B8(block, colours);
    // Row byte y holds four 2-bit codes, with pixel x at bits 2x and 2x + 1.
    return colours[(block->row[y] >> (2 * x)) & 3];
}

uint32_t dxt3Pixel(const uint8_t* block, int x, int y) {
    // The first 8 bytes hold 4-bit alpha in one 16-bit word per row, and * 17 spreads 15 to 255.
    // The colour block's own alpha is discarded.
    uint32_t alphaRow = uint32_t(block[2 * y] | block[2 * y + 1] << 8);
    uint32_t alpha = (alphaRow >> (4 * x) & 15) * 17;
    return (dxtColour(reinterpret_cast<const DXTColBlock*>(block + 8), x, y) & 0xFFFFFF) | alpha << 24;
}

uint32_t dxt5Pixel(const uint8_t* block, int x, int y) {
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t alphas[8] = {a0, a1};
    // a0 > a1 gives six interpolated levels. Otherwise there are four, plus fixed 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // 48 bits of 3-bit codes follow the endpoints, 24 bits for pixels 0-7 and 24 for 8-15, so each
    // half fits one three-byte read. Pixel (1, 2) is p = 9: bytes 5 to 7, shift 3.
    const int p = 4 * y + x;
    const uint8_t* codes = block + 2 + (p < 8 ? 0 : 3);
    const uint32_t bits = uint32_t(codes[0] | codes[1] << 8 | codes[2] << 16);
    const uint32_t alpha = alphas[(bits >> (3 * (p % 8))) & 7];
    return (dxtColour(reinterpret_cast<const DXTColBlock*>(block + 8), x, y) & 0xFFFFFF) | alpha << 24;
}

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

uint32_t etc1Pixel(const uint8_t* block, int x, int y) {
    // Bit 1 of byte 3 selects base plus delta encoding. Bit 0 splits the block into top and bottom
    // halves rather than left and right.
    const bool diff = block[3] & 2;
    const bool flip = block[3] & 1;
    const int sub = flip ? (y >= 2) : (x >= 2);
    const int codeword = sub == 0 ? block[3] >> 5 : (block[3] >> 2) & 7;
    int base[3];
    for (int c = 0; c < 3; ++c) {
        if (diff) {
            int c5 = block[c] >> 3;
            if (sub == 1)
                c5 = (c5 + kLookup[block[c] & 7]) & 31;
            // Repeats the top bits to widen 5 bits to 8: 31 gives 255 and 16 gives 132.
            base[c] = (c5 << 3) | (c5 >> 2);
        } else {
            base[c] = (sub == 0 ? block[c] >> 4 : block[c] & 15) * 17;
        }
    }
    // Index bits are big-endian and column-major, with p = 4x + y. The upper 16 bits give each
    // pixel's high index bit and the lower 16 its low bit.
    const uint32_t indices = uint32_t(block[4]) << 24 | uint32_t(block[5]) << 16 | uint32_t(block[6]) << 8 | block[7];
    const int p = 4 * x + y;
    const int index = int((indices >> (p + 16)) & 1) << 1 | int((indices >> p) & 1);
    const int modifier = kModifierTable[codeword][index];
    return argb(255, uint32_t(clamp255(base[0] + modifier)), uint32_t(clamp255(base[1] + modifier)),
                uint32_t(clamp255(base[2] + modifier)));
}

} // namespace

void SurfaceFormat::copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
                               const SurfaceFormat& srcFormat, const void* src, int srcPitch,
                               const SurfaceFormat& srcPaletteFormat, const void* srcPalette, int width,
                               int height) const {
    if (!srcFormat.compressed()) {
        for (int y = 0; y < height; ++y) {
            copyPixels(static_cast<uint8_t*>(dst) + y * dstPitch, dstPaletteFormat, dstPalette, srcFormat,
                       static_cast<const uint8_t*>(src) + y * srcPitch, srcPaletteFormat, srcPalette, width);
        }
        return;
    }
    // Decoded pixels are written whole bytes apart, which a compressed or
    // sub-byte destination cannot take.
    const int dstBytes = bitsPerPixel() / 8;
    if (compressed() || dstBytes == 0 || width <= 0)
        return;

    const SurfaceFormat argbFormat(A8R8G8B8);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    const SurfaceFormatType type = srcFormat.type();
    const bool pvrtc = type >= RGB_PVRTC_GL_2BPP && type <= RGBA_PVRTC_GL_4BPP;
    // Built for every compressed source but only consulted for PVRTC. When that decoder is not
    // valid, the whole copy is skipped.
    const PvrtcDecoder pvrtcDecoder(s, width, height, type == RGB_PVRTC_GL_2BPP || type == RGBA_PVRTC_GL_2BPP);
    if (pvrtc && !pvrtcDecoder.valid())
        return;

    for (int y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(dst) + y * dstPitch;
        for (int x = 0; x < width; ++x) {
            uint32_t colour;
            switch (type) {
            case DXT1:
                colour =
                    dxtColour(reinterpret_cast<const DXTColBlock*>(s + (y / 4) * srcPitch + (x / 4) * 8), x % 4, y % 4);
                break;
            case DXT3:
                colour = dxt3Pixel(s + (y / 4) * srcPitch + (x / 4) * 16, x % 4, y % 4);
                break;
            case DXT5:
                colour = dxt5Pixel(s + (y / 4) * srcPitch + (x / 4) * 16, x % 4, y % 4);
                break;
            case ETC1_RGB_4BPP:
                // ETC1 ignores srcPitch and uses tightly packed rows of (width + 3) / 4 blocks.
                colour = etc1Pixel(s + 8 * ((y / 4) * ((width + 3) / 4) + x / 4), x % 4, y % 4);
                break;
            default:
                colour = pvrtcDecoder.pixel(x, y);
                break;
            }
            // Little-endian bytes, so readColour gets the value back under A8R8G8B8's masks.
            const uint8_t bytes[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16),
                                      uint8_t(colour >> 24)};
            copyPixels(row + x * dstBytes, dstPaletteFormat, dstPalette, argbFormat, bytes, UNKNOWN, nullptr, 1);
        }
    }
}

} // namespace gr
