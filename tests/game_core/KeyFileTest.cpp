#include <CipherKey.h>
#include <KeyFile.h>

#include <io/IOException.h>

#include "game_core/Bytes.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

TEST(KeyFile, FirstRunMakesAPrivateRandomKeyThatLaterRunsRead) {
    TempDir dir;
    std::string path = dir.path() + "/config/kivo/persistence.key";
    CipherKey first;
    KeyFile::readOrCreate(path.c_str(), first);
    ASSERT_EQ(32, first.size());
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    ASSERT_EQ(0, stat((dir.path() + "/config/kivo").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777u);
    EXPECT_NE(std::string(32, '\0'), text(first));

    CipherKey again;
    KeyFile::readOrCreate(path.c_str(), again);
    EXPECT_EQ(text(first), text(again));
    EXPECT_EQ(text(first), TempDir::read(path));
}

TEST(KeyFile, KeysOfAnotherSizeAreRefusedAndKept) {
    TempDir dir;
    for (int size : {0, 31, 33}) {
        std::string path = dir.write("k" + std::to_string(size), std::string(size, 'k'));
        CipherKey key;
        std::string expected = "Key file " + path + " must hold exactly 32 bytes";
        EXPECT_EQ(expected, thrownMessage<io::IOException>([&] { KeyFile::read(path.c_str(), key); }));
        EXPECT_EQ(expected, thrownMessage<io::IOException>([&] { KeyFile::readOrCreate(path.c_str(), key); }))
            << "a damaged key is never replaced: the saves made with it would be lost";
        EXPECT_EQ(std::string(size, 'k'), TempDir::read(path));
    }
    CipherKey key;
    EXPECT_EQ("Failed to open " + dir.file("missing"),
              thrownMessage<io::IOException>([&] { KeyFile::read(dir.file("missing").c_str(), key); }));
}

TEST(KeyFile, PersistenceKeyLivesInTheUsersConfigurationFolder) {
    ScopedEnv home("HOME", "/home/player");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_STREQ("/cfg/kivo/persistence.key", KeyFile::persistenceKeyPath().c_str());
    }
    for (const char* ignored : {"relative/cfg", "", static_cast<const char*>(nullptr)}) {
        ScopedEnv config("XDG_CONFIG_HOME", ignored);
        EXPECT_STREQ("/home/player/.config/kivo/persistence.key", KeyFile::persistenceKeyPath().c_str());
    }
}

} // namespace
