/*
 * Tests for a stream that writes a replacement for a file into a temporary beside it and only
 * replaces the file on commit. Each test gets a fresh folder holding save.lua with "old contents",
 * and temporaries() lists the files named save.lua.tmp-… beside it. The tests cover the path a
 * save takes (write to the temporary, sync it, rename it over the file) and what is left when a
 * run stops early, a write fails or the rename fails. They also cover removeAbandoned, which
 * deletes temporaries left by dead processes. A final test runs two writers against one reader.
 */
#include <io/AtomicFileOutputStream.h>
#include <io/FileNotFoundException.h>

#include "support/AbandonedTemporary.h"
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
    // Each test starts from this existing file, so a test can tell an untouched file ("old
    // contents") from a replaced one.
    std::string path = dir.write("save.lua", "old contents");

    // The temporary files beside the file.
    std::vector<std::string> temporaries() const { return dir.filesStartingWith("save.lua.tmp-"); }
};

TEST_F(AtomicFile, CommitPutsTheNewContentsInPlace) {
    testsupport::SyncRecorder syncs;
    AtomicFileOutputStream out(path.c_str());
    // toString names the file being replaced, not the temporary, so error messages name what the
    // user knows.
    EXPECT_EQ(path, out.toString().c_str());
    out.write("new ", 4);
    out.write("contents", 8);
    EXPECT_EQ("old contents", TempDir::read(path)) << "nothing changes before the commit";
    // The first write has already created exactly one temporary, and it holds both writes in
    // order.
    ASSERT_EQ(1u, temporaries().size());
    EXPECT_EQ("new contents", TempDir::read(temporaries()[0]));
    // The name is kept before commit because the temporary is gone afterwards and the sync record
    // is checked against it.
    const std::string temporary = temporaries()[0];
    out.commit();
    EXPECT_EQ("new contents", TempDir::read(path));
    // The only file synced is the temporary, and it was synced before the rename, so the new
    // contents are on disk before they take the file's name.
    EXPECT_EQ(std::vector<std::string>{temporary}, syncs.synced()) << "flushed while it was still the temporary";
    EXPECT_TRUE(temporaries().empty());
    // After commit the stream takes no more writes, and the error names the target path.
    EXPECT_EQ("Failed to write 1 bytes to " + path, thrownMessage<io::IOException>([&] { out.write("x", 1); }));
}

TEST_F(AtomicFile, WithoutCommitTheFileStaysAndTheTemporaryGoes) {
    {
        // Destroying the stream without commit must discard the temporary and leave the file as it
        // was.
        AtomicFileOutputStream out(path.c_str());
        out.write("half", 4);
    }
    EXPECT_EQ("old contents", TempDir::read(path));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AtomicFile, FilesLeftBesideItAreNeitherUsedNorTouched) {
    const std::string target = dir.write("elsewhere", "untouched");
    // A symlink named path + ".tmp" points at another file; a writer that wrote to that fixed name
    // would go through the link and change "elsewhere".
    ASSERT_EQ(0, symlink(target.c_str(), (path + ".tmp").c_str()));
    // A name that looks like a temporary is not reused or deleted by a new writer; only
    // removeAbandoned clears such files.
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
// writer's, nor a file named otherwise, however near: it may be the user's.
TEST_F(AtomicFile, TemporariesOfWritersThatDiedAreRemoved) {
    // The pid of a process that has already exited, so its temporaries count as abandoned.
    const pid_t dead = testsupport::exitedProcess();
    const std::vector<std::string> killed = {
        testsupport::abandonedTemporary(path, dead, "half a save"),
        testsupport::abandonedTemporary(dir.file("other.properties"), dead, "another file's"),
        testsupport::abandonedTemporary(dir.file("odd.tmp-name"), dead, "a name with the mark in it"),
    };
    // This writer's own temporary uses the live pid of this test process and must survive the
    // cleanup below.
    AtomicFileOutputStream running(path.c_str());
    // The random digits and their check, as the writer makes them.
    const std::string digits = killed[0].substr(killed[0].rfind('-') + 1);
    ASSERT_EQ(16u, digits.size()) << killed[0];
    std::string otherCheck = digits;
    // Flipping only the last digit between '0' and '1' makes a name that differs from the real one
    // in a single character, and it must not be taken as a temporary.
    otherCheck.back() = otherCheck.back() == '0' ? '1' : '0';
    // Each near miss below breaks one part of the dead writer's name: extra suffix, digit count,
    // case or hex letters, a missing dash, a padded, zero or negative pid, or no pid at all.
    const std::string d = std::to_string(dead);
    const std::vector<std::string> nearMisses = {
        "notes.tmp-2023-12-31",
        "photo.tmp-1999-1-1",
        "save.lua.tmp-" + d + "-0-123456789",
        "save.lua.tmp-" + d + "-" + digits + ".bak",
        "save.lua.tmp-" + d + "-" + digits.substr(1),
        "save.lua.tmp-" + d + "-" + digits + "0",
        "save.lua.tmp-" + d + "-" + otherCheck,
        "save.lua.tmp-" + d + "-A" + digits.substr(1),
        "save.lua.tmp-" + d + "-g" + digits.substr(1),
        "save.lua.tmp-" + d + digits,
        "save.lua.tmp-0" + d + "-" + digits,
        "save.lua.tmp-0-" + digits,
        "save.lua.tmp--1-" + digits,
        "save.lua.tmp-" + digits,
        ".tmp-" + d + "-" + digits,
    };
    // These files carry the user's text; the checks below expect every one to remain.
    for (const std::string& name : nearMisses)
        dir.write(name, "the user's");
    // Named exactly so, but no file.
    const std::string inside = dir.write("folder.lua.tmp-" + d + "-" + digits + "/inside", "a folder");
    const std::string target = dir.write("target", "untouched");
    // A symlink whose name matches exactly is still not removed, and neither is its target.
    const std::string link = dir.file("link.lua.tmp-" + d + "-" + digits);
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    // The count is 3: just the killed temporaries, including those of other files in the folder.
    // Near misses, the folder, the link and the live writer's temporary are kept.
    EXPECT_EQ(3, AtomicFileOutputStream::removeAbandoned(dir.path().c_str()));
    for (const std::string& file : killed)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const std::string& name : nearMisses)
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    EXPECT_TRUE(std::filesystem::exists(inside));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ("untouched", TempDir::read(target));
    // The running writer's temporary is still there and the target file is unchanged.
    EXPECT_EQ(1u, dir.filesStartingWith("save.lua.tmp-" + std::to_string(getpid()) + "-").size()) << "being written";
    EXPECT_EQ("old contents", TempDir::read(path));
    // A folder that does not exist yields 0 rather than an exception.
    EXPECT_EQ(0, AtomicFileOutputStream::removeAbandoned(dir.file("missing").c_str()));
}

