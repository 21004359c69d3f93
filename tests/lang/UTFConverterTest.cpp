/*
 * Checks the converter's decoding and encoding of single code points against tables of bytes in
 * UTF-8, UTF-16 and UTF-32 of either byte order, and in ASCII. It then round-trips every code
 * point outside the surrogates. Decode and encode take a begin and an end pointer and report
 * through out-parameters, so each test first fills those with sentinels to see what a call writes.
 * Each row carries a name that testsupport::RowName turns into the test's label.
 */
#include <lang/UTFConverter.h>

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using lang::UTFConverter;

namespace {

using Bytes = std::vector<uint8_t>;

// One decode case: the input bytes, whether decode succeeds, the count it reports as consumed, and
// the code point expected on success.
struct DecodeRow {
    const char* name;
    UTFConverter::EncodingType enc;
    Bytes in;
    bool ok;
    // Checked even on failure. A cut or bad UTF-8 lead reports 1. Empty input and a short UTF-16
    // or UTF-32 unit report 0.
    int consumed;
    int codepoint;
};

class UTFDecode : public testing::TestWithParam<DecodeRow> {};

TEST_P(UTFDecode, GivesCodepointAndConsumedCount) {
    const DecodeRow& r = GetParam();
    UTFConverter c(r.enc);
    // -7 is neither a valid count nor a code point, so if it is still here, the call did not write
    // this value.
    int consumed = -7;
    int cp = -7;
    EXPECT_EQ(r.ok, c.decode(r.in.data(), r.in.data() + r.in.size(), &consumed, &cp));
    EXPECT_EQ(r.consumed, consumed);
    EXPECT_EQ(r.ok ? r.codepoint : -7, cp) << "a failed decode stores no code point";
}

// Worked pair: 0x1F600 - 0x10000 = 0xF600. Its top ten bits, 0x3D, give D83D and its low ten bits,
// 0x200, give DE00. The UTF-32 rows hold 0x0001F600 in each byte order. The table also pins inputs
// that must be accepted: C0 80 decodes to 0, a lone DC00 decodes as itself, and ASCII passes a
// byte above 127 through.
INSTANTIATE_TEST_SUITE_P(
    Vectors, UTFDecode,
    testing::Values(DecodeRow{"Utf8EuroSign", UTFConverter::UTF8, {0xE2, 0x82, 0xAC}, true, 3, 0x20AC},
                    DecodeRow{"Utf8Ascii", UTFConverter::UTF8, {0x41}, true, 1, 'A'},
                    DecodeRow{"Utf8CutSequence", UTFConverter::UTF8, {0xC3}, false, 1, 0},
                    DecodeRow{"Utf8LoneContinuation", UTFConverter::UTF8, {0x80}, false, 1, 0},
                    DecodeRow{"Utf8FiveByteLead", UTFConverter::UTF8, {0xF8, 0x88, 0x80, 0x80, 0x80}, false, 1, 0},
                    DecodeRow{"Utf8Empty", UTFConverter::UTF8, {}, false, 0, 0},
                    DecodeRow{"Utf8OverlongNul", UTFConverter::UTF8, {0xC0, 0x80}, true, 2, 0},
                    DecodeRow{"Utf8FourBytes", UTFConverter::UTF8, {0xF0, 0x9F, 0x98, 0x80}, true, 4, 0x1F600},
                    DecodeRow{"Utf16BigEndianPair", UTFConverter::UTF16_BE, {0xD8, 0x3D, 0xDE, 0x00}, true, 4, 0x1F600},
                    DecodeRow{"Utf16BigEndianCutPair", UTFConverter::UTF16_BE, {0xD8, 0x3D}, false, 2, 0},
                    DecodeRow{"Utf16BigEndianLoneLowSurrogate", UTFConverter::UTF16_BE, {0xDC, 0x00}, true, 2, 0xDC00},
                    DecodeRow{"Utf16BigEndianOddByte", UTFConverter::UTF16_BE, {0x00}, false, 0, 0},
                    DecodeRow{
                        "Utf16LittleEndianPair", UTFConverter::UTF16_LE, {0x3D, 0xD8, 0x00, 0xDE}, true, 4, 0x1F600},
                    DecodeRow{"Utf32BigEndian", UTFConverter::UTF32_BE, {0, 1, 0xF6, 0}, true, 4, 0x1F600},
                    DecodeRow{"Utf32LittleEndian", UTFConverter::UTF32_LE, {0, 0xF6, 1, 0}, true, 4, 0x1F600},
                    DecodeRow{"Utf32LittleEndianCut", UTFConverter::UTF32_LE, {0, 0xF6, 1}, false, 0, 0},
                    DecodeRow{"AsciiHighByte", UTFConverter::ASCII, {0xE9}, true, 1, 0xE9},
                    DecodeRow{"AsciiEmpty", UTFConverter::ASCII, {}, false, 0, 0}),
    testsupport::RowName());

// One encode case. out lists the exact bytes expected; an empty out means encode must fail and
// report 0 written.
struct EncodeRow {
    const char* name;
    UTFConverter::EncodingType enc;
    int codepoint;
    int room;
    Bytes out; // empty: the encode fails
};

class UTFEncode : public testing::TestWithParam<EncodeRow> {};

TEST_P(UTFEncode, WritesBytesOrNothing) {
    const EncodeRow& r = GetParam();
    UTFConverter c(r.enc);
    // 0xAA marks untouched bytes, so the loop below catches any write past the reported count,
    // including a partial write by a failing encode.
    uint8_t buf[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    int written = -7;
    // room sets the end pointer. For example, Utf8NoRoom offers 3 bytes to a code point that needs
    // 4, so the encode must fail.
    const bool ok = c.encode(buf, buf + r.room, &written, r.codepoint);
    EXPECT_EQ(!r.out.empty(), ok);
    EXPECT_EQ(static_cast<int>(r.out.size()), written);
    EXPECT_EQ(r.out, Bytes(buf, buf + written));
    for (int i = written; i < 8; ++i)
        EXPECT_EQ(0xAA, buf[i]) << "byte " << i << " touched";
}

// UTF-8 reaches 0x1FFFFF in four bytes and refuses 0x200000. ASCII refuses anything above 127.
// Plain UTF16 and UTF32 write little-endian bytes.
INSTANTIATE_TEST_SUITE_P(
    Vectors, UTFEncode,
    testing::Values(EncodeRow{"Utf8FourBytes", UTFConverter::UTF8, 0x1F600, 8, {0xF0, 0x9F, 0x98, 0x80}},
                    EncodeRow{"Utf8NoRoom", UTFConverter::UTF8, 0x1F600, 3, {}},
                    EncodeRow{"Utf8HighestOneByte", UTFConverter::UTF8, 0x7F, 1, {0x7F}},
                    EncodeRow{"Utf8HighestTwoBytes", UTFConverter::UTF8, 0x7FF, 2, {0xDF, 0xBF}},
                    EncodeRow{"Utf8ThreeBytes", UTFConverter::UTF8, 0x20AC, 3, {0xE2, 0x82, 0xAC}},
                    EncodeRow{"Utf8HighestFourBytes", UTFConverter::UTF8, 0x1FFFFF, 4, {0xF7, 0xBF, 0xBF, 0xBF}},
                    EncodeRow{"Utf8TooLarge", UTFConverter::UTF8, 0x200000, 8, {}},
                    EncodeRow{"AsciiAbove127", UTFConverter::ASCII, 0xE9, 8, {}},
                    EncodeRow{"AsciiNoRoom", UTFConverter::ASCII, 'z', 0, {}},
                    EncodeRow{"Utf16MachineOrder", UTFConverter::UTF16, 'A', 8, {0x41, 0x00}},
                    EncodeRow{"Utf16BigEndianPair", UTFConverter::UTF16_BE, 0x1F600, 8, {0xD8, 0x3D, 0xDE, 0x00}},
                    EncodeRow{"Utf16BigEndianNoRoomForThePair", UTFConverter::UTF16_BE, 0x1F600, 2, {}},
                    EncodeRow{"Utf16LittleEndianPair", UTFConverter::UTF16_LE, 0x1F600, 4, {0x3D, 0xD8, 0x00, 0xDE}},
                    EncodeRow{"Utf32BigEndian", UTFConverter::UTF32_BE, 0x1F600, 4, {0, 1, 0xF6, 0}},
                    EncodeRow{"Utf32MachineOrder", UTFConverter::UTF32, 0x1F600, 4, {0, 0xF6, 1, 0}},
                    EncodeRow{"Utf32LittleEndianNoRoom", UTFConverter::UTF32_LE, 0x1F600, 3, {}}),
    testsupport::RowName());

// A machine-order encoding is stored as its little-endian form, and encoding() reports that form.
// An explicit byte order is kept as given.
TEST(UTFConverter, MachineOrderIsStoredAsLittleEndian) {
    EXPECT_EQ(UTFConverter::UTF16_LE, UTFConverter(UTFConverter::UTF16).encoding());
    EXPECT_EQ(UTFConverter::UTF32_LE, UTFConverter(UTFConverter::UTF32).encoding());
    EXPECT_EQ(UTFConverter::UTF16_BE, UTFConverter(UTFConverter::UTF16_BE).encoding());
}

// With an encoding value outside the named ones, both calls must fail and leave the count, the
// code point and the buffer untouched.
TEST(UTFConverter, UnknownEncodingWritesNothingNotEvenTheCount) {
    const UTFConverter c(static_cast<UTFConverter::EncodingType>(9));
    uint8_t buf[4] = {1, 2, 3, 4};
    int count = -7;
    int cp = -7;
    EXPECT_FALSE(c.decode(buf, buf + 4, &count, &cp));
    EXPECT_FALSE(c.encode(buf, buf + 4, &count, 'a'));
    EXPECT_EQ(-7, count);
    EXPECT_EQ(-7, cp);
    EXPECT_EQ(1, buf[0]);
}

struct EncodingRow {
    const char* name;
    UTFConverter::EncodingType enc;
};

class UTFRoundTrip : public testing::TestWithParam<EncodingRow> {};

TEST_P(UTFRoundTrip, EveryCodePointOutsideTheSurrogates) {
    const UTFConverter c(GetParam().enc);
    uint8_t buf[8];
    // Covers 0 through 0x10FFFF in every listed encoding. Eight bytes hold the longest form, which
    // is four bytes.
    for (int cp = 0; cp <= 0x10FFFF; ++cp) {
        // Skips D800 to DFFF, the UTF-16 surrogate range, and continues at E000.
        if (cp == 0xD800)
            cp = 0xE000;
        int written = 0;
        ASSERT_TRUE(c.encode(buf, buf + sizeof buf, &written, cp)) << std::hex << cp;
        int consumed = 0;
        int back = -1;
        ASSERT_TRUE(c.decode(buf, buf + written, &consumed, &back)) << std::hex << cp;
        // Decoding must consume exactly what encoding wrote, so a round trip can neither drop nor
        // borrow bytes.
        ASSERT_EQ(written, consumed) << std::hex << cp;
        ASSERT_EQ(cp, back);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, UTFRoundTrip,
                         testing::Values(EncodingRow{"Utf8", UTFConverter::UTF8},
                                         EncodingRow{"Utf16BigEndian", UTFConverter::UTF16_BE},
                                         EncodingRow{"Utf16LittleEndian", UTFConverter::UTF16_LE},
                                         EncodingRow{"Utf32BigEndian", UTFConverter::UTF32_BE},
                                         EncodingRow{"Utf32LittleEndian", UTFConverter::UTF32_LE}),
                         testsupport::RowName());

} // namespace
