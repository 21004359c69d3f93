/*
 * Checks KeyFile, which finds, reads or makes the 32-byte persistence key. read only reads, and
 * throws io::IOException with the reason the file gives no key. readOrCreate returns whether it
 * read the key, made one, or replaced what stood in its place. What it replaces it moves aside
 * under the key's name followed by '.unreadable-', and it reports that on standard error. A key
 * that exists but cannot be opened is never replaced. persistenceKeyPath takes the folder from
 * XDG_CONFIG_HOME when that is absolute, and otherwise from HOME's .config folder.
 */
#include <gamecrypt/CipherKey.h>
#include <gamecrypt/KeyFile.h>

#include <io/IOException.h>

#include "game_core/Bytes.h"
#include "support/RowName.h"
#include "support/ScopedEnv.h"
#include "support/SyncRecorder.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using gamecrypt::CipherKey;
using gamecrypt::KeyFile;

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// A socket's file at path, as a program listening there leaves it.
void makeSocket(const std::string& path) {
    // The socket is only bound, never listened on: binding alone leaves the socket file at path.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_LE(0, fd);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and a terminating zero; copy writes no terminator, so the zeroed
    // address supplies it.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    path.copy(address.sun_path, path.size());
    EXPECT_EQ(0, bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
    close(fd);
}

TEST(KeyFile, FirstRunMakesAPrivateRandomKeyThatLaterRunsRead) {
    TempDir dir;
    std::string path = dir.path() + "/config/kivo/persistence.key";
    CipherKey first;
    {
        // The recorder is scoped so that only the syncs of the first call are counted.
        testsupport::SyncRecorder syncs;
        EXPECT_EQ(KeyFile::SOURCE_MADE, KeyFile::readOrCreate(path.c_str(), first));
        EXPECT_EQ(std::vector<std::string>{path}, syncs.synced()) << "the new key is on the disk before it is used";
    }
    ASSERT_EQ(32, first.size());
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    // Only the permission bits are compared: the key is readable and writable by its owner alone,
    // and the folders made for it are 0700.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    ASSERT_EQ(0, stat((dir.path() + "/config/kivo").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777u);
    EXPECT_NE(std::string(32, '\0'), text(first));

    CipherKey again;
    // The second call finds the file and reads it, so it gives the same 32 bytes that the first
    // call wrote to disk.
    EXPECT_EQ(KeyFile::SOURCE_READ, KeyFile::readOrCreate(path.c_str(), again));
    EXPECT_EQ(text(first), text(again));
    EXPECT_EQ(text(first), TempDir::read(path));
}

TEST(KeyFile, ALinkToAKeyIsThatKey) {
    TempDir dir;
    const std::string bytes(32, 'k');
    const std::string target = dir.write("real.key", bytes);
    const std::string path = dir.file("persistence.key");
    ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
    CipherKey key;
    EXPECT_EQ(KeyFile::SOURCE_READ, KeyFile::readOrCreate(path.c_str(), key));
    EXPECT_EQ(bytes, text(key));
    CipherKey again;
    // read follows the link just as readOrCreate did.
    KeyFile::read(path.c_str(), again);
    EXPECT_EQ(bytes, text(again));
    struct stat info;
    // lstat, not stat, looks at the link itself: it is still a link, and no file was written in
    // its place.
    ASSERT_EQ(0, lstat(path.c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // No copy was kept aside, so the link counted as a good key.
    EXPECT_TRUE(dir.filesStartingWith("persistence.key.").empty());
}

// The game must start: what stands in the key's place is kept aside, for
// whoever can mend it, and a new key made; the message says what was wrong.
struct NoKeyRow {
    // Suffix of the test's name, made by RowName.
    const char* name;
    // Puts what stands in the key's place at path, in dir.
    void (*make)(const TempDir& dir, const std::string& path);
    // The reason that both the exception of read and the report of readOrCreate carry.
    const char* why;
};

class KeyFileNoKey : public testing::TestWithParam<NoKeyRow> {};

// Each row makes what stands at the key's path. read must refuse it with the row's reason.
// readOrCreate must keep it aside, write a new key there and report once. A later readOrCreate
// must then read that new key.
TEST_P(KeyFileNoKey, IsRefusedByReadAndKeptAsideByReadOrCreate) {
    TempDir dir;
    const std::string path = dir.file("persistence.key");
    GetParam().make(dir, path);
    CipherKey key;
    EXPECT_EQ("Key file " + path + " gives no key: " + GetParam().why,
              thrownMessage<io::IOException>([&] { KeyFile::read(path.c_str(), key); }));

    // Standard error is captured so the report of readOrCreate can be compared whole.
    testing::internal::CaptureStderr();
    EXPECT_EQ(KeyFile::SOURCE_REPLACED, KeyFile::readOrCreate(path.c_str(), key));
    const std::string reported = testing::internal::GetCapturedStderr();
    ASSERT_EQ(32, key.size());
    EXPECT_EQ(text(key), TempDir::read(path));
    const std::vector<std::string> aside = dir.filesStartingWith("persistence.key.unreadable-");
    ASSERT_EQ(1u, aside.size());
    EXPECT_EQ("kivo: " + path + " cannot be read (" + GetParam().why + "): kept as " + aside[0] +
                  ", and the game starts it afresh\n",
              reported);
    struct stat kept;
    // lstat is used so that a dangling or looping link that was kept aside still counts as
    // present.
    EXPECT_EQ(0, lstat(aside[0].c_str(), &kept));
    CipherKey again;
    EXPECT_EQ(KeyFile::SOURCE_READ, KeyFile::readOrCreate(path.c_str(), again));
    EXPECT_EQ(text(key), text(again));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyFileNoKey,
    testing::Values(
        NoKeyRow{"Empty", [](const TempDir& d, const std::string&) { d.write("persistence.key", ""); },
                 "it holds 0 bytes instead of 32"},
        NoKeyRow{"Short",
                 [](const TempDir& d, const std::string&) { d.write("persistence.key", std::string(31, 'k')); },
                 "it holds 31 bytes instead of 32"},
        NoKeyRow{"Long", [](const TempDir& d, const std::string&) { d.write("persistence.key", std::string(33, 'k')); },
                 "it holds 33 bytes instead of 32"},
        NoKeyRow{"Folder", [](const TempDir& d, const std::string&) { d.write("persistence.key/inside", "x"); },
                 "it is not a regular file"},
        NoKeyRow{"Pipe", [](const TempDir&, const std::string& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0600)); },
                 "it is not a regular file"},
        NoKeyRow{"LinkToAShortFile",
                 [](const TempDir& d, const std::string& p) {
                     // The link points to a file of 31 bytes, so the reason is the size of the
                     // target, not anything about the link.
                     ASSERT_EQ(0, symlink(d.write("short", std::string(31, 'k')).c_str(), p.c_str()));
                 },
                 "it holds 31 bytes instead of 32"},
        NoKeyRow{
            "LinkToNoFile",
            [](const TempDir& d, const std::string& p) { ASSERT_EQ(0, symlink(d.file("gone").c_str(), p.c_str())); },
            "it is a link to no file"},
        NoKeyRow{"LinkThroughAFile",
                 [](const TempDir& d, const std::string& p) {
                     // A path that goes on through a regular file cannot resolve; it counts as a
                     // link to no file, as a missing target does.
                     ASSERT_EQ(0, symlink((d.write("file", "x") + "/key").c_str(), p.c_str()));
                 },
                 "it is a link to no file"},
        NoKeyRow{"LinkToItself",
                 [](const TempDir&, const std::string& p) { ASSERT_EQ(0, symlink(p.c_str(), p.c_str())); },
                 "it is a loop of links"},
        NoKeyRow{"LinksInALoop",
                 [](const TempDir& d, const std::string& p) {
                     // other points at path before path exists; path then points back at other,
                     // closing a loop of two links.
                     ASSERT_EQ(0, symlink(p.c_str(), d.file("other").c_str()));
                     ASSERT_EQ(0, symlink(d.file("other").c_str(), p.c_str()));
                 },
                 "it is a loop of links"},
        NoKeyRow{"Socket", [](const TempDir&, const std::string& p) { makeSocket(p); }, "it is not a regular file"},
        NoKeyRow{"LinkToASocket",
                 [](const TempDir& d, const std::string& p) {
                     // The socket is made under another name so that path itself is a link to it.
                     makeSocket(d.file("socket"));
                     ASSERT_EQ(0, symlink(d.file("socket").c_str(), p.c_str()));
                 },
                 "it is not a regular file"},
        NoKeyRow{"LinkToAPipe",
                 [](const TempDir& d, const std::string& p) {
                     // As with the socket, the pipe stands elsewhere and path is a link to it.
                     ASSERT_EQ(0, mkfifo(d.file("pipe").c_str(), 0600));
                     ASSERT_EQ(0, symlink(d.file("pipe").c_str(), p.c_str()));
                 },
                 "it is not a regular file"}),
    testsupport::RowName());

// A key that cannot be reached may still be good: it is never replaced. With
// no file handle left the key cannot be opened, yet it is the key.
TEST(KeyFile, AKeyThatCannotBeOpenedIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.write("persistence.key", std::string(32, 'k'));
    CipherKey key;
    // The reason ends with the system's text for too many open files, which the limit below brings
    // about.
    const std::string message = "Key file " + path + " gives no key: it cannot be opened: Too many open files";
    rlimit files;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &files));
    // A soft limit of zero makes every open fail, while the hard limit stays, so the old limit can
    // be set back.
    const rlimit none = {0, files.rlim_max};
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &none));
    // No assertion stands between the two calls to setrlimit that could return before the limit is
    // restored.
    const std::string read = thrownMessage<io::IOException>([&] { KeyFile::read(path.c_str(), key); });
    const std::string readOrCreate = thrownMessage<io::IOException>([&] { KeyFile::readOrCreate(path.c_str(), key); });
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &files));
    EXPECT_EQ(message, read);
    EXPECT_EQ(message, readOrCreate);
    EXPECT_EQ(std::string(32, 'k'), TempDir::read(path));
    // Only the key itself starts with its name: nothing was kept aside and no new key was written.
    EXPECT_EQ(std::vector<std::string>{path}, dir.filesStartingWith("persistence.key"));
    // A file that is missing gives only the open failure, without the 'gives no key' reason.
    EXPECT_EQ("Failed to open " + dir.file("missing"),
              thrownMessage<io::IOException>([&] { KeyFile::read(dir.file("missing").c_str(), key); }));
}

TEST(KeyFile, PersistenceKeyLivesInTheUsersConfigurationFolder) {
    // HOME is set so the fallback path is known; the inner scope ends the XDG setting before the
    // loop sets it anew.
    ScopedEnv home("HOME", "/home/player");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_STREQ("/cfg/kivo/persistence.key", KeyFile::persistenceKeyPath().c_str());
    }
    // A relative value, an empty one and no value at all are each ignored. The nullptr is cast so
    // that the list has one element type.
    for (const char* ignored : {"relative/cfg", "", static_cast<const char*>(nullptr)}) {
        ScopedEnv config("XDG_CONFIG_HOME", ignored);
        EXPECT_STREQ("/home/player/.config/kivo/persistence.key", KeyFile::persistenceKeyPath().c_str());
    }
}

} // namespace
