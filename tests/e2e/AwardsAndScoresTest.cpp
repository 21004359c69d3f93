#include "GameRun.h"
#include "Scripts.h"

#include "support/Pixels.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace e2etest;

namespace {

bool drawn(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool drawnPart(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

// The star left of an award's row on the awards page, rows from 0.
bool starLit(const testsupport::Pixels& page, int row) {
    const std::uint32_t pixel = page.at(140, 142 + 56 * row);
    const int r = pixel >> 24, g = (pixel >> 16) & 0xff, b = (pixel >> 8) & 0xff;
    return r > 200 && g > 170 && b < 140;
}

TEST(AwardsAndScoresTest, AwardsUnlockAndTheScoresPageShowsTitlesAliasesAndTheTotal) {
    Home home;
    std::string best;
    {
        GameRun run(home);
        run.launch(FIRST_LEVEL_SCRIPT);
        ASSERT_TRUE(run.runUntil(300, [&] { return run.value("play.phase") == "flight"; }));
        // The first shot's award: the service keeps it, the game says so
        // over the level without stopping it.
        ASSERT_TRUE(run.runUntil(
            5, [&] { return run.evaluate("gameCenter.achievements['kivo.lite.firstshot'].completed") == "true"; }));
        EXPECT_EQ("Award won: First shot", run.value("toast.text"));
        EXPECT_EQ("nil", run.value("popup"));
        EXPECT_NE(std::string::npos, testsupport::TempDir::read(home.documentsPath() + "/gameservice.lua")
                                         .find("[\"kivo.lite.firstshot\"] = 100"));

        // The level cleared with three stars, its best posted.
        ASSERT_TRUE(run.runUntil(900, [&] { return run.value("play.phase") == "result"; }));
        best = run.value("highscores.level1");
        run.tap(MIDDLE, RESULT_MENU);
        ASSERT_EQ("menu", run.value("state.screen"));

        // The awards page: the three won lit, the other two not.
        run.tap(ICON_AWARDS, ICON_ROW);
        const std::string page = home.framePath("awards.png");
        run.dumpFrame(run.updates(), page);
        run.recordTexts();
        const std::vector<std::string> awards = run.textsOfNextUpdate();
        keepFrame(page);
        const testsupport::Pixels pixels = testsupport::readPng(page);
        EXPECT_TRUE(starLit(pixels, 0) && starLit(pixels, 1) && starLit(pixels, 2)) << "first shot, gem, three stars";
        EXPECT_FALSE(starLit(pixels, 3) || starLit(pixels, 4)) << "twenty blocks, level of the day";
        EXPECT_TRUE(drawn(awards, "Three stars"));

        // The scores page: the levels' bests, their total, the ranking of the
        // total under its title with the player's alias.
        run.tap(BOTTOM_RIGHT, BOTTOM_ROW);
        run.tap(ICON_SCORES, ICON_ROW);
        ASSERT_TRUE(run.runUntil(10, [&] {
            return run.evaluate("gameCenter.leaderboards['kivo.lite.total'][1].score") == best;
        })) << "the total posted is the sum of the bests";
        const std::vector<std::string> scores = run.textsOfNextUpdate();
        EXPECT_TRUE(drawn(scores, "Total score"));
        EXPECT_TRUE(drawn(scores, "1. Tester"));
        EXPECT_EQ(3, std::count(scores.begin(), scores.end(), best)) << "level 1, the total, the ranking";
        EXPECT_FALSE(drawnPart(scores, "TotalScore") || drawnPart(scores, "local:")) << "no keys, no player ids";
    }

    // In German the pages name the awards and the total in German.
    GameRun run(home);
    run.presetSave("settings.lua", "language = \"de_DE\"\n");
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    run.tap(ICON_AWARDS, ICON_ROW);
    run.recordTexts();
    EXPECT_TRUE(drawn(run.textsOfNextUpdate(), "Erster Schuss"));
    run.tap(BOTTOM_RIGHT, BOTTOM_ROW);
    run.tap(ICON_SCORES, ICON_ROW);
    EXPECT_TRUE(drawn(run.textsOfNextUpdate(), "Gesamtpunktzahl"));
}

TEST(AwardsAndScoresTest, ALostLevelKeepsTheEarlierBestAndRetriesFromTheMiddle) {
    Home home;
    GameRun run(home);
    run.presetSave("highscores.lua", "level1 = 7000\n");
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    ASSERT_TRUE(enterLevel(run, 1));
    // Three weak shots lose the level.
    for (int shot = 1; shot <= 3; ++shot) {
        ASSERT_TRUE(run.runUntil(900, [&] { return run.value("play.phase") == "aim"; }));
        run.drag(SLING_X, SLING_Y, 110, 510);
    }
    ASSERT_TRUE(run.runUntil(900, [&] { return run.value("play.phase") == "result"; }));
    EXPECT_EQ("false", run.value("play.result.cleared"));
    EXPECT_EQ("false", run.value("play.result.newBest"));
    EXPECT_EQ("7000", run.value("highscores.level1"));
    run.recordTexts();
    const std::vector<std::string> result = run.textsOfNextUpdate();
    EXPECT_TRUE(drawn(result, "The gems hold out"));
    EXPECT_FALSE(drawn(result, "New best score!"));
    EXPECT_EQ(std::string::npos,
              testsupport::TempDir::read(home.documentsPath() + "/gameservice.lua").find("kivo.lite.level1"))
        << "nothing posted";

    run.tap(MIDDLE, RESULT_BUTTONS);
    EXPECT_EQ("intro", run.value("play.phase")) << "the level again";
}

} // namespace
