/*
 * Checks String conversion through UTFConverter: decoding bytes in another encoding into UTF-8
 * storage, encoding back with getBytes, UTF-16 export and import, and split. The parameterized
 * suites take table rows whose first field is a name. Invalid input is skipped and unrepresentable
 * code points are dropped rather than reported.
 */
#include <lang/Array.h>
#include <lang/String.h>
#include <lang/UTFConverter.h>

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lang::String;
using lang::UTFConverter;

namespace {

// bytesOf copies length() bytes instead of stopping at a NUL, so a decoded NUL byte still takes
// part in the comparison.
std::string bytesOf(const String& s) { return std::string(s.c_str(), s.length()); }

struct DecodeRow {
    const char* name;
    UTFConverter::EncodingType enc;
    std::string in;
    std::string utf8;
};

class StringFromBytes : public testing::TestWithParam<DecodeRow> {};

TEST_P(StringFromBytes, DecodesIntoUtf8SkippingBadBytes) {
    const DecodeRow& r = GetParam();
    const String s(r.in.data(), static_cast<int>(r.in.size()), UTFConverter(r.enc));
    EXPECT_EQ(r.utf8, bytesOf(s));
    // The decoded storage is still NUL-terminated right at length().
    EXPECT_EQ(0, s.c_str()[s.length()]);
}

// An overlong two-byte NUL decodes to one real NUL byte. In ASCII mode the high byte 0xE9 becomes
// U+00E9 in UTF-8, and a UTF-16 surrogate pair becomes one four-byte sequence. The UTF-32 value
// 0x7F000000 is beyond Unicode and is dropped. The last row's 43 bytes overflow the inline buffer.
INSTANTIATE_TEST_SUITE_P(
    Table, StringFromBytes,
    testing::Values(DecodeRow{"Utf8BadByteSkipped", UTFConverter::UTF8,
                              "a\x80"
                              "b",
                              "ab"},
                    DecodeRow{"Utf8Empty", UTFConverter::UTF8, "", ""},
                    DecodeRow{"Utf8OverlongNul", UTFConverter::UTF8, std::string("\xC0\x80", 2), std::string(1, '\0')},
                    DecodeRow{"AsciiHighByte", UTFConverter::ASCII, "caf\xE9", "caf\xC3\xA9"},
                    DecodeRow{"Utf16BigEndianPair", UTFConverter::UTF16_BE, std::string("\0H\xD8\x3D\xDE\x00", 6),
                              "H\xF0\x9F\x98\x80"},
                    DecodeRow{"Utf32TooLargeDropped", UTFConverter::UTF32_BE, std::string("\x7F\0\0\0\0\0\0A", 8), "A"},
                    DecodeRow{"Utf8LongerThanTheInlineBuffer", UTFConverter::UTF8,
                              std::string(40, 'x') + "\xE2\x82\xAC", std::string(40, 'x') + "\xE2\x82\xAC"}),
    testsupport::RowName());

TEST(StringConversion, NegativeLengthGivesEmpty) {
    const String s("abc", -1, UTFConverter(UTFConverter::UTF8));
    EXPECT_EQ(0, s.length());
    EXPECT_STREQ("", s.c_str());
}

TEST(StringConversion, GetBytesReturnsTheFullLengthWhenCut) {
    const String s("a\xE2\x82\xAC"
                   "b"); // a, euro sign, b
    char buf[8] = {};
    // Three code points need 6 bytes in UTF-16BE, and that full length is returned though only 5
    // fit. The fifth byte is half of the 'b' unit, so output is cut at dstSize even inside a code
    // unit.
    EXPECT_EQ(6, s.getBytes(buf, 5, UTFConverter(UTFConverter::UTF16_BE)));
    EXPECT_EQ(std::string("\0a\x20\xAC\0", 5), std::string(buf, 5));
    EXPECT_EQ(0, buf[5]) << "nothing beyond dstSize";
    EXPECT_EQ(0, String().getBytes(buf, 8, UTFConverter(UTFConverter::UTF8)));
    // Code points the target can't hold are dropped, bad source bytes skipped.
    EXPECT_EQ(2, String("a\xE2\x82\xAC\x80"
                        "b")
                     .getBytes(buf, 8, UTFConverter(UTFConverter::ASCII)));
    // The euro sign has no ASCII form and 0x80 is an invalid source byte, leaving 2 bytes: "ab".
    EXPECT_EQ("ab", std::string(buf, 2));
}

TEST(StringConversion, Utf16RoundTripAndTerminator) {
    short units[8];
    const String hi("H\xC3\xA9\xF0\x9F\x98\x80"); // H, e acute, a face beyond the BMP
    // The return value counts units without the terminator: H and e acute take one unit each, the
    // face takes a surrogate pair, and a 0 follows at index 4.
    EXPECT_EQ(4, hi.getUTF16(units, 8));
    EXPECT_EQ(std::vector<short>({0x48, 0xE9, static_cast<short>(0xD83D), static_cast<short>(0xDE00), 0}),
              std::vector<short>(units, units + 5));
    EXPECT_EQ(bytesOf(hi), bytesOf(String::fromUTF16(units)));

    // With room for 3 units, 2 are written plus the terminator. With room for 1, only the
    // terminator fits. With 0, nothing is written and units[0] keeps its 7.
    EXPECT_EQ(2, hi.getUTF16(units, 3));
    EXPECT_EQ(0, units[2]);
    EXPECT_EQ(0, hi.getUTF16(units, 1));
    EXPECT_EQ(0, units[0]);
    units[0] = 7;
    EXPECT_EQ(0, hi.getUTF16(units, 0));
    EXPECT_EQ(7, units[0]);

    const short text[] = {0x48, 0x69, 0};
    EXPECT_STREQ("Hi", String::fromUTF16(text).c_str());
}

struct SplitRow {
    const char* name;
    std::string text;
    std::string sep;
    std::vector<std::string> pieces;
};

class StringSplit : public testing::TestWithParam<SplitRow> {};

TEST_P(StringSplit, GivesThePieces) {
    // split keeps empty pieces and scans left to right without overlap, so "aaa" split on "aa"
    // gives "" and "a". Empty text gives one empty piece, and an empty separator gives the whole
    // text.
    const lang::Array<String> pieces = String(GetParam().text.c_str()).split(GetParam().sep.c_str());
    std::vector<std::string> got;
    for (int i = 0; i < pieces.size(); ++i)
        got.push_back(bytesOf(pieces[i]));
    EXPECT_EQ(GetParam().pieces, got);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StringSplit,
    testing::Values(SplitRow{"EmptyPieceInside", "a,b,,c", ",", {"a", "b", "", "c"}},
                    SplitRow{"TrailingSeparator", "a,", ",", {"a", ""}},
                    SplitRow{"LeadingSeparator", ",a", ",", {"", "a"}}, SplitRow{"EmptyText", "", ",", {""}},
                    SplitRow{"EmptySeparator", "abc", "", {"abc"}},
                    SplitRow{"OverlappingSeparator", "aaa", "aa", {"", "a"}},
                    SplitRow{"TwoCharacterSeparator", "url=x::today=y", "::", {"url=x", "today=y"}}),
    testsupport::RowName());

} // namespace
