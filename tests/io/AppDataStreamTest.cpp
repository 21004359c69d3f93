/*
 * Tests the streams that open files under a root folder set separately for input and for output.
 * It covers writing then reading back, how roots and names join and normalise, and refusal of
 * names that leave the root. It also covers seeking and skipping, and the text of the IOException
 * thrown on failure. The fixture points both roots at a temporary folder before each test and
 * resets them to the empty string after.
 */
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>

#include "support/StreamText.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <utility>

using io::AppDataInputStream;
using io::AppDataOutputStream;
using testsupport::readString;

namespace {

// Both roots point into a fresh folder and are emptied afterwards.
class AppData : public testing::Test {
protected:
    testsupport::TempDir dir;
    void SetUp() override {
        AppDataInputStream::setRootPath(dir.path().c_str());
        AppDataOutputStream::setRootPath(dir.path().c_str());
    }
    void TearDown() override {
        AppDataInputStream::setRootPath("");
        AppDataOutputStream::setRootPath("");
    }
};

TEST_F(AppData, SaveRoundTrip) {
    {
        // Scoped so the output stream is destroyed before the file is read back.
        AppDataOutputStream out("settings.lua");
        EXPECT_EQ(dir.path() + "/settings.lua", out.toString().c_str());
        out.write("volume=1", 8);
    }
    EXPECT_EQ("volume=1", testsupport::TempDir::read(dir.file("settings.lua")));
    AppDataInputStream in("settings.lua");
    EXPECT_EQ(dir.path() + "/settings.lua", in.toString().c_str());
    EXPECT_EQ(8, in.available());
    EXPECT_EQ(6, in.skip(6));
    // Only 2 of the 10 requested bytes remain after the skip.
    EXPECT_EQ("=1", readString(in, 10));
}

TEST_F(AppData, RootWithOrWithoutTrailingSlashAndLeadingSeparatorsLandInside) {
    dir.write("a.txt", "A");
    for (const std::string& root : {dir.path(), dir.path() + "/"}) {
        AppDataInputStream::setRootPath(root.c_str());
        // A leading slash or backslash is dropped and sub/.. cancels out, so each name resolves to
        // the same file under either spelling of the root.
        for (const char* name : {"a.txt", "/a.txt", "\\a.txt", "sub/../a.txt"}) {
            AppDataInputStream in(name);
            EXPECT_EQ(dir.path() + "/a.txt", in.toString().c_str()) << root << " " << name;
        }
    }
}

TEST_F(AppData, RootsAreIndependent) {
    testsupport::TempDir other;
    AppDataOutputStream::setRootPath(other.path().c_str());
    { AppDataOutputStream out("f"); }
    EXPECT_EQ("", testsupport::TempDir::read(other.file("f")));
    EXPECT_THROW(AppDataInputStream("f"), io::IOException) << "the input root still names the first folder";
}

TEST_F(AppData, NamesThatClimbOutOfTheRootAreRefused) {
    testsupport::TempDir outside;
    const std::string absolute = dir.path();
    // Normalising stops at a leading "..", so a relative root keeps the climb in its text.
    const std::string relative = "../documents";
    const std::pair<std::string, const char*> rows[] = {
        {absolute, "../x"},         {absolute, "a/../../x"}, {absolute, "x../y"},
        {absolute, "a/b/../../.."}, {absolute, ".."},        {relative, "a/../../x"},
    };
    for (const auto& row : rows) {
        const char* name = row.second;
        AppDataInputStream::setRootPath(row.first.c_str());
        AppDataOutputStream::setRootPath(row.first.c_str());
        // The expected message shows the joined path as PathName normalises it.
        const std::string path = io::PathName(row.first.c_str(), name).m_path;
        EXPECT_EQ("Failed to open " + path + " for writing",
                  thrownMessage<io::IOException>([&] { AppDataOutputStream out(name); }))
            << row.first << " " << name;
        EXPECT_EQ("Failed to open " + path, thrownMessage<io::IOException>([&] { AppDataInputStream in(name); }))
            << row.first << " " << name;
        // path() refuses with the same message as opening for writing.
        EXPECT_EQ("Failed to open " + path + " for writing",
                  thrownMessage<io::IOException>([&] { AppDataOutputStream::path(name); }))
            << row.first << " " << name;
    }
    AppDataOutputStream::setRootPath(dir.path().c_str());
    // A . segment is removed and the result stays inside the root.
    EXPECT_EQ(dir.path() + "/sub/a.txt", AppDataOutputStream::path("sub/./a.txt").c_str());
}

TEST_F(AppData, SeekAndAvailable) {
    dir.write("h.bin", std::string(100, 'h'));
    AppDataInputStream in("h.bin");
    EXPECT_TRUE(in.seek(0, io::InputStream::SEEKMODE_END));
    EXPECT_EQ(0, in.available());
    EXPECT_TRUE(in.seek(0, io::InputStream::SEEKMODE_BEGIN));
    EXPECT_EQ(100, in.available());
    // An unknown seek mode returns false.
    EXPECT_FALSE(in.seek(0, static_cast<io::InputStream::SeekMode>(5)));
    EXPECT_EQ(30, in.skip(30));
    EXPECT_EQ(70, in.available());
}

TEST_F(AppData, MissingFileShowsTheJoinedPathShortenedOver128Bytes) {
    for (int length : {128, 129}) {
        // Sized so the joined path is exactly length bytes; at 129 the message keeps the last 124
        // bytes behind the four-byte "... " prefix, 128 in all.
        const std::string name(length - dir.path().size() - 1, 'm');
        const std::string joined = dir.path() + "/" + name;
        const std::string shown = length <= 128 ? joined : "... " + joined.substr(joined.size() - 124);
        EXPECT_EQ("Failed to open " + shown,
                  thrownMessage<io::IOException>([&] { AppDataInputStream in(name.c_str()); }));
    }
}

TEST_F(AppData, MissingFolderAndFullDeviceThrow) {
    // Missing subfolders are not created, so the open fails.
    EXPECT_EQ("Failed to open " + dir.path() + "/no/such.lua for writing",
              thrownMessage<io::IOException>([&] { AppDataOutputStream out("no/such.lua"); }));
    // On Linux /dev/full opens for writing but every write to it fails, which reaches the write
    // error.
    AppDataOutputStream::setRootPath("/dev");
    AppDataOutputStream out("full");
    EXPECT_EQ("Failed to write 3 bytes to /dev/full", thrownMessage<io::IOException>([&] { out.write("abc", 3); }));
}

// Runs without the fixture and relies on empty roots: an absolute name opens as given and a
// relative one from the working folder.
TEST(AppDataNoRoot, RelativeNamesUseTheWorkingFolderAndAbsoluteOnesStay) {
    testsupport::TempDir dir;
    dir.write("w.txt", "W");
    AppDataInputStream absolute(dir.file("w.txt").c_str());
    EXPECT_EQ("W", readString(absolute, 10));

    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // Changes the process working folder, which the test restores at its end.
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    AppDataInputStream relative("w.txt");
    EXPECT_EQ("W", readString(relative, 10));
    // Even with no root, a name that climbs above the working folder is refused.
    EXPECT_THROW(AppDataInputStream("../w.txt"), io::IOException);
    ASSERT_EQ(0, chdir(cwd));
}

} // namespace
