/*
 * Checks the pixel-format table and the pixel conversion routine: fixed facts about types, bit
 * sizes and names, the bytes a surface of a given size needs, single-pixel conversions between
 * packed, luminance, float and paletted formats, and the upload format chosen for the GL ES back
 * end. Most conversion checks go through convert, which fills the destination with the sentinel
 * 0xCD first. Any byte still 0xCD afterwards therefore shows that copyPixels did not write it. The
 * final test checks each pair's direct conversion against the same samples read through an
 * identity P8 palette.
 */
#include <gr/SurfaceFormat.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using gr::SurfaceFormat;
using Bytes = std::vector<uint8_t>;

namespace {

// Converts count pixels from src to dst with no palette on either side, into dstSize bytes
// prefilled with 0xCD; callers make dstSize larger than the pixels written when they want to catch
// overruns.
Bytes convert(SurfaceFormat dst, SurfaceFormat src, const Bytes& pixels, int count, size_t dstSize) {
    Bytes out(dstSize, 0xCD);
    dst.copyPixels(out.data(), SurfaceFormat::UNKNOWN, nullptr, src, pixels.data(), SurfaceFormat::UNKNOWN, nullptr,
                   count);
    return out;
}

// Lays a packed value out in little-endian byte order, so a literal such as 0xFF848284 reads in
// the format's own bit layout.
Bytes le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

} // namespace

TEST(SurfaceFormat, tableFacts) {
    EXPECT_EQ(SurfaceFormat().type(), SurfaceFormat::UNKNOWN);
    // The test pins D24S8 to 43, so inserting or reordering enumerators before it breaks this
    // check.
    EXPECT_EQ(SurfaceFormat::D24S8, 43);
    EXPECT_EQ(SurfaceFormat(SurfaceFormat::R6G6B6).bitsPerPixel(), 32);
    // Block-compressed formats report 0 bits per pixel; their byte sizes come from getMemoryUsage,
    // as the size rows below show.
    EXPECT_EQ(SurfaceFormat(SurfaceFormat::DXT5).bitsPerPixel(), 0);
    EXPECT_EQ(SurfaceFormat(SurfaceFormat::A32B32G32R32F).bitsPerPixel(), 128);
    EXPECT_STREQ(SurfaceFormat(SurfaceFormat::RGBA_PVRTC_GL_4BPP).toString(), "RGBA_PVRTC_GL_4BPP");
    EXPECT_STREQ(SurfaceFormat(SurfaceFormat::D24S8).toString(), "D24S8");
    EXPECT_TRUE(SurfaceFormat(SurfaceFormat::A8).hasAlpha());
    EXPECT_TRUE(SurfaceFormat(SurfaceFormat::DXT1).hasAlpha());
    EXPECT_TRUE(SurfaceFormat(SurfaceFormat::RGBA_PVRTC_GL_2BPP).hasAlpha());
    EXPECT_FALSE(SurfaceFormat(SurfaceFormat::RGB_PVRTC_GL_2BPP).hasAlpha());
    EXPECT_FALSE(SurfaceFormat(SurfaceFormat::X8R8G8B8).hasAlpha());
    EXPECT_FALSE(SurfaceFormat(SurfaceFormat::A16B16G16R16F).hasAlpha());
}

// One size case: a format, a width and height in pixels, and the byte count getMemoryUsage must
// return.
struct MemoryRow {
    SurfaceFormat::SurfaceFormatType type;
    int width, height;
    int64_t bytes;
};

class SurfaceMemory : public testing::TestWithParam<MemoryRow> {};

// P4 rounds each row up to whole bytes: 3 pixels take 2 bytes, so 3 x 3 takes 6 rather than the 5
// that rounding all 9 pixels at once would give.
TEST_P(SurfaceMemory, bytes) {
    const MemoryRow& r = GetParam();
    // In the last rows, INT_MAX squared at 16 bytes a pixel exceeds int64_t and must come back as
    // INT64_MAX, while at 4 bits a pixel the size still fits as INT_MAX * INT_MAX / 2.
    EXPECT_EQ(SurfaceFormat(r.type).getMemoryUsage(r.width, r.height), r.bytes);
}

