#include <gr/SurfaceFormat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using gr::SurfaceFormat;
using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;

namespace {

// Decodes a width x height surface into A8R8G8B8 pixels.
Pixels decode(SurfaceFormat::SurfaceFormatType format, const Bytes& data, int srcPitch, int width, int height) {
    Pixels out(size_t(width * height), 0xCDCDCDCD);
    SurfaceFormat(SurfaceFormat::A8R8G8B8)
        .copyPixels(out.data(), width * 4, SurfaceFormat::UNKNOWN, nullptr, format, data.data(), srcPitch,
                    SurfaceFormat::UNKNOWN, nullptr, width, height);
    return out;
}

void append16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void append32(Bytes& b, uint32_t v) {
    append16(b, uint16_t(v));
    append16(b, uint16_t(v >> 16));
}

// A DXT colour block: red and blue, pixel x of every row using index x.
Bytes dxtColourBlock(uint16_t c0, uint16_t c1) {
    Bytes b;
    append16(b, c0);
    append16(b, c1);
    for (int row = 0; row < 4; ++row)
        b.push_back(0xE4);
    return b;
}

} // namespace

TEST(BlockDecoding, dxt1FourColoursWhenColour0IsGreater) {
    Pixels p = decode(SurfaceFormat::DXT1, dxtColourBlock(0xF800, 0x001F), 8, 4, 4);
    EXPECT_EQ(Pixels(p.begin(), p.begin() + 4), (Pixels{0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}));
    EXPECT_EQ(Pixels(p.begin() + 12, p.end()), Pixels(p.begin(), p.begin() + 4));
    // 5-bit channels widen by c * 255 / 31: 16 gives 131.
    EXPECT_EQ(decode(SurfaceFormat::DXT1, dxtColourBlock(0x8000, 0), 8, 1, 1)[0], 0xFF830000);
}

TEST(BlockDecoding, dxt1ThirdColourAndTransparentBlackOtherwise) {
    Pixels p = decode(SurfaceFormat::DXT1, dxtColourBlock(0x001F, 0xF800), 8, 4, 1);
    EXPECT_EQ(p, (Pixels{0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0x00000000}));

    // A destination without alpha sees black.
    Bytes rgb(12, 0xCD);
    Bytes block = dxtColourBlock(0x001F, 0xF800);
    SurfaceFormat(SurfaceFormat::B8G8R8)
        .copyPixels(rgb.data(), 12, SurfaceFormat::UNKNOWN, nullptr, SurfaceFormat::DXT1, block.data(), 8,
                    SurfaceFormat::UNKNOWN, nullptr, 4, 1);
    EXPECT_EQ(Bytes(rgb.begin() + 9, rgb.end()), (Bytes{0, 0, 0}));
}

