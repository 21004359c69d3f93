#pragma once

#include "GameRun.h"

#include <string>

// The input scripts the end-to-end tests play, as a player would: touches at
// points of the 1024 x 768 landscape screen, by frame period since the launch.
namespace e2etest {

// The menu's Play, the first level's tile, then, once the camera has come
// back to the sling, the ball pulled back and a little down and let go: it
// knocks the first gem off its plank. The second shot, pulled down at 45
// degrees, lobs the ball onto the ledge and clears the level.
inline const char* const FIRST_LEVEL_SCRIPT = R"(
10 touch down 1 512 300
12 touch up 1 512 300
30 touch down 1 180 300
32 touch up 1 180 300
140 touch down 1 126 502
142 touch move 1 80 520
144 touch move 1 16 542
148 touch up 1 16 542
290 touch down 1 126 502
292 touch move 1 90 540
294 touch move 1 49 579
298 touch up 1 49 579
)";

// Screen points of the game's buttons (data/scripts/gamelogic.lua lays them
// out): the menu's buttons down the middle and its icon row, the levels' tiles
// in a row, the two buttons at the bottom of a page, a pop-up's buttons, the
// pause button and the pause menu's buttons.
constexpr float MIDDLE = 512;
constexpr float MENU_PLAY = 300;
constexpr float MENU_DAILY = 380;
constexpr float MENU_NEWS = 460;
constexpr float MENU_SETTINGS = 540;
constexpr float ICON_ROW = 720;
constexpr float ICON_SCORES = 80;
constexpr float ICON_AWARDS = 160;
constexpr float ICON_QUIT = 944;
constexpr float LEVEL_TILE_ROW = 300;
inline float levelTile(int level) { return 180 + (level - 1) * 220; }
constexpr float BOTTOM_LEFT = 342;
constexpr float BOTTOM_RIGHT = 682;
constexpr float BOTTOM_ROW = 688;
constexpr float POPUP_CONFIRM = MIDDLE - 150;
constexpr float PAUSE_X = 964;
constexpr float PAUSE_Y = 50;
constexpr float PAUSE_RESUME = 280;
constexpr float PAUSE_MENU = 440;
constexpr float PAUSE_SAVE_X = MIDDLE - 140;
constexpr float PAUSE_SAVE_Y = 540;
constexpr float RESULT_MENU = 490;
constexpr float RESULT_BUTTONS = 570;
// The ball waiting in the sling, where a drag starts.
constexpr float SLING_X = 126;
constexpr float SLING_Y = 502;

// The row of the buttons of the pop-up drawn last: its panel grows with its text.
inline float popupButtons(GameRun& run) { return std::stof(run.value("popup.buttonY")); }

// From the menu: Play, then the level's tile once the tiles have slid in;
// true once the level waits for its first shot, a few updates later.
inline bool enterLevel(GameRun& run, int level) {
    run.tap(MIDDLE, MENU_PLAY);
    run.runTo(run.updates() + 15);
    run.tap(levelTile(level), LEVEL_TILE_ROW);
    if (!run.runUntil(200, [&] { return run.value("play.phase") == "aim"; }))
        return false;
    return run.runTo(run.updates() + 5);
}

} // namespace e2etest