// DXT1 at 5 x 4 rounds up to 2 x 1 blocks of 8 bytes, 16 in all, and DXT5 spends one 16-byte block
// on 4 x 4. PVRTC still costs 32 bytes at 1 x 1 and 2 x 1, while 256 x 128 at 4 bits is 256 * 128
// / 2 = 16384. ETC1 at 2 x 8 is 1 x 2 blocks of 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    SurfaceFormat, SurfaceMemory,
    testing::Values(MemoryRow{SurfaceFormat::DXT1, 5, 4, 16}, MemoryRow{SurfaceFormat::DXT5, 4, 4, 16},
                    MemoryRow{SurfaceFormat::RGB_PVRTC_GL_2BPP, 1, 1, 32},
                    MemoryRow{SurfaceFormat::RGBA_PVRTC_GL_4BPP, 2, 1, 32},
                    MemoryRow{SurfaceFormat::RGBA_PVRTC_GL_4BPP, 256, 128, 16384},
                    MemoryRow{SurfaceFormat::ETC1_RGB_4BPP, 2, 8, 16},
                    // Whole blocks even when the side is no multiple of 4.
                    MemoryRow{SurfaceFormat::ETC1_RGB_4BPP, 5, 5, 32},
                    // An odd P4 pixel takes a whole byte.
                    MemoryRow{SurfaceFormat::P4, 3, 1, 2}, MemoryRow{SurfaceFormat::P4, 3, 3, 6},
                    MemoryRow{SurfaceFormat::R8G8B8, 3, 2, 18}, MemoryRow{SurfaceFormat::A32B32G32R32F, 2, 1, 32},
                    // 2^31 bits: past int arithmetic.
                    MemoryRow{SurfaceFormat::A8B8G8R8, 8192, 8192, 268435456},
                    // Past 64 bits too: the size saturates.
                    MemoryRow{SurfaceFormat::A32B32G32R32F, INT_MAX, INT_MAX, INT64_MAX},
                    MemoryRow{SurfaceFormat::RGBA_PVRTC_GL_4BPP, INT_MAX, INT_MAX, int64_t(INT_MAX) * INT_MAX / 2}),
    [](const testing::TestParamInfo<MemoryRow>& i) {
        // Names each case after its format and size, such as DXT1_5x4; the two RGBA_PVRTC_GL_4BPP
        // rows stay distinct only through their sizes, and gtest rejects duplicate names.
        return std::string(SurfaceFormat(i.param.type).toString()) + "_" + std::to_string(i.param.width) + "x" +
               std::to_string(i.param.height);
    });

struct ConvertRow {
    SurfaceFormat::SurfaceFormatType src;
    // Raw bytes in memory order: R8G8B8 bytes run blue, green, red and A8B8G8R8 bytes red, green,
    // blue, alpha, which is why {0x10, 0x20, 0x30} becomes {0x30, 0x20, 0x10, 0xFF}.
    Bytes srcBytes;
    SurfaceFormat::SurfaceFormatType dst;
    Bytes expected;
};

class RunConversion : public testing::TestWithParam<ConvertRow> {};

// In the float rows the A16B16G16R16F halves are 1.0, 0.5, -2.0 and 2.0 for red, green, blue and
// alpha. 0.5 scales to 127.5 and truncates to 0x7F, -2.0 clamps to 0 and 2.0 to 0xFF. R16F has no
// green or blue, and those come out 0 beside an alpha of 0xFF.
TEST_P(RunConversion, onePixel) {
    const ConvertRow& r = GetParam();
    // Allocates one byte beyond the expected pixel, so that trailing sentinel reveals a write past
    // the destination pixel.
    Bytes out = convert(r.dst, r.src, r.srcBytes, 1, r.expected.size() + 1);
    EXPECT_EQ(Bytes(out.begin(), out.end() - 1), r.expected);
    EXPECT_EQ(out.back(), 0xCD) << "wrote past the pixel";
}

