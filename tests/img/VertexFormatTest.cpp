/*
 * Checks the vertex layout description and the element readers and writers. It covers which data
 * types a layout holds, its vertex size with and without alignment, and equality. It also covers
 * how setData, getData and copyData convert between floats and the stored integer, half and packed
 * encodings. storeWords prefills four 16-bit words with 0xCDCD, so words beyond a format's
 * components keep that value.
 */
#include <gr/VertexFormat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using gr::VertexFormat;

namespace {

std::vector<uint16_t> storeWords(VertexFormat::DataFormat format, const math::float4& v) {
    std::vector<uint16_t> words(4, 0xCDCD);
    VertexFormat::setData(format, words.data(), v);
    return words;
}

// Compares each component exactly rather than within a tolerance, since every expected value here
// is exactly representable.
void expectFloat4(const math::float4& v, float x, float y, float z, float w) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

} // namespace

TEST(VertexFormat, newFormatIsEmpty) {
    VertexFormat f;
    for (int t = 0; t < VertexFormat::DATATYPE_COUNT; ++t)
        EXPECT_EQ(f.getDataFormat(VertexFormat::DataType(t)), VertexFormat::NONE);
    EXPECT_EQ(f.alignEach(), 1);
    EXPECT_EQ(f.vertexSize(), 0);
}

TEST(VertexFormat, vertexSizesWithAlignment) {
    VertexFormat batch;
    batch.addPosition(VertexFormat::FLOAT3);
    batch.addTextureCoordinate(VertexFormat::FLOAT2);
    batch.addDiffuse(VertexFormat::BYTE4);
    // 12 + 8 + 4 bytes already sit on 4-byte boundaries, so alignment leaves 24.
    EXPECT_EQ(batch.vertexSize(), 24);
    batch.setAlignEach(4);
    EXPECT_EQ(batch.vertexSize(), 24);

    VertexFormat particles;
    particles.addPosition(VertexFormat::SHORT3);
    particles.addTextureCoordinate(VertexFormat::SHORT2);
    // SHORT3 takes 6 bytes and SHORT2 4, so 10 unaligned; aligning to 4 rounds this to 12.
    EXPECT_EQ(particles.vertexSize(), 10);
    particles.setAlignEach(4);
    EXPECT_EQ(particles.vertexSize(), 12);
    EXPECT_EQ(particles.alignEach(), 4);
}

TEST(VertexFormat, textureCoordinatesFillFourSetsThenStop) {
    VertexFormat f;
    f.addPosition(VertexFormat::FLOAT4);
    const VertexFormat::DataFormat sets[4] = {VertexFormat::FLOAT2, VertexFormat::SHORT2, VertexFormat::HALF2,
                                              VertexFormat::FLOAT1};
    for (VertexFormat::DataFormat s : sets)
        f.addTextureCoordinate(s);
    VertexFormat four = f;
    // A fifth set is ignored: the layout still equals the copy taken after four.
    f.addTextureCoordinate(VertexFormat::BYTE2);
    EXPECT_TRUE(f == four);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.getDataFormat(VertexFormat::DataType(VertexFormat::TEXCOORD0 + i)), sets[i]);
    // The neighbour sharing the position's byte is untouched.
    EXPECT_EQ(f.getDataFormat(VertexFormat::TRANSFORMED_POSITION), VertexFormat::NONE);
    EXPECT_EQ(f.getDataFormat(VertexFormat::POSITION), VertexFormat::FLOAT4);
}

TEST(VertexFormat, equalityIgnoresAlignments) {
    VertexFormat a, b;
    a.addDiffuse(VertexFormat::BYTE4);
    b.addDiffuse(VertexFormat::BYTE4);
    b.setAlignEach(4);
    // alignEach differs but the data formats match, so the layouts compare equal.
    EXPECT_TRUE(a == b);
    b.addTransformedPosition(VertexFormat::FLOAT4);
    EXPECT_FALSE(a == b);
}

TEST(VertexFormat, integerReadsAreSignedAndWritesSaturate) {
    uint8_t bytes[4];
    // 200 and 255 fit a byte unchanged but read back as signed, -56 and -1.
    VertexFormat::setData(VertexFormat::BYTE4, bytes, math::float4(200, 0, 0, 255));
    math::float4 v(9, 9, 9, 9);
    VertexFormat::getData(VertexFormat::BYTE4, bytes, &v);
    expectFloat4(v, -56, 0, 0, -1);

    // -3 stores 0 and 70000 stores 4464, which is 70000 - 65536; SHORT2 writes only the first two
    // words.
    EXPECT_EQ(storeWords(VertexFormat::SHORT2, math::float4(-3.0f, 70000.0f, 0, 0)),
              (std::vector<uint16_t>{0, 4464, 0xCDCD, 0xCDCD}));
    EXPECT_EQ(storeWords(VertexFormat::SHORT1, math::float4(1e20f, 0, 0, 0))[0], 0xFFFF);
}

