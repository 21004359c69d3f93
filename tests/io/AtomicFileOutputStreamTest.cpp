#include <io/AtomicFileOutputStream.h>
#include <io/FileNotFoundException.h>

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using io::AtomicFileOutputStream;
using testsupport::TempDir;

namespace {

class AtomicFile : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.write("save.lua", "old contents");
    std::string temporary = path + ".tmp";

    bool exists(const std::string& p) const { return std::filesystem::exists(std::filesystem::symlink_status(p)); }
};

TEST_F(AtomicFile, CommitPutsTheNewContentsInPlace) {
    AtomicFileOutputStream out(path.c_str());
    EXPECT_EQ(path, out.toString().c_str());
    out.write("new ", 4);
    out.write("contents", 8);
    EXPECT_EQ("old contents", TempDir::read(path)) << "nothing changes before the commit";
    EXPECT_EQ("new contents", TempDir::read(temporary));
    out.commit();
    EXPECT_EQ("new contents", TempDir::read(path));
    EXPECT_FALSE(exists(temporary));
    EXPECT_EQ("Failed to write 1 bytes to " + temporary,
              thrownMessage<io::IOException>([&] { out.write("x", 1); }));
}

TEST_F(AtomicFile, WithoutCommitTheFileStaysAndTheTemporaryGoes) {
    {
        AtomicFileOutputStream out(path.c_str());
        out.write("half", 4);
    }
    EXPECT_EQ("old contents", TempDir::read(path));
    EXPECT_FALSE(exists(temporary));
}

TEST_F(AtomicFile, ATemporaryLeftByAnInterruptedRunIsOverwritten) {
    dir.write("save.lua.tmp", "a longer text left by a run that died before its rename");
    AtomicFileOutputStream out(path.c_str());
    out.write("new", 3);
    out.commit();
    EXPECT_EQ("new", TempDir::read(path));
}

TEST_F(AtomicFile, ALinkInPlaceOfTheTemporaryIsNotFollowed) {
    const std::string target = dir.write("elsewhere", "untouched");
    ASSERT_EQ(0, symlink(target.c_str(), temporary.c_str()));
    EXPECT_EQ("Failed to open " + temporary + " for writing",
              thrownMessage<io::FileNotFoundException>([&] { AtomicFileOutputStream out(path.c_str()); }));
    EXPECT_EQ("untouched", TempDir::read(target));
}

TEST_F(AtomicFile, AFullDiskKeepsTheOldFile) {
    {
        AtomicFileOutputStream out(path.c_str());
        testsupport::FileSizeLimit limit(8);
        EXPECT_EQ("Failed to write 20 bytes to " + temporary,
                  thrownMessage<io::IOException>([&] { out.write("twenty bytes of text", 20); }));
    }
    EXPECT_EQ("old contents", TempDir::read(path));
    EXPECT_FALSE(exists(temporary));
}

TEST_F(AtomicFile, AFailedRenameKeepsWhatIsThere) {
    const std::string folder = dir.write("folder/inside", "x");
    const std::string name = dir.file("folder");
    AtomicFileOutputStream out(name.c_str());
    out.write("new", 3);
    EXPECT_EQ("Failed to replace " + name, thrownMessage<io::IOException>([&] { out.commit(); }));
    EXPECT_EQ("x", TempDir::read(folder));
    EXPECT_FALSE(exists(name + ".tmp"));
}

} // namespace
