/*
 * Tests for plain file streams. FileInputStream reads, skips, seeks and measures a real file, and
 * refuses folders, pipes and devices when opened. Its open and read errors name the file, with
 * long names shortened. FileOutputStream creates or truncates a file, writes reach the file at
 * once, and its errors keep the whole name. Files are made in a temporary folder, and
 * /proc/self/mem and /dev/full supply failures that cannot be set up with ordinary files.
 */
#include <io/FileInputStream.h>
#include <io/FileNotFoundException.h>
#include <io/FileOutputStream.h>

#include "support/StreamText.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>

using io::FileInputStream;
using io::InputStream;
using testsupport::readString;

namespace {

// Byte i is 'a' + i % 26, so a substring check pins down the exact position read.
std::string hundredBytes() {
    std::string s;
    for (int i = 0; i < 100; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

TEST(FileInputStream, PlainFileReadsSkipsAndMeasures) {
    testsupport::TempDir dir;
    const std::string data = hundredBytes();
    const std::string path = dir.write("plain.bin", data);
    FileInputStream in(path.c_str());
    EXPECT_EQ(path, in.toString().c_str());
    EXPECT_EQ(data.substr(0, 30), readString(in, 30));
    EXPECT_EQ(70, in.available());
    // After reading 30 of 100 bytes, 70 remain, and measuring them leaves the position at 30.
    EXPECT_EQ(data.substr(30, 5), readString(in, 5)) << "available() keeps the position";
    // 65 bytes were left after position 35, so a skip of 200 returns 65.
    EXPECT_EQ(65, in.skip(200));
    EXPECT_EQ(0, in.read(nullptr, 0));
    EXPECT_EQ("", readString(in, 10));

    // -3 from the end is position 97.
    EXPECT_TRUE(in.seek(-3, InputStream::SEEKMODE_END));
    EXPECT_EQ(data.substr(97), readString(in, 10));
    EXPECT_TRUE(in.seek(10, InputStream::SEEKMODE_BEGIN));
    // 10 from the start plus 5 gives position 15.
    EXPECT_TRUE(in.seek(5, InputStream::SEEKMODE_CURRENT));
    EXPECT_EQ(data.substr(15, 2), readString(in, 2));
    EXPECT_FALSE(in.seek(0, static_cast<InputStream::SeekMode>(3)));
    EXPECT_FALSE(in.seek(-1, InputStream::SEEKMODE_BEGIN));
    // The two refused seeks left the position at 17 (15 plus the 2 bytes read), so 83 bytes
    // remain.
    EXPECT_EQ(83, in.available());
}

TEST(FileInputStream, MissingFileMessageShortensNamesOver128Bytes) {
    testsupport::TempDir dir;
    for (int length : {128, 129, 300}) {
        std::string name = dir.path() + "/";
        name += std::string(length - name.size(), 'n');
        ASSERT_EQ(static_cast<size_t>(length), name.size());
        // Names of up to 128 bytes are shown whole. Longer ones become "... " plus their last 124
        // bytes, 4 + 124 = 128 in all.
        const std::string shown = length <= 128 ? name : "... " + name.substr(name.size() - 124);
        EXPECT_EQ("Failed to open " + shown, thrownMessage<io::IOException>([&] { FileInputStream in(name.c_str()); }));
    }
}

TEST(FileInputStream, ReadErrorNamesTheStreamAndTheCount) {
    // The process's memory opens as a file, but its first page is never
    // mapped: every read there fails.
    FileInputStream in("/proc/self/mem");
    char buf[16];
    EXPECT_EQ("Failed to read 16 bytes from /proc/self/mem",
              thrownMessage<io::IOException>([&] { in.read(buf, sizeof buf); }));
}

TEST(FileInputStream, AFolderIsRefusedAtOnce) {
    testsupport::TempDir dir;
    dir.write("sub/file", "x");
    // The refusal comes from the open itself, with or without a trailing slash.
    for (const std::string& folder : {dir.path(), dir.path() + "/sub", dir.path() + "/sub/"})
        EXPECT_EQ(folder + " is a folder, not a file",
                  thrownMessage<io::IOException>([&] { FileInputStream in(folder.c_str()); }));
}

// A named pipe would wait for a writer at the open and at every read.
TEST(FileInputStream, APipeOrADeviceIsRefusedAtOnce) {
    testsupport::TempDir dir;
    // Both are checked when opened, so no read waits.
    for (const std::string& name : {dir.makeNoFile("pipe", testsupport::TempDir::NOFILE_PIPE),
                                    dir.makeNoFile("device", testsupport::TempDir::NOFILE_DEVICE)})
        EXPECT_EQ(name + " is not a regular file",
                  thrownMessage<io::IOException>([&] { FileInputStream in(name.c_str()); }));
}

TEST(FileOutputStream, WritesCreatesAndTruncates) {
    testsupport::TempDir dir;
    const std::string path = dir.write("out.txt", "old content that is long");
    {
        io::FileOutputStream out(path.c_str());
        EXPECT_EQ(path, out.toString().c_str());
        out.write("new", 3);
        out.write(nullptr, 0);
        // The file is truncated at open, so none of the longer old text remains.
        EXPECT_EQ("new", testsupport::TempDir::read(path)) << "every write reaches the file at once";
        out.write(" text", 5);
    }
    EXPECT_EQ("new text", testsupport::TempDir::read(path));
}

TEST(FileOutputStream, MissingFolderThrowsFileNotFoundWithTheWholeName) {
    testsupport::TempDir dir;
    const std::string name = dir.path() + "/missing/" + std::string(200, 'q');
    // Unlike the input stream's message, the name here is given whole, even past 200 bytes.
    EXPECT_EQ("Failed to open " + name + " for writing",
              thrownMessage<io::FileNotFoundException>([&] { io::FileOutputStream out(name.c_str()); }));
}

// A small write fails at its flush; a large one bypasses the buffer and fails in fwrite itself.
TEST(FileOutputStream, FullDeviceThrowsAtTheWrite) {
    // 5 bytes and 64 KiB cover the two paths named in the comment above; each must throw during
    // write, not later.
    for (int size : {5, 64 * 1024}) {
        io::FileOutputStream out("/dev/full");
        const std::string bytes(size, 'w');
        EXPECT_EQ("Failed to write " + std::to_string(size) + " bytes to /dev/full",
                  thrownMessage<io::IOException>([&] { out.write(bytes.data(), size); }));
    }
}

} // namespace