TEST(BlockDecoding, dxtBlocksAreFoundThroughTheSourcePitch) {
    // 8 x 8 DXT1: 2 x 2 blocks, block rows 16 bytes apart; the blocks are solid
    // red, green, blue, white.
    const uint16_t solid[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    Bytes data;
    for (uint16_t c : solid) {
        append16(data, c);
        append16(data, 0);
        append32(data, 0);
    }
    Pixels p = decode(SurfaceFormat::DXT1, data, 16, 8, 8);
    EXPECT_EQ(p[0], 0xFFFF0000u);
    EXPECT_EQ(p[7], 0xFF00FF00u);
    EXPECT_EQ(p[7 * 8], 0xFF0000FFu);
    EXPECT_EQ(p[63], 0xFFFFFFFFu);
}

TEST(BlockDecoding, dxt3AlphaNibblesTimes17) {
    Bytes block;
    append16(block, 0x80F0); // row 0: 0, 15, 0, 8
    append16(block, 0);
    append16(block, 0);
    append16(block, 0);
    append16(block, 0xFFFF); // solid white
    append16(block, 0);
    append32(block, 0);
    Pixels p = decode(SurfaceFormat::DXT3, block, 16, 4, 1);
    EXPECT_EQ(p, (Pixels{0x00FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0x88FFFFFF}));
}

TEST(BlockDecoding, dxt5AlphaCodes) {
    // Pixels 0 to 7 take codes 0 to 7; pixels 8 to 15 code 2.
    auto block = [](uint8_t a0, uint8_t a1) {
        Bytes b = {a0, a1};
        uint32_t low = 0, high = 0;
        for (uint32_t p = 0; p < 8; ++p) {
            low |= p << (3 * p);
            high |= 2u << (3 * p);
        }
        for (int i = 0; i < 3; ++i)
            b.push_back(uint8_t(low >> (8 * i)));
        for (int i = 0; i < 3; ++i)
            b.push_back(uint8_t(high >> (8 * i)));
        Bytes colour = dxtColourBlock(0, 0);
        b.insert(b.end(), colour.begin(), colour.end());
        return b;
    };
    Pixels equal = decode(SurfaceFormat::DXT5, block(200, 200), 16, 4, 4);
    const uint32_t expected[8] = {200, 200, 200, 200, 200, 200, 0, 255};
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(equal[p] >> 24, expected[p]) << "code " << p;

    Pixels ramp = decode(SurfaceFormat::DXT5, block(255, 0), 16, 4, 4);
    EXPECT_EQ(ramp[2] >> 24, 219u);
    EXPECT_EQ(ramp[7] >> 24, 36u);
    EXPECT_EQ(ramp[15] >> 24, 219u);
}

TEST(BlockDecoding, etc1IndividualAndDifferentialBlocks) {
    // Block 0, individual mode, side by side: left base 8 (x17 = 136) with
    // codeword 0, right base 0 with codeword 1. Pixel (0,0) index 3, (2,0)
    // index 2, (3,3) index 1.
    Bytes data = {0x80, 0x80, 0x80, 0x04, 0x01, 0x01, 0x80, 0x01};
    // Block 1, differential mode, flipped: top base 16,16,0 (132,132,0); bottom
    // adds -1,+1,+3 (15,17,3 -> 123,140,24); codewords 0, every index 0.
    Bytes diff = {0x87, 0x81, 0x03, 0x03, 0, 0, 0, 0};
    data.insert(data.end(), diff.begin(), diff.end());

    // 2 x 8: one block per block row, both decoded.
    Pixels p = decode(SurfaceFormat::ETC1_RGB_4BPP, data, 0, 2, 8);
    EXPECT_EQ(p[0], 0xFF808080u);
    EXPECT_EQ(p[1], 0xFF8A8A8Au);
    EXPECT_EQ(p[1 * 2 + 1], 0xFF8A8A8Au);
    EXPECT_EQ(p[4 * 2 + 1], 0xFF868602u);
    EXPECT_EQ(p[5 * 2 + 0], 0xFF868602u);
    EXPECT_EQ(p[6 * 2 + 0], 0xFF7D8E1Au);
    EXPECT_EQ(p[7 * 2 + 1], 0xFF7D8E1Au);

    Pixels whole = decode(SurfaceFormat::ETC1_RGB_4BPP, Bytes(data.begin(), data.begin() + 8), 0, 4, 4);
    EXPECT_EQ(whole[2], 0xFF000000u);         // 0 - 5 clamps to 0
    EXPECT_EQ(whole[3], 0xFF050505u);         // 0 + 5
    EXPECT_EQ(whole[3 * 4 + 3], 0xFF111111u); // 0 + 17
}

TEST(BlockDecoding, compressedDestinationAndEmptyRectWriteNothing) {
    Bytes block = dxtColourBlock(0xF800, 0x001F);
    Bytes out(8, 0xCD);
    SurfaceFormat(SurfaceFormat::DXT1)
        .copyPixels(out.data(), 8, SurfaceFormat::UNKNOWN, nullptr, SurfaceFormat::DXT1, block.data(), 8,
                    SurfaceFormat::UNKNOWN, nullptr, 4, 4);
    EXPECT_EQ(out, Bytes(8, 0xCD));
    EXPECT_EQ(decode(SurfaceFormat::DXT1, block, 8, 4, 0), Pixels());
}

namespace {

// PVRTC data: blocks in Morton order, y in the lower bit.
Bytes pvrtcSurface(int blocksX, int blocksY, uint32_t modulation, uint32_t colour) {
    Bytes b;
    for (int i = 0; i < blocksX * blocksY; ++i) {
        append32(b, modulation);
        append32(b, colour);
    }
    return b;
}

// Colour words: A in the low half, B in the high half; bit 15 of each half
// marks an opaque colour.
const uint32_t OPAQUE_RED = 0xFC00FC00;
const uint32_t BLACK_TO_WHITE = 0xFFFF8000;

} // namespace

struct PvrtcRow {
    SurfaceFormat::SurfaceFormatType format;
    int width, height, blocksX, blocksY;
};

class PvrtcSolid : public testing::TestWithParam<PvrtcRow> {};

TEST_P(PvrtcSolid, everyPixelHasTheBlockColour) {
    const PvrtcRow& r = GetParam();
    Bytes data = pvrtcSurface(r.blocksX, r.blocksY, 0x12345678, OPAQUE_RED);
    ASSERT_EQ(int(data.size()), SurfaceFormat(r.format).getMemoryUsage(r.width, r.height));
    EXPECT_EQ(decode(r.format, data, 0, r.width, r.height), Pixels(size_t(r.width * r.height), 0xFFFF0000));
}

INSTANTIATE_TEST_SUITE_P(BlockDecoding, PvrtcSolid,
                         testing::Values(PvrtcRow{SurfaceFormat::RGB_PVRTC_GL_4BPP, 8, 8, 2, 2},
                                         PvrtcRow{SurfaceFormat::RGBA_PVRTC_GL_4BPP, 16, 8, 4, 2},
                                         PvrtcRow{SurfaceFormat::RGBA_PVRTC_GL_4BPP, 1, 1, 2, 2},
                                         PvrtcRow{SurfaceFormat::RGB_PVRTC_GL_2BPP, 16, 8, 2, 2},
                                         PvrtcRow{SurfaceFormat::RGBA_PVRTC_GL_2BPP, 16, 32, 2, 8}),
                         [](const testing::TestParamInfo<PvrtcRow>& i) {
                             return std::string(SurfaceFormat(i.param.format).toString()) + "_" +
                                    std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

TEST(BlockDecoding, pvrtc4bppModulatesBetweenTwoColours) {
    // Every row uses codes 0, 1, 2, 3: weights 0, 3/8, 5/8, 1 of B.
    Pixels p = decode(SurfaceFormat::RGB_PVRTC_GL_4BPP, pvrtcSurface(2, 2, 0xE4E4E4E4, BLACK_TO_WHITE), 0, 8, 8);
    EXPECT_EQ(Pixels(p.begin(), p.begin() + 4), (Pixels{0xFF000000, 0xFF5F5F5F, 0xFF9F9F9F, 0xFFFFFFFF}));
    EXPECT_EQ(Pixels(p.begin() + 60, p.end()), Pixels(p.begin(), p.begin() + 4));

    // Punch-through mode (colour bit 0): weights 0, 1/2, 1/2 transparent, 1.
    Pixels punch =
        decode(SurfaceFormat::RGBA_PVRTC_GL_4BPP, pvrtcSurface(2, 2, 0xE4E4E4E4, BLACK_TO_WHITE | 1), 0, 8, 8);
    EXPECT_EQ(Pixels(punch.begin(), punch.begin() + 4), (Pixels{0xFF000000, 0xFF7F7F7F, 0x007F7F7F, 0xFFFFFFFF}));
}

TEST(BlockDecoding, pvrtcTranslucentColours) {
    // A: alpha 3 bits (4 -> 8 of 15), red 4 bits 15; B: alpha 7 (14 of 15), blue 15.
    const uint32_t colour = uint32_t(0x700F) << 16 | 0x4F00;
    Pixels a = decode(SurfaceFormat::RGBA_PVRTC_GL_4BPP, pvrtcSurface(2, 2, 0, colour), 0, 8, 8);
    EXPECT_EQ(a[0], 0x88FF0000u);
    Pixels b = decode(SurfaceFormat::RGBA_PVRTC_GL_4BPP, pvrtcSurface(2, 2, 0xFFFFFFFF, colour), 0, 8, 8);
    EXPECT_EQ(b[0], 0xEE0000FFu);
}

TEST(BlockDecoding, pvrtc2bppDirectAndInterpolatedModulation) {
    // Direct mode: one bit per pixel, rows of 8 bits: alternate black and white.
    Pixels direct = decode(SurfaceFormat::RGB_PVRTC_GL_2BPP, pvrtcSurface(2, 2, 0x55555555, BLACK_TO_WHITE), 0, 16, 8);
    EXPECT_EQ(Pixels(direct.begin(), direct.begin() + 3), (Pixels{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}));

    // Interpolated mode: stored (checkerboard) pixels all code 3 except pixel
    // (0,0) whose code is 0; the pixels between take the mean of their four
    // neighbours.
    Pixels mean =
        decode(SurfaceFormat::RGB_PVRTC_GL_2BPP, pvrtcSurface(2, 2, 0xFFFFFFFC, BLACK_TO_WHITE | 1), 0, 16, 8);
    EXPECT_EQ(mean[0], 0xFF000000u);
    EXPECT_EQ(mean[2], 0xFFFFFFFFu);
    // (1,0): neighbours (0,0)=0, (2,0)=8, (1,-1)=8, (1,1)=8 -> (24 + 2) / 4 = 6.
    EXPECT_EQ(mean[1], 0xFFBFBFBFu);
    EXPECT_EQ(mean[3], 0xFFFFFFFFu);

    // With the stored codes above and below (1,0) cleared, the two one-axis
    // modes (bit 0 set; bit 20 chooses vertical) tell their axes apart. Code 0
    // then reads as 3 from its high bit.
    const uint32_t clearedAboveBelow = 0xFCFFFCFF;
    Pixels horizontal = decode(SurfaceFormat::RGB_PVRTC_GL_2BPP,
                               pvrtcSurface(2, 2, clearedAboveBelow & ~(1u << 20), BLACK_TO_WHITE | 1), 0, 16, 8);
    EXPECT_EQ(horizontal[0], 0xFFFFFFFFu);
    EXPECT_EQ(horizontal[1], 0xFFFFFFFFu);
    Pixels vertical =
        decode(SurfaceFormat::RGB_PVRTC_GL_2BPP, pvrtcSurface(2, 2, clearedAboveBelow, BLACK_TO_WHITE | 1), 0, 16, 8);
    EXPECT_EQ(vertical[1], 0xFF000000u);
}

TEST(BlockDecoding, pvrtcBlocksLieInMortonOrder) {
    // 16 x 8 at 4 bpp: 4 x 2 blocks; block i in file order is solid colour i.
    const int blockX[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    const int blockY[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    Bytes data;
    for (uint32_t i = 0; i < 8; ++i) {
        append32(data, 0);
        uint32_t opaque = 0x8000 | (i + 1) << 10; // red 5 bits
        append32(data, opaque << 16 | opaque);
    }
    Pixels p = decode(SurfaceFormat::RGB_PVRTC_GL_4BPP, data, 0, 16, 8);
    for (int i = 0; i < 8; ++i) {
        // At a block's centre the upscaled colour is the block's own.
        uint32_t red5 = uint32_t(i + 1);
        uint32_t red8 = (red5 << 3) | (red5 >> 2);
        EXPECT_EQ(p[size_t((blockY[i] * 4 + 2) * 16 + blockX[i] * 4 + 2)], 0xFF000000 | red8 << 16) << "block " << i;
    }
}

TEST(BlockDecoding, pvrtcOtherThanPowerOfTwoLeavesTheDestination) {
    Bytes data(12 * 8 / 2, 0xFF);
    EXPECT_EQ(decode(SurfaceFormat::RGB_PVRTC_GL_4BPP, data, 0, 12, 8), Pixels(12 * 8, 0xCDCDCDCD));
}
