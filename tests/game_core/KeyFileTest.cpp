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
#include <vector>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

TEST(KeyFile, FirstRunMakesAPrivateRandomKeyThatLaterRunsRead) {
    TempDir dir;
    std::string path = dir.path() + "/config/kivo/persistence.key";
    CipherKey first;
    EXPECT_EQ(KeyFile::SOURCE_MADE, KeyFile::readOrCreate(path.c_str(), first));
    ASSERT_EQ(32, first.size());
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    ASSERT_EQ(0, stat((dir.path() + "/config/kivo").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777u);
    EXPECT_NE(std::string(32, '\0'), text(first));

    CipherKey again;
    EXPECT_EQ(KeyFile::SOURCE_READ, KeyFile::readOrCreate(path.c_str(), again));
    EXPECT_EQ(text(first), text(again));
    EXPECT_EQ(text(first), TempDir::read(path));
}

TEST(KeyFile, KeysOfAnotherSizeAreRefusedAndKept) {
    TempDir dir;
    for (int size : {0, 31, 33}) {
        std::string path = dir.write("k" + std::to_string(size), std::string(size, 'k'));
        CipherKey key;
        EXPECT_EQ("Key file " + path + " must hold exactly 32 bytes",
                  thrownMessage<io::IOException>([&] { KeyFile::read(path.c_str(), key); }));
        EXPECT_EQ(std::string(size, 'k'), TempDir::read(path));
    }
    CipherKey key;
    EXPECT_EQ("Failed to open " + dir.file("missing"),
              thrownMessage<io::IOException>([&] { KeyFile::read(dir.file("missing").c_str(), key); }));
}

// The game must start: what stands in the key's place is kept aside, for
// whoever can mend it, and a new key made.
TEST(KeyFile, WhatIsNoKeyIsKeptAsideAndANewKeyMade) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"short", std::string(31, 'k')}, Case{"long", std::string(33, 'k')},
                          Case{"folder/inside", "x"}}) {
        const std::string name = std::string(c.name).substr(0, std::string(c.name).find('/'));
        dir.write(c.name, c.bytes);
        const std::string path = dir.file(name);
        CipherKey key;
        testing::internal::CaptureStderr();
        EXPECT_EQ(KeyFile::SOURCE_REPLACED, KeyFile::readOrCreate(path.c_str(), key)) << name;
        const std::string reported = testing::internal::GetCapturedStderr();
        ASSERT_EQ(32, key.size());
        EXPECT_EQ(text(key), TempDir::read(path));
        const std::vector<std::string> aside = dir.filesStartingWith(name + ".unreadable-");
        ASSERT_EQ(1u, aside.size()) << name;
        EXPECT_EQ("kivo: " + path + " cannot be read (a key file must hold exactly 32 bytes): kept as " + aside[0] +
                      ", and the game starts it afresh\n",
                  reported);
        if (name != "folder")
            EXPECT_EQ(c.bytes, TempDir::read(aside[0]));
        else
            EXPECT_EQ("x", TempDir::read(aside[0] + "/inside"));
        CipherKey again;
        EXPECT_EQ(KeyFile::SOURCE_READ, KeyFile::readOrCreate(path.c_str(), again));
        EXPECT_EQ(text(key), text(again));
    }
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
