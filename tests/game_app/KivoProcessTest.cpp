/*
 * Runs the game binary as a child process for 30 headless frames on a fixed time step, against an
 * encrypted copy of the test scripts, and then inspects what it left on disk. The fixture's
 * constructor prepares the data folder, so it is in place before any run(). Each run() shells out
 * with separate temporary folders for data, documents, config and stderr. savedSettings() decrypts
 * the settings file with the key the game wrote under the config folder. One test checks that a
 * launch counter survives two runs, the other that the analytics key turns up in no file except
 * game.properties.
 */
#include "game_app/GameAppFixture.h"

#include "game_core/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

// Written into game.properties and then searched for in every file a run leaves behind, so it must
// be text no other output would contain by chance.
char const* const ANALYTICS_KEY = "QZ7KEY0NEVER0SHOWN99";

// The game's program on the stand-in data of tests/data/game_app, encrypted
// here, headless on a virtual clock.
class KivoProcess : public ::testing::Test {
protected:
    KivoProcess() {
        const std::string folder = data.file("data_ipad");
        // This key file encrypts every script copied into data_ipad below.
        const std::string keyFile = data.write("data_ipad/bundle.key", pattern(32, 11));
        data.write("data_ipad/game.properties", std::string("analyticsKeyLite = ") + ANALYTICS_KEY + "\n");
        const fs::path scripts = testsupport::testDataFile("game_app");
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scripts)) {
            if (!entry.is_regular_file())
                continue;
            // Keeps each script's path relative to the test data root, so subfolders come out the
            // same under data_ipad.
            const fs::path out = fs::path(folder) / fs::relative(entry.path(), scripts);
            fs::create_directories(out.parent_path());
            gamecrypt("enc", keyFile, entry.path().string(), out.string());
        }
    }

    // The exit status of 30 frames.
    int run() {
        // XDG_CONFIG_HOME sends the game's config lookup into the config TempDir, where
        // savedSettings() later finds kivo/persistence.key; stderr is appended, so both runs of
        // one test share a single log.
        const std::string command = "XDG_CONFIG_HOME='" + config.path() + "' " + KIVO +
                                    " --headless --frames 30 --fixed-dt 0.0333333 --data '" + data.path() +
                                    "' --documents '" + user.path() + "' 2>>'" + errors.file("stderr") + "'";
        int status = std::system(command.c_str());
        // An abnormal end such as a signal maps to -1, so it can never match an expected 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string savedSettings() {
        // The decrypted copy lands under errors, which the key search in the second test also
        // scans.
        const std::string plain = errors.file("settings.txt");
        gamecrypt("dec", config.file("kivo/persistence.key"), user.file("settings.lua"), plain);
        return TempDir::read(plain);
    }

    TempDir data;
    TempDir user;
    TempDir config;
    TempDir errors;
};

TEST_F(KivoProcess, SavesItsSettingsEncryptedAndReadsThemAtTheNextStart) {
    ASSERT_EQ(0, run()) << TempDir::read(errors.file("stderr"));
    EXPECT_NE(std::string::npos, savedSettings().find("launches = 1\n"));
    // The raw file must not contain the plain text, which shows the settings are stored encrypted.
    EXPECT_EQ(std::string::npos, TempDir::read(user.file("settings.lua")).find("launches"));
    ASSERT_EQ(0, run()) << TempDir::read(errors.file("stderr"));
    EXPECT_NE(std::string::npos, savedSettings().find("launches = 2\n"));
}

TEST_F(KivoProcess, TheAnalyticsKeyIsInNoFileTheRunWrites) {
    ASSERT_EQ(0, run()) << TempDir::read(errors.file("stderr"));
    // The analytics log must exist and be non-empty, so the search below covers it too.
    EXPECT_NE("", TempDir::read(user.file("analytics.jsonl")));
    int files = 0;
    for (const TempDir* dir : {&data, &user, &config, &errors}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir->path())) {
            // game.properties is skipped because the fixture itself wrote the key there.
            if (!entry.is_regular_file() || entry.path().filename() == "game.properties")
                continue;
            ++files;
            EXPECT_EQ(std::string::npos, TempDir::read(entry.path().string()).find(ANALYTICS_KEY)) << entry.path();
        }
    }
    // Makes sure the search passed over real output and not over an almost empty run.
    EXPECT_GE(files, 5);
}

} // namespace