TEST(VertexFormat, missingComponentsReadAsZero) {
    const float stored[2] = {1.5f, -2.5f};
    math::float4 v(9, 9, 9, 9);
    VertexFormat::getData(VertexFormat::FLOAT2, stored, &v);
    expectFloat4(v, 1.5f, -2.5f, 0, 0);
    // NONE leaves every component as it was.
    VertexFormat::getData(VertexFormat::NONE, stored, &v);
    expectFloat4(v, 1.5f, -2.5f, 0, 0);
}

TEST(VertexFormat, packed5551) {
    const uint16_t word = 0x8000;
    math::float4 v;
    // Bit 15 is alpha: 0x8000 reads as w = 1 with the other fields 0.
    VertexFormat::getData(VertexFormat::PACKED_5551, &word, &v);
    expectFloat4(v, 0, 0, 0, 1);
    // 0x0821 holds x in bits 0 to 4, y in 5 to 9 and z in 10 to 14; 33 keeps only its low five
    // bits, 1, and alpha 0.5 leaves bit 15 clear.
    EXPECT_EQ(storeWords(VertexFormat::PACKED_5551, math::float4(33, 1, 2, 0.5f))[0], 0x0821);
    EXPECT_EQ(storeWords(VertexFormat::PACKED_5551, math::float4(31, 31, 31, 1))[0], 0xFFFF);
}

TEST(VertexFormat, halvesRoundTiesAwayFromZero) {
    uint32_t bits = 0x3F801000; // 1 + 2^-11
    float tie;
    std::memcpy(&tie, &bits, 4);
    // The value lies exactly halfway between halves 0x3C00 and 0x3C01 and rounds to 0x3C01; 1e-10
    // is below half the smallest subnormal and becomes 0.
    EXPECT_EQ(storeWords(VertexFormat::HALF2, math::float4(tie, 1e-10f, 0, 0)),
              (std::vector<uint16_t>{0x3C01, 0x0000, 0xCDCD, 0xCDCD}));
    // A tiny negative value also gives 0x0000, without the sign bit, and 70000 exceeds the largest
    // half, 65504, so it becomes infinity 0x7C00.
    EXPECT_EQ(storeWords(VertexFormat::HALF2, math::float4(-1e-10f, 70000.0f, 0, 0)),
              (std::vector<uint16_t>{0x0000, 0x7C00, 0xCDCD, 0xCDCD}));
    // Smallest subnormal, a negative normal, and infinity.
    EXPECT_EQ(storeWords(VertexFormat::HALF4, math::float4(5.9604645e-8f, -2.0f, 65504.0f, 1e30f)),
              (std::vector<uint16_t>{0x0001, 0xC000, 0x7BFF, 0x7C00}));
}

TEST(VertexFormat, halvesWidenExactly) {
    // 0x0001 is the smallest subnormal, 2^-24, 0x8000 is negative zero and 0xFC00 negative
    // infinity; HALF3 leaves w at 0.
    const uint16_t halves[3] = {0x0001, 0x8000, 0xFC00};
    math::float4 v;
    VertexFormat::getData(VertexFormat::HALF3, halves, &v);
    EXPECT_EQ(v.x, 5.9604645e-8f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_TRUE(std::signbit(v.y));
    EXPECT_EQ(v.z, -INFINITY);
    EXPECT_EQ(v.w, 0.0f);
}

TEST(VertexFormat, copyDataConvertsOrCopies) {
    const float src[4] = {1.0f, 2.0f, -1.0f, 300.0f};
    int16_t shorts[4];
    // Arguments run destination, its pitch in bytes and its format, then the same for the source,
    // then the element count; -1.0 stores 0 in the short output.
    VertexFormat::copyData(shorts, 4, VertexFormat::SHORT2, src, 8, VertexFormat::FLOAT2, 2);
    EXPECT_EQ(shorts[0], 1);
    EXPECT_EQ(shorts[1], 2);
    EXPECT_EQ(shorts[2], 0);
    EXPECT_EQ(shorts[3], 300);

    // Same format at wider destination pitch: element by element.
    float spaced[6] = {9, 9, 9, 9, 9, 9};
    // The 4-byte gap after each destination pair keeps its 9s.
    VertexFormat::copyData(spaced, 12, VertexFormat::FLOAT2, src, 8, VertexFormat::FLOAT2, 2);
    EXPECT_EQ(std::vector<float>(spaced, spaced + 6), (std::vector<float>{1, 2, 9, -1, 300, 9}));

    float packed[4] = {};
    VertexFormat::copyData(packed, 8, VertexFormat::FLOAT2, src, 8, VertexFormat::FLOAT2, 2);
    EXPECT_EQ(std::memcmp(packed, src, sizeof(src)), 0);
    // A count of 0 writes nothing, so packed still matches src.
    VertexFormat::copyData(packed, 8, VertexFormat::FLOAT2, shorts, 4, VertexFormat::SHORT2, 0);
    EXPECT_EQ(std::memcmp(packed, src, sizeof(src)), 0);
}