// R5G6B5 0x8410 holds red 10000, green 100000 and blue 10000, which widen by repeating their top
// bits to 0x84, 0x82 and 0x84. R5G5B5 0x4210 gives R5G6B5 green 100001, hence 0x8430. A8R8G8B8
// 0x80FF8040 keeps top bits 11111, 100000 and 01000, giving 0xFC08 without alpha. A1R5G5B5 0x83E0
// has alpha 1 and green 11111, so R5G5B5A1 is 0x07C1.
INSTANTIATE_TEST_SUITE_P(
    SurfaceFormat, RunConversion,
    testing::Values(
        // Narrow channels widen by repeating their bits downwards: full stays full.
        ConvertRow{SurfaceFormat::R5G6B5, le16(0xFFFF), SurfaceFormat::A8R8G8B8, le32(0xFFFFFFFF)},
        ConvertRow{SurfaceFormat::R5G6B5, le16(0x8410), SurfaceFormat::A8R8G8B8, le32(0xFF848284)},
        ConvertRow{SurfaceFormat::A4R4G4B4, le16(0x8F51), SurfaceFormat::A8R8G8B8, le32(0x88FF5511)},
        ConvertRow{SurfaceFormat::A1R5G5B5, le16(0x8000), SurfaceFormat::A8R8G8B8, le32(0xFF000000)},
        ConvertRow{SurfaceFormat::R3G3B2, {0xE3}, SurfaceFormat::A8R8G8B8, le32(0xFFFF00FF)},
        ConvertRow{SurfaceFormat::R5G5B5, le16(0x4210), SurfaceFormat::R5G6B5, le16(0x8430)},
        ConvertRow{SurfaceFormat::R8G8B8, {0x10, 0x20, 0x30}, SurfaceFormat::A8B8G8R8, {0x30, 0x20, 0x10, 0xFF}},
        ConvertRow{SurfaceFormat::A8R8G8B8, le32(0x80FF8040), SurfaceFormat::R5G6B5, le16(0xFC08)},
        // Absent colour channels become full intensity.
        ConvertRow{SurfaceFormat::A8, {0x7F}, SurfaceFormat::R5G6B5, le16(0xFFFF)},
        ConvertRow{SurfaceFormat::A8, {0x7F}, SurfaceFormat::A8R8G8B8, le32(0x7FFFFFFF)},
        // The pairs that the readers and the GL upload need.
        ConvertRow{SurfaceFormat::R5G5B5, le16(0x7FFF), SurfaceFormat::R5G6B5, le16(0xFFFF)},
        ConvertRow{SurfaceFormat::X8R8G8B8, le32(0x00112233), SurfaceFormat::B8G8R8, {0x11, 0x22, 0x33}},
        ConvertRow{SurfaceFormat::X8R8G8B8, le32(0x00112233), SurfaceFormat::A8B8G8R8, {0x11, 0x22, 0x33, 0xFF}},
        ConvertRow{SurfaceFormat::A8R8G8B8, le32(0x40112233), SurfaceFormat::A8B8G8R8, {0x11, 0x22, 0x33, 0x40}},
        ConvertRow{SurfaceFormat::A4R4G4B4, le16(0x8F51), SurfaceFormat::R4G4B4A4, le16(0xF518)},
        ConvertRow{SurfaceFormat::A1R5G5B5, le16(0x83E0), SurfaceFormat::R5G5B5A1, le16(0x07C1)},
        ConvertRow{SurfaceFormat::R8G8B8, {0x33, 0x22, 0x11}, SurfaceFormat::X8R8G8B8, le32(0xFF112233)},
        ConvertRow{SurfaceFormat::A8, {0x7F}, SurfaceFormat::A8L8, {0xFF, 0x7F}},
        ConvertRow{SurfaceFormat::L8, {0x42}, SurfaceFormat::B8G8R8, {0x42, 0x42, 0x42}},
        ConvertRow{SurfaceFormat::A8L8, {0x42, 0x80}, SurfaceFormat::A8B8G8R8, {0x42, 0x42, 0x42, 0x80}},
        ConvertRow{SurfaceFormat::B8G8R8, {0x11, 0x22, 0x33}, SurfaceFormat::A8B8G8R8, {0x11, 0x22, 0x33, 0xFF}},
        // Float formats: halves exactly, clamped and truncated into 8 bits.
        ConvertRow{SurfaceFormat::A16B16G16R16F,
                   {0x00, 0x3C, 0x00, 0x38, 0x00, 0xC0, 0x00, 0x40},
                   SurfaceFormat::A8R8G8B8,
                   le32(0xFFFF7F00)},
        ConvertRow{SurfaceFormat::R16F, {0x00, 0x38}, SurfaceFormat::A8R8G8B8, le32(0xFF7F0000)},
        ConvertRow{SurfaceFormat::A8R8G8B8, le32(0x00FF0000), SurfaceFormat::G16R16F, {0x00, 0x3C, 0x00, 0x00}}),
    [](const testing::TestParamInfo<ConvertRow>& i) {
        // Appends the index because some source and destination pairs repeat, such as R5G6B5 to
        // A8R8G8B8, and gtest needs unique names.
        return std::string(SurfaceFormat(i.param.src).toString()) + "_to_" + SurfaceFormat(i.param.dst).toString() +
               "_" + std::to_string(i.index);
    });

