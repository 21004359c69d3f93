#pragma once

namespace gamecore {

// The title that makes a loaded page the game's news page, unless
// game.properties names another ("newsTitle").
inline constexpr char const* DEFAULT_NEWS_TITLE = "Kivo News Headline";

} // namespace gamecore
