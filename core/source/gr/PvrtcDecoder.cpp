/*
 * Decodes single pixels of a block-compressed texture, 2 or 4 bits per pixel, into 32-bit values
 * with alpha in the top byte. Each 8-byte block holds a little-endian modulation word followed by
 * a colour word carrying two colours, A and B. pixel() blends A and B bilinearly from the four
 * blocks whose centres surround the pixel, wrapping at the edges, then mixes the two by an eighths
 * weight from modulation(). The constructor only fills the block counts and m_valid.
 */
#include "PvrtcDecoder.h"

namespace gr {

namespace {

const int BLOCK_HEIGHT = 4;

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

uint32_t readLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Copies the top bit into the new low bit, so 15 becomes 31 and 8 becomes 17.
int expand4To5(int v) { return (v << 1) | (v >> 3); }

// A modulo that never goes negative: wrap(-1, 16) is 15.
int wrap(int v, int n) { return ((v % n) + n) % n; }

// Weights of the two-bit codes of stored modulation values.
const int STANDARD_WEIGHTS[4] = {0, 3, 5, 8};

} // namespace

PvrtcDecoder::PvrtcDecoder(const uint8_t* data, int width, int height, bool twoBpp)
    : m_data(data), m_twoBpp(twoBpp), m_valid(false), m_blockWidth(twoBpp ? 8 : 4), m_blocksX(0), m_blocksY(0) {
    // The data always covers at least 2 x 2 blocks.
    int paddedWidth = width > 2 * m_blockWidth ? width : 2 * m_blockWidth;
    int paddedHeight = height > 2 * BLOCK_HEIGHT ? height : 2 * BLOCK_HEIGHT;
    // Example: 2bpp at 8 x 4 pads to 16 x 8, giving 2 x 2 blocks; a width of 24 stays 24 and
    // leaves the decoder invalid.
    if (width <= 0 || height <= 0 || !isPowerOfTwo(paddedWidth) || !isPowerOfTwo(paddedHeight))
        return;
    m_blocksX = paddedWidth / m_blockWidth;
    m_blocksY = paddedHeight / BLOCK_HEIGHT;
    m_valid = true;
}

const uint8_t* PvrtcDecoder::block(int bx, int by) const {
    // Blocks lie in Morton order, y in the lower bit of each pair; the longer
    // side's extra high bits follow.
    uint32_t minBlocks = uint32_t(m_blocksX < m_blocksY ? m_blocksX : m_blocksY);
    uint32_t index = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < minBlocks; bit <<= 1, ++shift) {
        if (uint32_t(by) & bit)
            index |= 1u << (2 * shift);
        if (uint32_t(bx) & bit)
            index |= 1u << (2 * shift + 1);
    }
    // Example with 4 x 2 blocks: bx 3, by 1 interleave to 3 in the low pair, then bx's remaining
    // bit moves to bit 2, giving index 7 and byte offset 56.
    uint32_t rest = uint32_t(m_blocksY < m_blocksX ? bx : by) >> shift;
    index |= rest << (2 * shift);
    return m_data + 8 * index;
}

uint32_t PvrtcDecoder::modulationWord(int bx, int by) const { return readLE32(block(bx, by)); }

uint32_t PvrtcDecoder::colourWord(int bx, int by) const { return readLE32(block(bx, by) + 4); }

PvrtcDecoder::Colour PvrtcDecoder::colourA(uint32_t word) {
    Colour c;
    // Bit 15 chooses an opaque colour with two 5-bit channels, a 4-bit one widened to 5 and alpha
    // 15; otherwise a 3-bit alpha doubled onto the 4-bit scale, two 4-bit channels and a 3-bit
    // one. Bit 0 stays free for the mode flag.
    if (word & 0x8000) {
        c.c[0] = int(word >> 10) & 31;
        c.c[1] = int(word >> 5) & 31;
        c.c[2] = expand4To5(int(word >> 1) & 15);
        c.c[3] = 15;
    } else {
        c.c[0] = expand4To5(int(word >> 8) & 15);
        c.c[1] = expand4To5(int(word >> 4) & 15);
        int b = int(word >> 1) & 7;
        c.c[2] = (b << 2) | (b >> 1);
        c.c[3] = (int(word >> 12) & 7) << 1;
    }
    return c;
}

PvrtcDecoder::Colour PvrtcDecoder::colourB(uint32_t word) {
    uint32_t w = word >> 16;
    Colour c;
    // The high half, with the same opaque flag in its top bit; here the last channel keeps all its
    // bits.
    if (w & 0x8000) {
        c.c[0] = int(w >> 10) & 31;
        c.c[1] = int(w >> 5) & 31;
        c.c[2] = int(w) & 31;
        c.c[3] = 15;
    } else {
        c.c[0] = expand4To5(int(w >> 8) & 15);
        c.c[1] = expand4To5(int(w >> 4) & 15);
        c.c[2] = expand4To5(int(w) & 15);
        c.c[3] = (int(w >> 12) & 7) << 1;
    }
    return c;
}