// With a count of 0 every byte keeps its 0xCD fill.
TEST(SurfaceFormat, zeroCountWritesNothing) {
    Bytes out = convert(SurfaceFormat::A8R8G8B8, SurfaceFormat::R8G8B8, {1, 2, 3}, 0, 4);
    EXPECT_EQ(out, Bytes(4, 0xCD));
}

// When destination and source types match, raw bytes are copied and both palettes and their
// formats are ignored; three P4 pixels occupy two bytes, so only the third byte keeps 0xCD.
TEST(SurfaceFormat, equalTypesCopyBytesWhateverThePalettes) {
    const Bytes src = {0x12, 0x34};
    const Bytes palA(64, 0x00), palB(64, 0xFF);
    Bytes out(3, 0xCD);
    SurfaceFormat(SurfaceFormat::P4)
        .copyPixels(out.data(), SurfaceFormat::A8R8G8B8, palA.data(), SurfaceFormat::P4, src.data(),
                    SurfaceFormat::A8B8G8R8, palB.data(), 3);
    EXPECT_EQ(out, (Bytes{0x12, 0x34, 0xCD}));
}

// A conversion from or to a block-compressed format leaves the destination untouched whatever the
// count.
TEST(SurfaceFormat, compressedRunsWriteNothing) {
    const Bytes src(16, 0x55);
    EXPECT_EQ(convert(SurfaceFormat::A8R8G8B8, SurfaceFormat::DXT1, src, 2, 8), Bytes(8, 0xCD));
    EXPECT_EQ(convert(SurfaceFormat::ETC1_RGB_4BPP, SurfaceFormat::A8R8G8B8, src, 2, 8), Bytes(8, 0xCD));
}

