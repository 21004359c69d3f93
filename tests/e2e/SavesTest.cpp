#include "GameRun.h"
#include "Scripts.h"

#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using e2etest::GameRun;

namespace {

// The level is cleared with the user's folder read-only: the best score
// cannot be saved, the player is told, and the game plays on; once the folder
// takes files again, the next save keeps the score.
TEST(SavesTest, ASaveThatCannotBeWrittenLeavesTheGamePlaying) {
    e2etest::Home home;
    GameRun run(home);
    run.presetSave("settings.lua", "musicOn = false\n");
    {
        testsupport::ReadOnlyFolder readOnly(home.documentsPath());
        if (!readOnly.supported())
            GTEST_SKIP() << "no immutable flag on " << home.documentsPath();
        testing::internal::CaptureStderr();
        run.launch(e2etest::FIRST_LEVEL_SCRIPT);
        const bool cleared = run.runUntil(2100, [&] { return run.value("play.phase") == "result"; });
        const bool playing = run.runTo(run.updates() + 30);
        const std::string reported = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(cleared);
        EXPECT_TRUE(playing);
        EXPECT_NE(std::string::npos, reported.find("Saving highscores.lua failed: Failed to open " +
                                                   home.documentsPath() + "/highscores.lua for writing"))
            << reported;
        EXPECT_EQ("Progress not saved", run.value("popup.title"));
    }
    const std::string best = run.value("highscores.level1");
    EXPECT_GT(std::strtof(best.c_str(), nullptr), 0);
    run.script("saveLuaFile('highscores.lua', 'highscores', true)");
    EXPECT_NE(std::string::npos, home.savedText("highscores.lua").find("level1 = " + best));
    run.terminate();
}

TEST(SavesTest, SettingsTheGameCannotUseFallBackToTheirDefaults) {
    e2etest::Home home;
    GameRun run(home);
    run.presetSave("settings.lua", "language = \"xx_XX\"\nvolume = \"loud\"\nmusicOn = 3\naudioEnabled = true\n");
    testing::internal::CaptureStderr();
    run.launch("");
    const bool menu = run.runUntil(60, [&] { return run.value("state.screen") == "menu"; });
    const std::string reported = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(menu) << reported;
    EXPECT_EQ("en_EN true nil", run.value("settings.language") + " " + run.value("settings.musicOn") + " " +
                                    run.value("settings.volume"));
    for (const char* line : {"Saved setting musicOn = 3 is no boolean: true is used\n",
                             "Saved setting volume = loud is no number: nil is used\n",
                             "Saved setting language = xx_XX has no texts: en_EN is used\n"})
        EXPECT_NE(std::string::npos, reported.find(line)) << reported;
    run.terminate();
    EXPECT_EQ(std::string::npos, home.savedText("settings.lua").find("xx_XX"));
}

} // namespace
