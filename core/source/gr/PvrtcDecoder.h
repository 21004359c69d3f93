#pragma once

#include <cstdint>

namespace gr {

// Software decoding of a PVRTC surface (2 or 4 bits per pixel), for drivers
// that lack the PVRTC extension. Only power-of-two surfaces can be decoded;
// valid() says whether this one can.
class PvrtcDecoder {
public:
    // data holds SurfaceFormat::getMemoryUsage(width, height) bytes of the
    // format and must outlive the decoder.
    PvrtcDecoder(const uint8_t* data, int width, int height, bool twoBpp);

    bool valid() const { return m_valid; }

    // Pixel (x, y), 0 <= x < width, 0 <= y < height, as A8R8G8B8.
    uint32_t pixel(int x, int y) const;

private:
    struct Colour {
        int c[4]; // red, green, blue with 5 bits, alpha with 4
    };

    uint32_t modulationWord(int bx, int by) const;
    uint32_t colourWord(int bx, int by) const;
    const uint8_t* block(int bx, int by) const;
    // Code 0 to 3 of a stored modulation value at pixel (x, y) of the whole grid.
    int storedCode(int x, int y) const;
    // Modulation weight 0 to 8 of pixel (x, y); sets punchThrough for a
    // transparent pixel.
    int modulation(int x, int y, bool* punchThrough) const;

    static Colour colourA(uint32_t word);
    static Colour colourB(uint32_t word);

    const uint8_t* m_data;
    bool m_twoBpp;
    bool m_valid;
    int m_blockWidth;
    int m_blocksX;
    int m_blocksY;
};

} // namespace gr
