/*
 * Checks Huffman16's decoding of blocks built here by hand: a code table, then a 32-bit bit count,
 * then the packed bits. readTree returns the size of the table header, and decompress fills an
 * array of 16-bit symbols. On a block cut short, an output array too small, or a malformed table,
 * decompress throws lang::Exception with a message. The helpers run the decoder on heap copies of
 * exactly the given sizes and return every output slot, so slots left unwritten show as NONE.
 */
#include <lang/Exception.h>
#include <lang/Huffman16.h>

#include <gtest/gtest.h>
#include <support/HuffmanEncoder.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using lang::Huffman16;

namespace {

typedef std::vector<unsigned char> Bytes;

// Appends v as four bytes, least significant first.
void putI32(Bytes& b, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Two levels: 5 at level 1; 9 and 3 at level 2; five bits 0 10 11 giving 5, 3, 9.
const Bytes FIXTURE = {0x02, 0x01, 0x01, 0x00, 0x02, 0x02, 0x00, 0x05, 0x00,
                       0x09, 0x00, 0x03, 0x00, 0x05, 0x00, 0x00, 0x00, 0x1A};
// The table part of FIXTURE; fixtureWithBits keeps these bytes and replaces everything after them.
const int FIXTURE_HEADER = 13;

Bytes fixtureWithBits(int32_t bitCount, const Bytes& bits) {
    // The table, then the bit count, then the given bit bytes.
    Bytes block(FIXTURE.begin(), FIXTURE.begin() + FIXTURE_HEADER);
    putI32(block, bitCount);
    block.insert(block.end(), bits.begin(), bits.end());
    return block;
}

// Decodes from and into heap blocks of exactly the given sizes, so the address
// sanitizer sees any access outside them. Slots left unwritten hold 0xFFFF.
std::vector<unsigned short> decode(Huffman16& decoder, const Bytes& block, int outSize) {
    std::unique_ptr<unsigned char[]> in(new unsigned char[block.size()]);
    std::copy(block.begin(), block.end(), in.get());
    std::unique_ptr<unsigned short[]> out(new unsigned short[outSize]);
    std::fill(out.get(), out.get() + outSize, 0xFFFF);
    decoder.decompress(in.get(), static_cast<int>(block.size()), out.get(), outSize);
    return std::vector<unsigned short>(out.get(), out.get() + outSize);
}

std::vector<unsigned short> decode(const Bytes& block, int outSize) {
    // A fresh decoder for each call, so no table from an earlier block can remain.
    Huffman16 decoder;
    return decode(decoder, block, outSize);
}

const unsigned short NONE = 0xFFFF;

} // namespace

TEST(Huffman16, WorkedFixture) {
    Huffman16 decoder;
    // readTree stops at the end of the table and returns 13.
    EXPECT_EQ(decoder.readTree(FIXTURE.data(), static_cast<int>(FIXTURE.size())), FIXTURE_HEADER);
    EXPECT_EQ(decode(FIXTURE, 3), (std::vector<unsigned short>{5, 3, 9}));

    Bytes swapped = FIXTURE;
    // Swapping bytes 1 to 3 with bytes 4 to 6 must leave the decoded symbols unchanged.
    std::swap_ranges(swapped.begin() + 1, swapped.begin() + 4, swapped.begin() + 4);
    EXPECT_EQ(decode(swapped, 3), (std::vector<unsigned short>{5, 3, 9}));
}

struct BitsRow {
    const char* name;
    int32_t bitCount;
    Bytes bits;
    std::vector<unsigned short> expected;
};

void PrintTo(const BitsRow& row, std::ostream* os) { *os << row.name; }

class Huffman16Bits : public testing::TestWithParam<BitsRow> {};

TEST_P(Huffman16Bits, DecodesFixtureTable) {
    const BitsRow& row = GetParam();
    std::vector<unsigned short> expected = row.expected;
    // Rows list only the symbols they expect; the rest of the six slots must stay NONE, so the
    // decoder may write no more than the bit count allows.
    expected.resize(6, NONE);
    EXPECT_EQ(decode(fixtureWithBits(row.bitCount, row.bits), 6), expected);
}

// With a count of 4, the last bit starts a code that never ends, so only 5 and 3 are written; zero
// and negative counts write nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, Huffman16Bits,
    testing::Values(
        // Reading order 0 | 1 0 | 1 1 | 1 1 | 1 0: 3 has the smaller level-2 code though 9 stands first.
        BitsRow{"CodesFollowSymbolValues", 9, {0xFA, 0x00}, {5, 3, 9, 9, 3}},
        BitsRow{"EndsInsideACode", 4, {0x1A}, {5, 3}}, BitsRow{"ZeroBits", 0, {}, {}},
        BitsRow{"NegativeBits", -7, {}, {}}),
    [](const testing::TestParamInfo<BitsRow>& row) { return std::string(row.param.name); });

