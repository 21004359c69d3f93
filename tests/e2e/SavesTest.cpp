#include "GameRun.h"
#include "Scripts.h"

#include "support/ReadOnlyFolder.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

// A value of the wrong kind where the game reads a level's best score, its
// stars or a setting, and where it reads the total of the bests.
struct WrongKindRow {
    const char* name;
    // Lua text of the value, and its kind as the game sees it.
    const char* value;
    const char* kind;
};

class SavesWrongKind : public testing::TestWithParam<WrongKindRow> {};

// The saves come from the user's folder: a value of another kind counts as
// absent (a level with no score, a setting at its default), the rest of the
// file is kept, and nothing ends the game: the level list, a level, its
// result with a new best and its stars, and the scores page.
TEST_P(SavesWrongKind, CountsAsAbsentAndTheGamePlaysOn) {
    const std::string v = GetParam().value;
    e2etest::Home home;
    GameRun run(home);
    run.presetSave("highscores.lua", "level1 = " + v + "\nlevel2 = 7000\nlevel3 = " + v + "\ndaily = " + v + "\n");
    run.presetSave("levelStarLimits.lua", "level1 = " + v + "\nlevel2 = 2\nlevel3 = " + v + "\ndaily = " + v + "\n");
    std::string settings;
    for (const auto& [key, kind] : std::vector<std::pair<std::string, std::string>>{{"audioEnabled", "boolean"},
                                                                                    {"musicOn", "boolean"},
                                                                                    {"language", "string"},
                                                                                    {"playtime", "number"},
                                                                                    {"broken", "number"},
                                                                                    {"volume", "number"},
                                                                                    {"levelServer", "string"},
                                                                                    {"uid", "string"}}) {
        if (kind != GetParam().kind)
            settings += key + " = " + v + "\n";
    }
    run.presetSave("settings.lua", settings);
    testing::internal::CaptureStderr();
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("boolean boolean string number number nil nil nil",
              run.evaluate("type(settings.audioEnabled) .. ' ' .. type(settings.musicOn) .. ' ' .. "
                           "type(settings.language) .. ' ' .. type(settings.playtime) .. ' ' .. "
                           "type(settings.broken) .. ' ' .. type(settings.volume) .. ' ' .. "
                           "type(settings.levelServer) .. ' ' .. type(settings.uid)"));

    ASSERT_TRUE(e2etest::enterLevel(run, 1)) << "the level list, then the level";
    run.script("starTable.level1 = {0, 0, 0} play.gems = 0 finishLevel(true)");
    ASSERT_TRUE(run.runTo(run.updates() + 3));
    EXPECT_EQ("true 3", run.value("play.result.newBest") + " " + run.value("play.result.stars"));
    const std::string best = run.value("highscores.level1");
    EXPECT_EQ("number", run.evaluate("type(highscores.level1)"));
    const std::string scores = home.savedText("highscores.lua");
    EXPECT_NE(std::string::npos, scores.find("level1 = " + best)) << scores;
    EXPECT_NE(std::string::npos, scores.find("level2 = 7000")) << scores;
    const std::string stars = home.savedText("levelStarLimits.lua");
    EXPECT_NE(std::string::npos, stars.find("level1 = 3")) << stars;
    EXPECT_NE(std::string::npos, stars.find("level2 = 2")) << stars;

    run.tap(e2etest::MIDDLE, e2etest::RESULT_MENU);
    run.tap(e2etest::ICON_SCORES, e2etest::ICON_ROW);
    run.recordTexts();
    const std::vector<std::string> page = run.textsOfNextUpdate();
    EXPECT_NE(page.end(), std::find(page.begin(), page.end(), std::to_string(std::stoi(best) + 7000)))
        << "the total of the two bests";
    run.tap(e2etest::BOTTOM_RIGHT, e2etest::BOTTOM_ROW);
    run.tap(e2etest::MIDDLE, e2etest::MENU_PLAY);
    EXPECT_TRUE(run.runTo(run.updates() + 15));
    EXPECT_EQ("levels", run.value("state.screen"));
    run.terminate();
}

INSTANTIATE_TEST_SUITE_P(Rows, SavesWrongKind,
                         testing::Values(WrongKindRow{"Text", "\"fast\"", "string"},
                                         WrongKindRow{"NumericText", "\"9000\"", "string"},
                                         WrongKindRow{"Table", "{ 3 }", "table"},
                                         WrongKindRow{"Boolean", "true", "boolean"},
                                         WrongKindRow{"NotANumber", "0/0", "nan"}),
                         testsupport::RowName());

} // namespace
