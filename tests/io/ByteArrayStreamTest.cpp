/*
 * Tests for in-memory byte streams, the InputStream base class's default skip, and the
 * FilterInputStream wrapper. ByteArrayInputStream is read over the ten-digit TEN, so each expected
 * string is a slice of it and a position can be checked as TEN + position. A parameter table
 * checks that seek clamps the position into [0, 10]. CountingStream supplies only read, seek and
 * available, so its skip is the base-class default.
 */
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FilterInputStream.h>
#include <io/IOException.h>

#include "support/RowName.h"
#include "support/StreamText.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>

using io::ByteArrayInputStream;
using io::InputStream;
using testsupport::readString;

namespace {

// Ten digits and a closing NUL, so TEN + n is the C string of the digits from position n onward.
const char TEN[] = "0123456789";

TEST(ByteArrayInputStream, ReadsSeeksAndEndsWithZero) {
    ByteArrayInputStream in(TEN, 10);
    EXPECT_EQ("0123", readString(in, 4));
    EXPECT_EQ(6, in.available());
    // -2 from the end of 10 bytes puts the position at 8, leaving "89".
    EXPECT_TRUE(in.seek(-2, InputStream::SEEKMODE_END));
    EXPECT_EQ("89", readString(in, 5));
    EXPECT_EQ("", readString(in, 5));
    EXPECT_EQ(0, in.available());
    // At the end, skip returns 0 rather than the 3 requested.
    EXPECT_EQ(0, in.skip(3));
}

// from is how many bytes are skipped before the seek; position is where the stream must end up, so
// 10 - position bytes remain.
struct SeekRow {
    const char* name;
    int from;
    int offset;
    int mode;
    int position;
};

class ByteArraySeek : public testing::TestWithParam<SeekRow> {};

TEST_P(ByteArraySeek, SetsPositionAndKeepsItInsideTheBytes) {
    const SeekRow& r = GetParam();
    ByteArrayInputStream in(TEN, 10);
    in.skip(r.from);
    // Every row, even the unknown mode 7, must return true; bad positions are clamped rather than
    // refused.
    EXPECT_TRUE(in.seek(r.offset, static_cast<InputStream::SeekMode>(r.mode)));
    EXPECT_EQ(10 - r.position, in.available());
    EXPECT_EQ(std::string(TEN + r.position), readString(in, 20));
}

INSTANTIATE_TEST_SUITE_P(Rows, ByteArraySeek,
                         testing::Values(SeekRow{"ForwardFromCurrent", 2, 3, InputStream::SEEKMODE_CURRENT, 5},
                                         SeekRow{"UnknownModeLeavesThePosition", 2, 7, 7, 2},
                                         SeekRow{"FromTheBeginning", 5, 1, InputStream::SEEKMODE_BEGIN, 1},
                                         SeekRow{"BackFromTheEnd", 0, -3, InputStream::SEEKMODE_END, 7},
                                         SeekRow{"BeforeTheStart", 4, -100, InputStream::SEEKMODE_CURRENT, 0},
                                         SeekRow{"PastTheEndFromTheBeginning", 4, 100, InputStream::SEEKMODE_BEGIN, 10},
                                         SeekRow{"PastTheEndFromTheEnd", 0, 5, InputStream::SEEKMODE_END, 10}),
                         testsupport::RowName());

TEST(ByteArrayInputStream, NullDataGivesZerosToFillThroughData) {
    // With no source bytes the stream holds 16 zero bytes, and data() gives write access to them,
    // so a caller can fill them before reading.
    ByteArrayInputStream in(nullptr, 16);
    EXPECT_EQ(16, in.available());
    EXPECT_EQ(std::string(16, '\0'), std::string(in.data(), 16));
    in.data()[3] = 'x';
    EXPECT_EQ(std::string("\0\0\0x", 4), readString(in, 4));
}

TEST(ByteArrayInputStream, ResetReplacesBytesAndRewinds) {
    ByteArrayInputStream in(TEN, 10);
    readString(in, 5);
    in.reset("abc", 3);
    EXPECT_EQ("abc", readString(in, 10));
    in.reset(nullptr, 4);
    // The earlier "abc" must not be visible: a reset with null zeroes the new bytes.
    EXPECT_EQ(std::string(4, '\0'), readString(in, 10)) << "old bytes must not show through";
}

TEST(ByteArrayInputStream, NegativeCountsAreRejectedOrDoNothing) {
    ByteArrayInputStream in(TEN, 10);
    // A negative count reads or skips nothing and leaves all 10 bytes available; reset and the
    // constructor throw instead.
    EXPECT_EQ(0, in.read(nullptr, -1));
    EXPECT_EQ(0, in.skip(-5));
    EXPECT_EQ(10, in.available());
    EXPECT_EQ("Invalid size -1 for ByteArrayInputStream", thrownMessage<io::IOException>([&] { in.reset(TEN, -1); }));
    EXPECT_THROW(ByteArrayInputStream(nullptr, -3), io::IOException);
}

// Counts the reads that the default skip makes.
class CountingStream : public InputStream {
public:
    // m_left is how many bytes remain, and each read hands out up to that many without touching
    // the buffer.
    explicit CountingStream(int size) : m_left(size) {}
    int reads = 0;
    int read(void*, int size) override {
        ++reads;
        const int n = size < m_left ? size : m_left;
        m_left -= n;
        return n;
    }
    // seek always fails, so skip cannot jump ahead and must read.
    bool seek(int, SeekMode) override { return false; }
    int available() const override { return m_left; }
    lang::String toString() const override { return "counting"; }

private:
    int m_left;
};

TEST(InputStream, DefaultSkipReadsInBlocksUntilTheEnd) {
    CountingStream in(300);
    // Skipping 1000 from 300 bytes returns 300: the skip stops when a read returns 0, not when the
    // request is met.
    EXPECT_EQ(300, in.skip(1000));
    EXPECT_EQ(3, in.reads); // 256, 44, 0
    EXPECT_EQ(0, in.skip(-1));
}

TEST(FilterInputStream, ForwardsToTheWrappedStream) {
    ByteArrayInputStream in(TEN, 10);
    io::FilterInputStream filter(&in);
    // toString passes through to the wrapped stream's name.
    EXPECT_STREQ("ByteArrayInputStream", filter.toString().c_str());
    EXPECT_EQ(2, filter.skip(2));
    EXPECT_EQ("23", readString(filter, 2));
    // Seeking through the filter moves the wrapped stream: the wrapped stream itself then reports
    // 1 byte left.
    EXPECT_TRUE(filter.seek(-1, InputStream::SEEKMODE_END));
    EXPECT_EQ(1, in.available());
    EXPECT_EQ(1, filter.available());
}

TEST(ByteArrayOutputStream, AppendsInOrder) {
    io::ByteArrayOutputStream out(0);
    const std::string forty(40, 'z');
    out.write("hello", 5);
    out.write(forty.data(), 40);
    // A zero-length write with null data adds nothing.
    out.write(nullptr, 0);
    ASSERT_EQ(45, out.buffer().size());
    EXPECT_EQ("hello" + forty, std::string(out.buffer().begin(), 45));
    EXPECT_STREQ("ByteArrayOutputStream", out.toString().c_str());
    // A negative size throws and leaves the 45 bytes already written.
    EXPECT_THROW(out.write("x", -1), io::IOException);
    EXPECT_EQ(45, out.buffer().size());
}

} // namespace
