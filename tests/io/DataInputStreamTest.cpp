/*
 * Tests for DataInputStream reading over a ByteArrayInputStream built from a byte list. Numbers
 * are read big-endian, whatever the machine's byte order. Strings use a two-byte length prefix
 * followed by UTF-8 bytes; readUTF decodes them, and a buffer form copies the raw bytes. Failure
 * cases check the exception message and how much input was consumed. Two parameter tables hold the
 * numeric and string cases, and separate tests cover buffer reuse, errors, readChars and use
 * through the DataInput interface.
 */
#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <io/IOException.h>

#include "support/RowName.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using io::ByteArrayInputStream;
using io::DataInputStream;

namespace {

// bytes is declared before in, so it is built first; in keeps a pointer to it, and reordering the
// members would hand in an unbuilt stream.
struct Fixture {
    explicit Fixture(const std::vector<unsigned char>& data) : bytes(data.data(), static_cast<int>(data.size())) {}
    ByteArrayInputStream bytes;
    DataInputStream in{&bytes};
};

struct ValueRow {
    const char* name;
    std::vector<unsigned char> bytes;
    // Every reader returns its value widened to double, so one table column can hold shorts,
    // bytes, booleans, ints and floats.
    std::function<double(DataInputStream&)> readValue;
    double expected;
};

class DataValues : public testing::TestWithParam<ValueRow> {};

TEST_P(DataValues, ReadBigEndianWhateverTheMachine) {
    Fixture f(GetParam().bytes);
    EXPECT_EQ(GetParam().expected, GetParam().readValue(f.in));
    // Each row's bytes are exactly one value, so nothing may remain after the read.
    EXPECT_EQ(0, f.in.available());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataValues,
    testing::Values(
        ValueRow{"ShortNegative", {0xFF, 0xFE}, [](DataInputStream& in) { return in.readShort(); }, -2},
        ValueRow{"ShortHighest", {0x7F, 0xFF}, [](DataInputStream& in) { return in.readShort(); }, 32767},
        ValueRow{"ByteUnsigned", {0xFF}, [](DataInputStream& in) { return in.readByte(); }, 255},
        ValueRow{"CharSigned", {0xFF}, [](DataInputStream& in) { return in.readChar(); }, -1},
        ValueRow{"BooleanNonZero", {0x02}, [](DataInputStream& in) { return in.readBoolean(); }, 1},
        ValueRow{"BooleanZero", {0x00}, [](DataInputStream& in) { return in.readBoolean(); }, 0},
        ValueRow{"Int", {0x12, 0x34, 0x56, 0x78}, [](DataInputStream& in) { return in.readInt(); }, 305419896},
        ValueRow{"IntLowest", {0x80, 0, 0, 0}, [](DataInputStream& in) { return in.readInt(); }, -2147483648.0},
        ValueRow{"Float", {0x3F, 0x80, 0, 0}, [](DataInputStream& in) { return in.readFloat(); }, 1.0},
        ValueRow{"FloatNegative",
                 {0xC0, 0x49, 0x0F, 0xDB},
                 [](DataInputStream& in) { return in.readFloat(); },
                 -3.14159274101257324},
        ValueRow{"Double", {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, [](DataInputStream& in) { return in.readDouble(); }, 1.0}),
    testsupport::RowName());

TEST(DataInputStream, ValueCutShortThrowsAndConsumesWhatWasThere) {
    // Only three bytes, while an int needs four.
    Fixture f({1, 2, 3});
    EXPECT_EQ("Unexpected end of file in ByteArrayInputStream.",
              thrownMessage<io::IOException>([&] { f.in.readInt(); }));
    // The three bytes that were present are consumed even though the read threw.
    EXPECT_EQ(0, f.in.available());
}

struct UtfRow {
    const char* name;
    std::vector<unsigned char> bytes;
    std::string expected;
    // left is how many bytes remain after the string, to show the read took only the length it was
    // given.
    int left; // bytes not read afterwards
};

class DataUtf : public testing::TestWithParam<UtfRow> {};

TEST_P(DataUtf, DecodesLengthPrefixedUtf8) {
    Fixture f(GetParam().bytes);
    const lang::String s = f.in.readUTF();
    EXPECT_EQ(GetParam().expected, std::string(s.c_str(), s.length()));
    EXPECT_EQ(GetParam().left, f.in.available());
}

INSTANTIATE_TEST_SUITE_P(Table, DataUtf,
                         testing::Values(UtfRow{"TrailingByteLeft", {0, 5, 'h', 'e', 'l', 'l', 'o', '!'}, "hello", 1},
                                         UtfRow{"Empty", {0, 0, 'x'}, "", 1},
                                         UtfRow{"ModifiedNul", {0, 2, 0xC0, 0x80}, std::string(1, '\0'), 0},
                                         UtfRow{"BadByteSkipped", {0, 3, 'a', 0x80, 'b'}, "ab", 0},
                                         UtfRow{"ThreeByteSequence", {0, 3, 0xE2, 0x82, 0xAC}, "\xE2\x82\xAC", 0}),
                         testsupport::RowName());

// A 40-byte string is followed by "ok"; the second, shorter read must come back as exactly "ok",
// with nothing left from the first.
TEST(DataInputStream, ReadUtfReusesItsBufferAcrossStrings) {
    Fixture f({0,   40,  'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
               'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
               'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 0,   2,   'o', 'k'});
    EXPECT_EQ(40, f.in.readUTF().length());
    EXPECT_STREQ("ok", f.in.readUTF().c_str());
}

TEST(DataInputStream, ReadUtfFailures) {
    // The length 0xFFFF reads as a negative short and is rejected as invalid.
    Fixture negative({0xFF, 0xFF, 'a'});
    EXPECT_EQ("Invalid UTF-8 data in ByteArrayInputStream.",
              thrownMessage<io::IOException>([&] { negative.in.readUTF(); }));

    // The length says 4 but only 2 bytes follow.
    Fixture cut({0, 4, 'a', 'b'});
    EXPECT_EQ("Unexpected end of file in ByteArrayInputStream.",
              thrownMessage<io::IOException>([&] { cut.in.readUTF(); }));

    Fixture tooBig({0, 8, '1', '2', '3', '4', '5', '6', '7', '8'});
    char buf[8];
    // The buffer form refuses a length of 8 into an 8-byte buffer.
    EXPECT_EQ("Too small buffer (8) for UTF-8 data in ByteArrayInputStream.",
              thrownMessage<io::IOException>([&] { tooBig.in.readUTF(buf, sizeof buf); }));
    EXPECT_EQ(8, tooBig.in.available()) << "the length is consumed, the bytes are not";

    // 0x8000 is the most negative short, so the buffer form rejects it too.
    Fixture negativeRaw({0x80, 0x00});
    EXPECT_EQ("Invalid UTF-8 data in ByteArrayInputStream.",
              thrownMessage<io::IOException>([&] { negativeRaw.in.readUTF(buf, sizeof buf); }));
}

TEST(DataInputStream, ReadUtfIntoBufferCopiesRawBytes) {
    // Seven raw bytes are copied without decoding, so the lone 0xC0 is kept.
    Fixture f({0, 7, '1', 0xC0, '3', '4', '5', '6', '7'});
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    f.in.readUTF(buf, sizeof buf);
    // The expected literal is the seven bytes plus the literal's NUL, which makes 8; buf[7], first
    // filled with 'x', must become a zero byte after the copy.
    EXPECT_EQ(std::string("1\xC0"
                          "34567",
                          8),
              std::string(buf, 8));
}

TEST(DataInputStream, ReadCharsKeepsEachBlockUpToItsZeroByte) {
    std::vector<unsigned char> bytes(300);
    for (int i = 0; i < 300; ++i)
        bytes[i] = static_cast<unsigned char>('A' + i % 26);
    Fixture plain(bytes);
    const lang::String all = plain.in.readChars(300);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(all.c_str(), all.length()));

    bytes[10] = 0;
    Fixture withZero(bytes);
    const lang::String cut = withZero.in.readChars(300);
    // With a zero at index 10, the result is bytes 0..9 and then 249..299: the zero ends its own
    // block, and the later block, from index 249, is kept whole.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10) + std::string(bytes.begin() + 249, bytes.end()),
              std::string(cut.c_str(), cut.length()));
    // Every one of the 300 bytes is consumed, including the ones dropped after the zero.
    EXPECT_EQ(0, withZero.in.available());
    // A count of 0 gives an empty string.
    EXPECT_EQ(0, withZero.in.readChars(0).length());
}

TEST(DataInputStream, WorksThroughTheDataInputInterface) {
    Fixture f({0, 1, 'z', 0x12, 0x34});
    // The same stream used through a DataInput reference; 0x12 0x34 after the string read as
    // 0x1234.
    io::DataInput& in = f.in;
    EXPECT_STREQ("z", in.readUTF().c_str());
    EXPECT_EQ(0x1234, in.readShort());
}

} // namespace
