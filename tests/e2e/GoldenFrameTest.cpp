#include "GameRun.h"
#include "Scripts.h"

#include "support/Pixels.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using e2etest::GameRun;

namespace {

// Per channel: Mesa's rasteriser and the float maths of other builds may move
// an edge by a shade.
constexpr int TOLERANCE = 12;
// The main menu, its first stars risen, the update before the input
// script's first tap.
constexpr int MENU_FRAME = 9;
// Frames after the update that built the first level.
constexpr int LEVEL_FRAMES = 60;

TEST(GoldenFrameTest, TheMenuAndTheFirstLevelAfterSixtyFramesLookAsTheyDid) {
    e2etest::Home home;
    GameRun run(home);
    const std::string menu = home.framePath("menu.png");
    const std::string level = home.framePath("level1.png");
    run.launch(e2etest::FIRST_LEVEL_SCRIPT);
    run.dumpFrame(MENU_FRAME, menu);
    ASSERT_TRUE(run.runUntil(100, [&] { return run.value("state.screen") == "play"; }));
    const int built = run.updates() - 1;
    run.dumpFrame(built + LEVEL_FRAMES, level);
    ASSERT_TRUE(run.runTo(built + LEVEL_FRAMES + 1));
    e2etest::keepFrame(menu);
    e2etest::keepFrame(level);
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::readPng(menu), "e2e/menu", TOLERANCE));
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::readPng(level), "e2e/level1", TOLERANCE));
}

// Whether each colour channel of two 0xRRGGBBAA pixels differs by no more than TOLERANCE.
bool sameShade(std::uint32_t a, std::uint32_t b) {
    for (int shift = 8; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > TOLERANCE)
            return false;
    return true;
}

// The menu's sky is the meadow's (135, 206, 250) from the first frame on:
// the update that chose it had that frame cleared already.
TEST(GoldenFrameTest, TheFirstFramesSkyIsTheThemes) {
    e2etest::Home home;
    GameRun run(home);
    const std::string first = home.framePath("first.png");
    run.launch("");
    run.dumpFrame(0, first);
    ASSERT_TRUE(run.runTo(1));
    e2etest::keepFrame(first);
    const testsupport::Pixels frame = testsupport::readPng(first);
    const std::uint32_t meadow = 0x87CEFAFFu;
    // Above the hills, left and right of the title's badge.
    EXPECT_TRUE(sameShade(frame.at(8, 8), meadow)) << std::hex << frame.at(8, 8);
    EXPECT_TRUE(sameShade(frame.at(frame.width - 8, 8), meadow)) << std::hex << frame.at(frame.width - 8, 8);
}

// The service's listing of the best scores, drawn by the game itself: its
// last lines above the OK button, in a panel grown to hold them.
TEST(GoldenFrameTest, TheScoresListingHoldsEveryLineAboveItsButton) {
    e2etest::Home home;
    GameRun run(home);
    const std::string listing = home.framePath("scores-listing.png");
    run.launch("");
    ASSERT_TRUE(run.runTo(MENU_FRAME));
    run.tap(e2etest::ICON_SCORES, e2etest::ICON_ROW);
    run.tap(e2etest::BOTTOM_LEFT, e2etest::BOTTOM_ROW);
    ASSERT_TRUE(run.runUntil(5, [&] { return run.value("popup.title") != "nil"; }));
    run.dumpFrame(run.frames(), listing);
    ASSERT_TRUE(run.runTo(run.updates() + 1));
    e2etest::keepFrame(listing);
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::readPng(listing), "e2e/scores-listing", TOLERANCE));
}

} // namespace