int PvrtcDecoder::storedCode(int x, int y) const {
    int bx = x / m_blockWidth;
    int by = y / BLOCK_HEIGHT;
    int lx = x % m_blockWidth;
    int ly = y % BLOCK_HEIGHT;
    uint32_t mod = modulationWord(bx, by);
    // With the mode bit clear, each of the 32 pixels has one bit, read as weight 0 or full (code
    // 3).
    if (!(colourWord(bx, by) & 1))
        return (mod >> (ly * 8 + lx)) & 1 ? 3 : 0;
    // Checkerboard: sixteen two-bit codes, four per row.
    int k = ly * 4 + lx / 2;
    // The low bits of codes 0 and 10 are taken by the interpolation mode;
    // those two codes are 0 or 3 by their high bit.
    if (k == 0)
        return mod & 2 ? 3 : 0;
    if (k == 10 && (mod & 1))
        return mod & (1u << 21) ? 3 : 0;
    return int(mod >> (2 * k)) & 3;
}

int PvrtcDecoder::modulation(int x, int y, bool* punchThrough) const {
    int bx = x / m_blockWidth;
    int by = y / BLOCK_HEIGHT;
    int lx = x % m_blockWidth;
    int ly = y % BLOCK_HEIGHT;
    uint32_t mod = modulationWord(bx, by);
    bool altMode = colourWord(bx, by) & 1;
    *punchThrough = false;
    if (!m_twoBpp) {
        int code = int(mod >> (2 * (ly * 4 + lx))) & 3;
        if (!altMode)
            return STANDARD_WEIGHTS[code];
        *punchThrough = code == 2;
        // In punch-through mode, codes 1 and 2 both weigh 4, the mean of A and B, and code 2 also
        // clears the alpha.
        return code == 0 ? 0 : code == 3 ? 8 : 4;
    }
    if (!altMode || ((lx ^ ly) & 1) == 0)
        return STANDARD_WEIGHTS[storedCode(x, y)];

    // A pixel between stored ones takes the mean of its neighbours.
    int w = m_blocksX * m_blockWidth;
    int h = m_blocksY * BLOCK_HEIGHT;
    auto at = [&](int nx, int ny) { return STANDARD_WEIGHTS[storedCode(wrap(nx, w), wrap(ny, h))]; };
    int horizontal = at(x - 1, y) + at(x + 1, y);
    int vertical = at(x, y - 1) + at(x, y + 1);
    // Bits 0 and 20 choose the mean of all four neighbours, the vertical pair or the horizontal
    // pair; horizontal 8 + 3 and vertical 0 + 5 give (11 + 5 + 2) / 4 = 4. Neighbours wrap across
    // the padded texture and read their own block's codes.
    if (!(mod & 1))
        return (horizontal + vertical + 2) / 4;
    if (mod & (1u << 20))
        return (vertical + 1) / 2;
    return (horizontal + 1) / 2;
}

uint32_t PvrtcDecoder::pixel(int x, int y) const {
    // Colours A and B are low-resolution images with one value per block at
    // the block's centre, bilinearly upscaled.
    const int bw = m_blockWidth;
    const int bh = BLOCK_HEIGHT;
    // Shifting by half a block puts block centres on cell corners; at 4bpp, x 5 and y 2 give x0 0,
    // dx 3, dy 0 and weights 4, 12, 0, 0, summing to the area 16.
    int fx = wrap(x - bw / 2, m_blocksX * bw);
    int fy = wrap(y - bh / 2, m_blocksY * bh);
    int x0 = fx / bw;
    int y0 = fy / bh;
    int x1 = (x0 + 1) % m_blocksX;
    int y1 = (y0 + 1) % m_blocksY;
    int dx = fx % bw;
    int dy = fy % bh;
    const int weights[4] = {(bw - dx) * (bh - dy), dx * (bh - dy), (bw - dx) * dy, dx * dy};
    const uint32_t words[4] = {colourWord(x0, y0), colourWord(x1, y0), colourWord(x0, y1), colourWord(x1, y1)};

    int a[4] = {0, 0, 0, 0};
    int b[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        Colour ca = colourA(words[i]);
        Colour cb = colourB(words[i]);
        for (int c = 0; c < 4; ++c) {
            a[c] += ca.c[c] * weights[i];
            b[c] += cb.c[c] * weights[i];
        }
    }
    // To 8 bits by replicating high bits, keeping the interpolated fraction.
    const int area = bw * bh;
    for (int c = 0; c < 4; ++c) {
        int bits = c == 3 ? 4 : 5;
        // A full 5-bit channel sums to 31 * 16, scales to 248 and gains 248 >> 5 = 7, reaching
        // 255; a full alpha gives 240 + 15.
        int ta = a[c] * (1 << (8 - bits)) / area;
        int tb = b[c] * (1 << (8 - bits)) / area;
        a[c] = ta + (ta >> bits);
        b[c] = tb + (tb >> bits);
    }

    bool punchThrough;
    int m = modulation(x, y, &punchThrough);
    uint32_t out[4];
    // The weight m runs from 0 to 8: 0 gives A alone and 8 gives B alone.
    for (int c = 0; c < 4; ++c)
        out[c] = uint32_t((a[c] * (8 - m) + b[c] * m) / 8);
    if (punchThrough)
        out[3] = 0;
    return out[3] << 24 | out[0] << 16 | out[1] << 8 | out[2];
}

} // namespace gr