TEST(SurfaceFormat, palettedSourcesReadTheirEntries) {
    // X8B8G8R8 entries as BMP and TGA colour maps store them.
    Bytes palette(16 * 4, 0);
    // Entry i holds red i * 16, green i, blue 0x80 and an unused fourth byte, which comes out as
    // alpha 0xFF.
    for (int i = 0; i < 16; ++i) {
        palette[i * 4 + 0] = uint8_t(i * 16);
        palette[i * 4 + 1] = uint8_t(i);
        palette[i * 4 + 2] = 0x80;
    }
    // The bytes give indices 1, 15 and 2 for the three pixels; the low nibble of the second byte
    // is not read.
    const Bytes p4 = {0x1F, 0x20};
    Bytes out(3 * 4, 0);
    SurfaceFormat(SurfaceFormat::A8B8G8R8)
        .copyPixels(out.data(), SurfaceFormat::UNKNOWN, nullptr, SurfaceFormat::P4, p4.data(), SurfaceFormat::X8B8G8R8,
                    palette.data(), 3);
    // The first pixel of a P4 byte is its high nibble.
    EXPECT_EQ(out, (Bytes{0x10, 0x01, 0x80, 0xFF, 0xF0, 0x0F, 0x80, 0xFF, 0x20, 0x02, 0x80, 0xFF}));
}

TEST(SurfaceFormat, paletteDestinationPicksNearestLowestEntry) {
    // R8G8B8 palette: entry 1 and 3 are equal to the colour, 4 and 5 equally near another.
    const Bytes palette = {0, 0, 0, 0x10, 0x20, 0x30, 9, 9, 9, 0x10, 0x20, 0x30, 0, 0, 100, 0, 0, 110};
    // Pads the palette to 256 entries of 0xFF, which lie far from both source colours.
    Bytes pal(256 * 3, 0xFF);
    std::memcpy(pal.data(), palette.data(), palette.size());
    const Bytes src = {0x10, 0x20, 0x30, 0x00, 0x00, 105};
    Bytes out(3, 0xCD);
    SurfaceFormat(SurfaceFormat::P8)
        .copyPixels(out.data(), SurfaceFormat::R8G8B8, pal.data(), SurfaceFormat::R8G8B8, src.data(),
                    SurfaceFormat::UNKNOWN, nullptr, 2);
    // The first pixel matches entries 1 and 3 exactly and gets 1; the second, blue 105, is 5 away
    // from both entry 4 and entry 5 and gets 4, so ties go to the lower index.
    EXPECT_EQ(out, (Bytes{1, 4, 0xCD}));
}

TEST(SurfaceFormat, p4DestinationFillsLowNibbleFirst) {
    const Bytes palette = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    // Entries 2 to 15 are mid grey, so black and white still match entries 0 and 1 exactly.
    Bytes pal(16 * 3, 0x80);
    std::memcpy(pal.data(), palette.data(), palette.size());
    const Bytes src = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    Bytes out = {0xAA, 0xAA};
    SurfaceFormat(SurfaceFormat::P4)
        .copyPixels(out.data(), SurfaceFormat::R8G8B8, pal.data(), SurfaceFormat::R8G8B8, src.data(),
                    SurfaceFormat::UNKNOWN, nullptr, 3);
    // White, black, white map to indices 1, 0, 1: the first byte holds 1 low and 0 high, and the
    // third pixel writes only the low nibble of the second byte, whose high nibble keeps the 0xA
    // it started with.
    EXPECT_EQ(out, (Bytes{0x01, 0xA1}));
}

TEST(SurfaceFormat, rectangleConvertsRowsAtTheirPitches) {
    // 2 x 2 R8G8B8 with a source pitch of 8 into A8B8G8R8 at a pitch of 12.
    const Bytes src = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    Bytes out(24, 0xCD);
    // This overload takes a byte pitch after each buffer and the rectangle's pixel dimensions
    // last.
    SurfaceFormat(SurfaceFormat::A8B8G8R8)
        .copyPixels(out.data(), 12, SurfaceFormat::UNKNOWN, nullptr, SurfaceFormat::R8G8B8, src.data(), 8,
                    SurfaceFormat::UNKNOWN, nullptr, 2, 2);
    // Each destination row gets 8 written bytes and 4 untouched ones, and each source row gives up
    // 6 of its 8 bytes; R8G8B8 {1, 2, 3} is blue 1, green 2, red 3 and comes out as 3, 2, 1, 0xFF.
    EXPECT_EQ(out, (Bytes{3, 2, 1, 0xFF, 6,  5,  4,  0xFF, 0xCD, 0xCD, 0xCD, 0xCD,
                          9, 8, 7, 0xFF, 12, 11, 10, 0xFF, 0xCD, 0xCD, 0xCD, 0xCD}));
}