TEST_F(AtomicFile, AFolderThatCannotTakeATemporaryIsNamedByTheFile) {
    // The folder does not exist, so no temporary can be created in it; the error names the
    // requested file, not the temporary.
    const std::string name = dir.file("missing/save.lua");
    EXPECT_EQ("Failed to open " + name + " for writing",
              thrownMessage<io::FileNotFoundException>([&] { AtomicFileOutputStream out(name.c_str()); }));
}

TEST_F(AtomicFile, AFullDiskKeepsTheOldFile) {
    {
        AtomicFileOutputStream out(path.c_str());
        // The limit is set after the stream opens, so the open succeeds and the 20-byte write is
        // the step that fails.
        testsupport::FileSizeLimit limit(8);
        // The write error names the target path, and leaving the scope without commit removes the
        // partly written temporary.
        EXPECT_EQ("Failed to write 20 bytes to " + path,
                  thrownMessage<io::IOException>([&] { out.write("twenty bytes of text", 20); }));
    }
    EXPECT_EQ("old contents", TempDir::read(path));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AtomicFile, AFailedRenameKeepsWhatIsThere) {
    // The target name is a folder that is not empty, so renaming a file over it fails at commit.
    const std::string folder = dir.write("folder/inside", "x");
    const std::string name = dir.file("folder");
    AtomicFileOutputStream out(name.c_str());
    out.write("new", 3);
    // A failed rename throws "Failed to replace", leaves the folder and its contents intact, and
    // removes the temporary.
    EXPECT_EQ("Failed to replace " + name, thrownMessage<io::IOException>([&] { out.commit(); }));
    EXPECT_EQ("x", TempDir::read(folder));
    // The folder holds only the fixture's save.lua and the folder itself, which proves no
    // temporary is left after the failed commit.
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.path()), {})) << "save.lua and folder";
}

// Two writers replace one file over and over, as two copies of the game
// saving into one folder do, while a reader looks at it between their saves:
// every save succeeds and the reader only ever finds one whole save.
TEST_F(AtomicFile, TwoWritersNeverMixAndNeverFail) {
    const int SAVES = 40;
    // 256 KiB per save, so each save takes long enough that a reader could catch a partly written
    // file if writes were not atomic.
    const size_t SIZE = 256 * 1024;
    // A save is the writer letter, the save number and a colon, padded with the letter to SIZE.
    // For example, text('B', 7) is "B7:" followed by 262141 'B's.
    auto text = [&](char writer, int save) {
        std::string body = std::string(1, writer) + std::to_string(save) + ":";
        return body + std::string(SIZE - body.size(), writer);
    };
    // A read counts as whole only if it has exactly SIZE bytes and is exactly what text would give
    // for the letter and number found before its colon.
    auto whole = [&](const std::string& found) {
        size_t colon = found.find(':');
        return found.size() == SIZE && colon != std::string::npos &&
               found == text(found[0], std::stoi(found.substr(1, colon - 1)));
    };
    // Each writer decrements this when it finishes its loop; the reader stops once it reaches 0.
    std::atomic<int> writing{2};
    std::atomic<int> failures{0};
    auto writer = [&](char name) {
        for (int save = 0; save < SAVES; ++save) {
            try {
                AtomicFileOutputStream out(path.c_str());
                const std::string bytes = text(name, save);
                // The cast matches write's int size; SIZE fits easily.
                out.write(bytes.data(), static_cast<int>(bytes.size()));
                out.commit();
            } catch (const io::IOException&) {
                ++failures;
            }
        }
        --writing;
    };
    {
        // One save is committed before the threads start, so the reader never sees "old contents",
        // which would not count as whole.
        AtomicFileOutputStream first(path.c_str());
        const std::string bytes = text('A', 0);
        first.write(bytes.data(), static_cast<int>(bytes.size()));
        first.commit();
    }
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    int looks = 0;
    int broken = 0;
    // The reader keeps reading while either writer is still saving; every read must see one
    // complete save from one writer.
    while (writing > 0) {
        ++looks;
        if (!whole(TempDir::read(path)))
            ++broken;
    }
    a.join();
    b.join();
    // Neither writer may fail, even though both create temporaries and rename them over the same
    // file at the same time.
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, broken) << "of " << looks << " looks";
    EXPECT_TRUE(whole(TempDir::read(path)));
    // Both writers committed every save, so no temporaries are left behind.
    EXPECT_TRUE(temporaries().empty());
}

} // namespace
