#include <io/AtomicFileOutputStream.h>
#include <io/FileNotFoundException.h>

#include "support/ExitedProcess.h"
#include "support/FileSizeLimit.h"
#include "support/SyncRecorder.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using io::AtomicFileOutputStream;
using testsupport::TempDir;

namespace {

class AtomicFile : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.write("save.lua", "old contents");

    // The temporary files beside the file.
    std::vector<std::string> temporaries() const { return dir.filesStartingWith("save.lua.tmp-"); }
};

TEST_F(AtomicFile, CommitPutsTheNewContentsInPlace) {
    testsupport::SyncRecorder syncs;
    AtomicFileOutputStream out(path.c_str());
    EXPECT_EQ(path, out.toString().c_str());
    out.write("new ", 4);
    out.write("contents", 8);
    EXPECT_EQ("old contents", TempDir::read(path)) << "nothing changes before the commit";
    ASSERT_EQ(1u, temporaries().size());
    EXPECT_EQ("new contents", TempDir::read(temporaries()[0]));
    const std::string temporary = temporaries()[0];
    out.commit();
    EXPECT_EQ("new contents", TempDir::read(path));
    EXPECT_EQ(std::vector<std::string>{temporary}, syncs.synced()) << "flushed while it was still the temporary";
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ("Failed to write 1 bytes to " + path, thrownMessage<io::IOException>([&] { out.write("x", 1); }));
}

TEST_F(AtomicFile, WithoutCommitTheFileStaysAndTheTemporaryGoes) {
    {
        AtomicFileOutputStream out(path.c_str());
        out.write("half", 4);
    }
    EXPECT_EQ("old contents", TempDir::read(path));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AtomicFile, FilesLeftBesideItAreNeitherUsedNorTouched) {
    const std::string target = dir.write("elsewhere", "untouched");
    ASSERT_EQ(0, symlink(target.c_str(), (path + ".tmp").c_str()));
    const std::string left = dir.write("save.lua.tmp-1", "left by a run that died before its rename");
    AtomicFileOutputStream out(path.c_str());
    out.write("new", 3);
    out.commit();
    EXPECT_EQ("new", TempDir::read(path));
    EXPECT_EQ("untouched", TempDir::read(target));
    EXPECT_EQ("left by a run that died before its rename", TempDir::read(left));
}

// A process killed during its save leaves its temporary behind; the next
// start removes those of every file of the folder, but never a running
// writer's, nor a file of another pattern.
TEST_F(AtomicFile, TemporariesOfWritersThatDiedAreRemoved) {
    const std::string dead = std::to_string(testsupport::exitedProcess());
    const std::string live = std::to_string(getpid());
    const std::vector<std::string> killed = {
        dir.write("save.lua.tmp-" + dead + "-0-123456789", "half a save"),
        dir.write("other.properties.tmp-" + dead + "-0-1", "another file's"),
        dir.write("odd.tmp-name.tmp-" + dead + "-2-1", "a name with the mark in it"),
    };
    const std::vector<std::string> kept = {
        dir.write("save.lua.tmp-" + live + "-3-42", "being written"),
        dir.write("save.lua.tmp-" + dead + "-0-1.bak", "not ours"),
        dir.write("save.lua.tmp-" + dead + "-0", "not ours"),
        dir.write("save.lua.tmp-0-0-1", "no process"),
        dir.write("save.lua.tmp--1-0-1", "no process"),
        dir.write(".tmp-" + dead + "-0-1", "no file's"),
    };
    dir.write("save.lua.tmp-" + dead + "-1-5/inside", "a folder");
    EXPECT_EQ(3, AtomicFileOutputStream::removeAbandoned(dir.path().c_str()));
    for (const std::string& file : killed)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const std::string& file : kept)
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(std::filesystem::exists(dir.file("save.lua.tmp-" + dead + "-1-5/inside")));
    EXPECT_EQ("old contents", TempDir::read(path));
    EXPECT_EQ(0, AtomicFileOutputStream::removeAbandoned(dir.file("missing").c_str()));
}

TEST_F(AtomicFile, AFolderThatCannotTakeATemporaryIsNamedByTheFile) {
    const std::string name = dir.file("missing/save.lua");
    EXPECT_EQ("Failed to open " + name + " for writing",
              thrownMessage<io::FileNotFoundException>([&] { AtomicFileOutputStream out(name.c_str()); }));
}

TEST_F(AtomicFile, AFullDiskKeepsTheOldFile) {
    {
        AtomicFileOutputStream out(path.c_str());
        testsupport::FileSizeLimit limit(8);
        EXPECT_EQ("Failed to write 20 bytes to " + path,
                  thrownMessage<io::IOException>([&] { out.write("twenty bytes of text", 20); }));
    }
    EXPECT_EQ("old contents", TempDir::read(path));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AtomicFile, AFailedRenameKeepsWhatIsThere) {
    const std::string folder = dir.write("folder/inside", "x");
    const std::string name = dir.file("folder");
    AtomicFileOutputStream out(name.c_str());
    out.write("new", 3);
    EXPECT_EQ("Failed to replace " + name, thrownMessage<io::IOException>([&] { out.commit(); }));
    EXPECT_EQ("x", TempDir::read(folder));
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.path()), {})) << "save.lua and folder";
}

// Two writers replace one file over and over, as two copies of the game
// saving into one folder do, while a reader looks at it between their saves:
// every save succeeds and the reader only ever finds one whole save.
TEST_F(AtomicFile, TwoWritersNeverMixAndNeverFail) {
    const int SAVES = 40;
    const size_t SIZE = 256 * 1024;
    auto text = [&](char writer, int save) {
        std::string body = std::string(1, writer) + std::to_string(save) + ":";
        return body + std::string(SIZE - body.size(), writer);
    };
    auto whole = [&](const std::string& found) {
        size_t colon = found.find(':');
        return found.size() == SIZE && colon != std::string::npos &&
               found == text(found[0], std::stoi(found.substr(1, colon - 1)));
    };
    std::atomic<int> writing{2};
    std::atomic<int> failures{0};
    auto writer = [&](char name) {
        for (int save = 0; save < SAVES; ++save) {
            try {
                AtomicFileOutputStream out(path.c_str());
                const std::string bytes = text(name, save);
                out.write(bytes.data(), static_cast<int>(bytes.size()));
                out.commit();
            } catch (const io::IOException&) {
                ++failures;
            }
        }
        --writing;
    };
    {
        AtomicFileOutputStream first(path.c_str());
        const std::string bytes = text('A', 0);
        first.write(bytes.data(), static_cast<int>(bytes.size()));
        first.commit();
    }
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    int looks = 0;
    int broken = 0;
    while (writing > 0) {
        ++looks;
        if (!whole(TempDir::read(path)))
            ++broken;
    }
    a.join();
    b.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, broken) << "of " << looks << " looks";
    EXPECT_TRUE(whole(TempDir::read(path)));
    EXPECT_TRUE(temporaries().empty());
}

} // namespace