// Each zero bit decodes to the lone symbol, filling all three slots with 7.
TEST(Huffman16, LoneLevelZeroSymbolTakesEveryZeroBit) {
    const Bytes block = {0x01, 0x00, 0x01, 0x00, 0x07, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(decode(block, 3), (std::vector<unsigned short>{7, 7, 7}));
}

TEST(Huffman16, LevelNamedTwiceUsesItsLastCount) {
    // Level 1 named with 5 then 2 symbols: two are read, 4 gets code 0 and 8 code 1.
    const Bytes block = {0x02, 0x01, 0x05, 0x00, 0x01, 0x02, 0x00, 0x08,
                         0x00, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05};
    Huffman16 decoder;
    EXPECT_EQ(decoder.readTree(block.data(), static_cast<int>(block.size())), 11);
    EXPECT_EQ(decode(block, 3), (std::vector<unsigned short>{8, 4, 8}));
}

TEST(Huffman16, EmptyTableHeaderIsOneByte) {
    const Bytes block = {0x00, 0x00, 0x00, 0x00, 0x00};
    Huffman16 decoder;
    // A table with no levels is one byte long; with no bits nothing is written, and the one slot
    // stays NONE.
    EXPECT_EQ(decoder.readTree(block.data(), static_cast<int>(block.size())), 1);
    EXPECT_EQ(decode(decoder, block, 1), (std::vector<unsigned short>{NONE}));
}

TEST(Huffman16, RoundTripOfSkewedSymbols) {
    const std::vector<uint16_t> input = testsupport::skewedSymbols(512 * 1024, 2024);
    const Bytes block = testsupport::encodeHuffman16(input);

    Huffman16 decoder;
    // Decoding into exactly input.size() slots must reproduce the input.
    std::vector<unsigned short> out = decode(decoder, block, static_cast<int>(input.size()));
    EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
    // The pool and lists are reused for the next, smaller block.
    EXPECT_EQ(decode(decoder, FIXTURE, 3), (std::vector<unsigned short>{5, 3, 9}));
    // The same decoder must give identical output on the large block after decoding a small one,
    // so any state kept between calls must be reset for each block.
    EXPECT_EQ(decode(decoder, block, static_cast<int>(input.size())), out);
}

struct HostileRow {
    const char* name;
    Bytes block;
    int outSize;
    const char* message;
};

void PrintTo(const HostileRow& row, std::ostream* os) { *os << row.name; }

class Huffman16Hostile : public testing::TestWithParam<HostileRow> {};

TEST_P(Huffman16Hostile, ThrowsWithClearMessage) {
    const HostileRow& row = GetParam();
    try {
        // A row passes only if decode throws an Exception whose message contains the row's
        // fragment.
        decode(row.block, row.outSize);
        FAIL() << "no exception";
    } catch (const lang::Exception& e) {
        // find matches the fragment anywhere in the formatted message, so rows give only the
        // telling part, and a failure prints the whole message.
        EXPECT_NE(std::string(e.getMessage().format().c_str()).find(row.message), std::string::npos)
            << e.getMessage().format().c_str();
    }
}

// Truncation messages give the bytes present and the bytes the next read needs: the cut fixtures
// stop at 10 and 15 bytes, short of the 13-byte table and the 17 bytes that end the count. 100
// bits need 13 bytes after those 17, hence 30. The fixture decodes three symbols, so output arrays
// of 2 or 0 slots must throw.
INSTANTIATE_TEST_SUITE_P(
    Rows, Huffman16Hostile,
    testing::Values(
        HostileRow{"Empty", {}, 4, "truncated: 0 bytes where 1 are needed"},
        HostileRow{"LevelEntriesCut", {0x02, 0x01, 0x01, 0x00, 0x02}, 4, "truncated: 5 bytes where 7"},
        HostileRow{"SymbolsCut", Bytes(FIXTURE.begin(), FIXTURE.begin() + 10), 4, "truncated: 10 bytes where 13"},
        HostileRow{"BitCountCut", Bytes(FIXTURE.begin(), FIXTURE.begin() + 15), 4, "truncated: 15 bytes where 17"},
        HostileRow{"BitsCut", fixtureWithBits(100, {0x1A}), 40, "truncated: 18 bytes where 30"},
        HostileRow{"HugeBitCount", fixtureWithBits(0x7FFFFFFF, {0x1A}), 40, "truncated"},
        HostileRow{"OutputTooSmall", FIXTURE, 2, "more than 2 symbols"},
        HostileRow{"NoOutput", FIXTURE, 0, "more than 0 symbols"},
        HostileRow{"EmptyTableWithBits", {0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, 4, "bit 0 leads to a missing"},
        HostileRow{"LevelZeroMeetsOne",
                   {0x01, 0x00, 0x01, 0x00, 0x07, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02},
                   4,
                   "bit 1 leads to a missing"},
        HostileRow{"IncompleteShortCodes",
                   {0x01, 0x02, 0x02, 0x00, 0x07, 0x00, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01},
                   4,
                   "bit 0 leads to a missing"},
        HostileRow{"IncompleteLongCodes",
                   {0x01, 0x14, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00},
                   4,
                   "more than 4 tree nodes"},
        // Codes of 33 bits would be shifted by 32 in 32-bit integers.
        HostileRow{"Level33", {0x01, 0x21, 0x01, 0x00, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, 4, "level 33"},
        HostileRow{"Level40", {0x01, 0x28, 0x01, 0x00, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, 4, "level 40"},
        HostileRow{"TooManySymbols", {0x02, 0x10, 0xFF, 0xFF, 0x11, 0xFF, 0xFF}, 4, "131070 symbols"}),
    [](const testing::TestParamInfo<HostileRow>& row) { return std::string(row.param.name); });
