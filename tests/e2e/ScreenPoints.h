#pragma once

namespace e2etest {

// Screen points of the game's buttons (data/scripts/gamelogic.lua lays them out).
constexpr float MIDDLE = 512;
constexpr float MENU_PLAY = 300;
constexpr float MENU_DAILY = 380;
constexpr float MENU_NEWS = 460;
constexpr float MENU_SETTINGS = 540;
constexpr float ICON_ROW = 720;
constexpr float BOTTOM_LEFT = 342;
constexpr float BOTTOM_RIGHT = 682;
constexpr float BOTTOM_ROW = 688;
constexpr float POPUP_OK = 504;

} // namespace e2etest