// The format a reader stores, and the type that uploadFormat(false, false) must return for it.
struct UploadRow {
    SurfaceFormat::SurfaceFormatType stored;
    SurfaceFormat::SurfaceFormatType withoutExtensions;
};

class UploadFormat : public testing::TestWithParam<UploadRow> {};

// Every format a reader can deliver has one the GL ES back end uploads.
TEST_P(UploadFormat, readerFormats) {
    // With both flags false, paletted, float and PVRTC formats expand to A8B8G8R8, ETC1 to R5G6B5,
    // and X8R8G8B8 drops its unused byte to become B8G8R8.
    EXPECT_EQ(SurfaceFormat(GetParam().stored).uploadFormat(false, false).type(), GetParam().withoutExtensions)
        << SurfaceFormat(GetParam().stored).toString();
}

INSTANTIATE_TEST_SUITE_P(SurfaceFormat, UploadFormat,
                         testing::Values(UploadRow{SurfaceFormat::R8G8B8, SurfaceFormat::B8G8R8},
                                         UploadRow{SurfaceFormat::B8G8R8, SurfaceFormat::B8G8R8},
                                         UploadRow{SurfaceFormat::X8R8G8B8, SurfaceFormat::B8G8R8},
                                         UploadRow{SurfaceFormat::X8B8G8R8, SurfaceFormat::A8B8G8R8},
                                         UploadRow{SurfaceFormat::A8R8G8B8, SurfaceFormat::A8B8G8R8},
                                         UploadRow{SurfaceFormat::A8B8G8R8, SurfaceFormat::A8B8G8R8},
                                         UploadRow{SurfaceFormat::P4, SurfaceFormat::A8B8G8R8},
                                         UploadRow{SurfaceFormat::P8, SurfaceFormat::A8B8G8R8},
                                         UploadRow{SurfaceFormat::R5G5B5, SurfaceFormat::R5G6B5},
                                         UploadRow{SurfaceFormat::R5G6B5, SurfaceFormat::R5G6B5},
                                         UploadRow{SurfaceFormat::A1R5G5B5, SurfaceFormat::R5G5B5A1},
                                         UploadRow{SurfaceFormat::A4R4G4B4, SurfaceFormat::R4G4B4A4},
                                         UploadRow{SurfaceFormat::R4G4B4A4, SurfaceFormat::R4G4B4A4},
                                         UploadRow{SurfaceFormat::R5G5B5A1, SurfaceFormat::R5G5B5A1},
                                         UploadRow{SurfaceFormat::L8, SurfaceFormat::L8},
                                         UploadRow{SurfaceFormat::A8L8, SurfaceFormat::A8L8},
                                         UploadRow{SurfaceFormat::A8, SurfaceFormat::A8L8},
                                         UploadRow{SurfaceFormat::RGB_PVRTC_GL_2BPP, SurfaceFormat::A8B8G8R8},
                                         UploadRow{SurfaceFormat::RGBA_PVRTC_GL_4BPP, SurfaceFormat::A8B8G8R8},
                                         UploadRow{SurfaceFormat::ETC1_RGB_4BPP, SurfaceFormat::R5G6B5},
                                         UploadRow{SurfaceFormat::A32B32G32R32F, SurfaceFormat::A8B8G8R8}),
                         [](const testing::TestParamInfo<UploadRow>& i) {
                             return SurfaceFormat(i.param.stored).toString();
                         });

// The first flag keeps ETC1 and the second keeps PVRTC as stored.
TEST(SurfaceFormat, compressedFormatsStayWhenTheDriverDecodesThem) {
    EXPECT_EQ(SurfaceFormat(SurfaceFormat::ETC1_RGB_4BPP).uploadFormat(true, false).type(),
              SurfaceFormat::ETC1_RGB_4BPP);
    EXPECT_EQ(SurfaceFormat(SurfaceFormat::RGB_PVRTC_GL_4BPP).uploadFormat(false, true).type(),
              SurfaceFormat::RGB_PVRTC_GL_4BPP);
}

// Whole-byte integer formats convert through a folded fast path; a palette
// source goes through the general pixel loop. Both must give the same bytes
// for every pair of formats.
TEST(SurfaceFormat, packedConversionsMatchThePaletteRoute) {
    // Every listed format has a whole number of bytes per pixel, so bitsPerPixel / 8 gives the
    // exact stride.
    const SurfaceFormat::SurfaceFormatType formats[] = {
        SurfaceFormat::R8G8B8,   SurfaceFormat::B8G8R8,   SurfaceFormat::A8R8G8B8, SurfaceFormat::X8R8G8B8,
        SurfaceFormat::X8B8G8R8, SurfaceFormat::A8B8G8R8, SurfaceFormat::R5G6B5,   SurfaceFormat::R5G5B5,
        SurfaceFormat::R6G6B6,   SurfaceFormat::L8,       SurfaceFormat::A8L8,     SurfaceFormat::A1R5G5B5,
        SurfaceFormat::X4R4G4B4, SurfaceFormat::A4R4G4B4, SurfaceFormat::A4B4G4R4, SurfaceFormat::R4G4B4A4,
        SurfaceFormat::A1B5G5R5, SurfaceFormat::R5G5B5A1, SurfaceFormat::R3G3B2,   SurfaceFormat::R3G2B3,
        SurfaceFormat::A8,       SurfaceFormat::A8R3G3B2, SurfaceFormat::A8R3G2B3};
    // Identity indices, so pixel i on the palette route reads entry i, which is sample i.
    Bytes indices(256);
    for (int i = 0; i < 256; ++i)
        indices[size_t(i)] = uint8_t(i);
    for (SurfaceFormat::SurfaceFormatType from : formats) {
        const int fromBytes = SurfaceFormat(from).bitsPerPixel() / 8;
        // 256 pixels of the source format, which also serve as the 256-entry palette below.
        Bytes samples(size_t(256 * fromBytes));
        // A fixed linear congruential sequence takes the top byte of each state, giving the same
        // pseudo-random pixels on every run.
        uint32_t x = 0x9E3779B9;
        for (uint8_t& b : samples) {
            x = x * 1664525u + 1013904223u;
            b = uint8_t(x >> 24);
        }
        for (SurfaceFormat::SurfaceFormatType to : formats) {
            if (to == from)
                continue; // copied verbatim, unused bits included
            const SurfaceFormat dst(to);
            const size_t outSize = size_t(256 * dst.bitsPerPixel() / 8);
            Bytes direct(outSize, 0xCD), viaPalette(outSize, 0xCD);
            dst.copyPixels(direct.data(), SurfaceFormat::UNKNOWN, nullptr, from, samples.data(), SurfaceFormat::UNKNOWN,
                           nullptr, 256);
            // P8 source with from as its palette format, so every pixel is looked up, decoded and
            // re-encoded by the general loop.
            dst.copyPixels(viaPalette.data(), SurfaceFormat::UNKNOWN, nullptr, SurfaceFormat::P8, indices.data(), from,
                           samples.data(), 256);
            EXPECT_EQ(direct, viaPalette) << SurfaceFormat(from).toString() << " to " << dst.toString();
        }
    }
}
