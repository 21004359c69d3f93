/*
 * Connects a game-center client to the Lua scripts by writing the client's answers into the script
 * table "gameCenter", whose subtables "achievements" and "leaderboards" are keyed by identifier
 * and category. The scripts read flags such as "loading" and "posted" from those entries.
 * prepareGameCenter builds the table and starts both loads. setLeaderboardCategories then creates
 * one entry per category and asks for each one's top score. setAchievementMetaData creates the
 * achievement entries and asks for progress, which setAchievements writes only into entries that
 * already exist. With no client set, the requests still set "loading" but nothing is asked.
 */
#include "GameLua.h"

#include <gamecore/GameCenter.h>

#include <lang/Math.h>

namespace gamecore {

namespace {

// Under these keys of the game table "leaderboards" the edition's script names
// its total-score leaderboards, which are loaded again after every post.
const char* const FULL_TOTAL_SCORE_KEYS[] = {
    "totalScore",         "totalScoreEpisode1", "totalScoreEpisode2", "totalScoreEpisode3",
    "totalScoreEpisode4", "totalScoreEpisode5", "totalScoreEpisode6", "totalScoreEpisode7",
};
const char* const LITE_TOTAL_SCORE_KEYS[] = {
    "liteTotalScore",         "liteTotalScoreEpisode1", "liteTotalScoreEpisode2",
    "liteTotalScoreEpisode3", "liteTotalScoreEpisode4",
};

// The table under name, when there is one.
bool findTable(const lua::LuaTable& table, const lang::String& name, lua::LuaTable& found) {
    // Leaves found untouched when there is no table under name, so callers must check the result
    // before using found.
    if (!table.isTable(name))
        return false;
    found = table.getTable(name);
    return true;
}

// A missing or non-boolean value counts as false, so getBoolean is only called on a real boolean.
bool isTrue(const lua::LuaTable& table, const char* name) { return table.isBoolean(name) && table.getBoolean(name); }

} // namespace

void GameLua::setGameCenter(GameCenter* client) { m_gameCenter = client; }

void GameLua::prepareiAd(AdSwitch* ads) { m_iAd = ads; }

// Replaces any earlier "gameCenter" table, which drops the previous player's entries. The client
// is stored first so the two loads reach it, and the loads start before enableGameCenter runs, so
// the scripts already see "loading" set.
void GameLua::prepareGameCenter(GameCenter* client, const lang::String& playerID, const lang::String& alias) {
    m_gameCenter = client;
    setBoolean("gameCenterEnabled", true);
    lua::LuaTable gameCenter(m_state);
    gameCenter.setTable("achievements", lua::LuaTable(m_state));
    gameCenter.setTable("leaderboards", lua::LuaTable(m_state));
    gameCenter.setString("localPlayerID", playerID);
    gameCenter.setString("localPlayerAlias", alias);
    setTable("gameCenter", gameCenter);
    getLeaderboardCategories();
    getAchievements();
    call("enableGameCenter");
}

void GameLua::hideLoadingInitGameCenter() { call("hideLoadingInitGameCenter"); }

// Keeps m_gameCenter and the "gameCenter" table and only clears the flags. The requests below can
// still reach the client.
void GameLua::removeGameCenter() {
    setBoolean("gameCenterEnabled", false);
    setNumber("localPlayerID", 0);
    call("disableGameCenter");
}

// Like removeGameCenter, but it also marks the game center as unsupported.
void GameLua::removeSupport() {
    setBoolean("gameCenterEnabled", false);
    setBoolean("gameCenterSupported", false);
    setNumber("localPlayerID", 0);
    call("disableGameCenter");
}

// Expects the "gameCenter" table built by prepareGameCenter.
void GameLua::getLeaderboardCategories() {
    getTable("gameCenter").getTable("leaderboards").setBoolean("loading", true);
    if (m_gameCenter)
        m_gameCenter->loadLeaderboardCategories();
}

void GameLua::setLeaderboardCategories(const Categories& titles) {
    lua::LuaTable leaderboards = getTable("gameCenter").getTable("leaderboards");
    leaderboards.setBoolean("loading", false);
    for (lang::HashtableIterator<lang::String, lang::String> it(titles); it.valid(); it.next()) {
        lua::LuaTable leaderboard(m_state);
        leaderboard.setString("title", it.value());
        leaderboard.setBoolean("posted", false);
        // Must come before the request, because requestLeaderboardScores looks the entry up and
        // does nothing for an unknown category. Each call replaces any entry with the same key and
        // resets "posted" to false.
        leaderboards.setTable(it.key(), leaderboard);
        // The top entry, and the player's own rank and score.
        requestLeaderboardScores(it.key(), 1, 1);
    }
}

void GameLua::getAchievements() {
    getTable("gameCenter").getTable("achievements").setBoolean("loading", true);
    if (m_gameCenter)
        m_gameCenter->loadAchievementMetaData();
}

// Entries made here replace earlier ones, so "completed" is lost until setAchievements runs again.
// "loading" stays true.
void GameLua::setAchievementMetaData(const lang::Array<AchievementData>& achievements) {
    lua::LuaTable table = getTable("gameCenter").getTable("achievements");
    for (int i = 0; i < achievements.size(); ++i) {
        lua::LuaTable achievement(m_state);
        achievement.setString("title", achievements[i].title);
        achievement.setString("achievedText", achievements[i].achievedDescription);
        table.setTable(achievements[i].identifier, achievement);
    }
    // Still loading: the player's progress comes next.
    if (m_gameCenter)
        m_gameCenter->loadAchievements();
}

void GameLua::setAchievements(const lang::Array<AchievementData>& achievements) {
    lua::LuaTable table = getTable("gameCenter").getTable("achievements");
    for (int i = 0; i < achievements.size(); ++i) {
        lua::LuaTable achievement;
        // Progress for an identifier that has no metadata entry is dropped.
        if (!findTable(table, achievements[i].identifier, achievement))
            continue;
        achievement.setBoolean("completed", achievements[i].completed);
        achievement.setBoolean("hidden", achievements[i].hidden);
        achievement.setNumber("percentComplete", achievements[i].percentComplete);
    }
    // Cleared even when the list is empty, so the scripts stop waiting after any answer.
    table.setBoolean("loading", false);
}

// An unknown category returns without setting "loading" and without asking the client.
void GameLua::requestLeaderboardScores(const lang::String& category, int first, int count) {
    lua::LuaTable leaderboard;
    if (!findTable(getTable("gameCenter").getTable("leaderboards"), category, leaderboard))
        return;
    leaderboard.setBoolean("loading", true);
    if (m_gameCenter)
        m_gameCenter->getLeaderboardScoresForRange(category, first, count);
}

// Results for a category that has no entry are discarded.
void GameLua::setLeaderboardScores(const lang::Array<ScoreData>& scores, const lang::String& category, int range,
                                   int localRank, int localScore) {
    lua::LuaTable gameCenter = getTable("gameCenter");
    lua::LuaTable leaderboard;
    if (!findTable(gameCenter.getTable("leaderboards"), category, leaderboard))
        return;
    leaderboard.setNumber("range", static_cast<float>(range));
    leaderboard.setNumber("localRank", static_cast<float>(localRank));
    leaderboard.setNumber("localScore", static_cast<float>(localScore));
    leaderboard.setBoolean("loading", false);
    for (int i = 0; i < scores.size(); ++i) {
        lua::LuaTable entry(m_state);
        entry.setString("playerID", scores[i].playerID);
        entry.setString("alias", scores[i].alias);
        entry.setNumber("rank", static_cast<float>(scores[i].rank));
        entry.setNumber("score", static_cast<float>(scores[i].value));
        entry.setString("formattedValue", scores[i].formattedValue);
        entry.setString("category", scores[i].category);
        // Scores are stored under their numeric rank in the same table as "title" and "posted", so
        // rank 1 goes to index 1. A later answer overwrites the ranks it repeats and leaves the
        // rest.
        leaderboard.setTable(scores[i].rank, entry);
    }
    if (isTrue(gameCenter, "safeToRefresh"))
        call("setIndicatorPositions");
}

// Marks the category as posted. If the script's "leaderboards" table names this category under one
// of the total-score keys, its top entry and the player's rank are loaded again. Without a boolean
// "isLiteVersion" and that table, only the flag is set.
void GameLua::highScoresPosted(const lang::String& category) {
    lua::LuaTable leaderboard;
    if (findTable(getTable("gameCenter").getTable("leaderboards"), category, leaderboard))
        leaderboard.setBoolean("posted", true);
    if (!isBoolean("isLiteVersion") || !isTable("leaderboards"))
        return;
    lua::LuaTable identifiers = getTable("leaderboards");
    const bool lite = getBoolean("isLiteVersion");
    const char* const* keys = lite ? LITE_TOTAL_SCORE_KEYS : FULL_TOTAL_SCORE_KEYS;
    // 5 and 8 are the lengths of LITE_TOTAL_SCORE_KEYS and FULL_TOTAL_SCORE_KEYS, so adding a key
    // to either array needs this count changed too.
    const int count = lite ? 5 : 8;
    for (int i = 0; i < count; ++i) {
        if (identifiers.isString(keys[i]) && identifiers.getString(keys[i]) == category) {
            requestLeaderboardScores(category, 1, 1);
            return;
        }
    }
}

// "showPopUpID" is set even for an unknown identifier. Marking the achievement completed keeps
// unlockAchievement from sending it again.
void GameLua::showAchievementPopUp(const lang::String& identifier) {
    lua::LuaTable achievements = getTable("gameCenter").getTable("achievements");
    achievements.setString("showPopUpID", identifier);
    lua::LuaTable achievement;
    if (findTable(achievements, identifier, achievement))
        achievement.setBoolean("completed", true);
    call("showAchievementPopUp");
}

void GameLua::stopMainMenuAnimation(const lang::String& which) {
    if (which == "leaderboard")
        call("hideLoadingLeaderboards");
    else if (which == "achievement")
        call("hideLoadingAchievements");
}

void GameLua::initGameCenter() {
    if (m_gameCenter)
        m_gameCenter->init();
}

void GameLua::showAchievements() {
    if (m_gameCenter)
        m_gameCenter->showAchievement();
}

void GameLua::showLeaderboards() {
    if (m_gameCenter)
        m_gameCenter->showLeaderboards();
}

// Sends only when enabled, known and not yet completed, and always reports 100 percent. The second
// argument is ignored.
void GameLua::unlockAchievement(lang::String identifier, lang::String) {
    lua::LuaTable gameCenter;
    lua::LuaTable achievements;
    lua::LuaTable achievement;
    if (isTrue(*this, "gameCenterEnabled") && findTable(*this, "gameCenter", gameCenter) &&
        findTable(gameCenter, "achievements", achievements) && findTable(achievements, identifier, achievement) &&
        !isTrue(achievement, "completed") && m_gameCenter)
        m_gameCenter->unlockAchievement(identifier, 100.0f);
}

// "posted" must be a boolean false: an entry without it, for example one not made by
// setLeaderboardCategories, never posts.
void GameLua::postHighscore(lang::String category, float score, bool skip) {
    lua::LuaTable gameCenter;
    lua::LuaTable leaderboards;
    lua::LuaTable leaderboard;
    // Once per sign-in: a leaderboard is posted until a report succeeds.
    if (!skip && isTrue(*this, "gameCenterEnabled") && findTable(*this, "gameCenter", gameCenter) &&
        findTable(gameCenter, "leaderboards", leaderboards) && findTable(leaderboards, category, leaderboard) &&
        leaderboard.isBoolean("posted") && !leaderboard.getBoolean("posted") && m_gameCenter)
        m_gameCenter->postHighscore(category, score);
}

// The script's numbers are converted to int with lang::Math::saturatedInt before the request.
void GameLua::getLeaderboardScoresForRange(lang::String category, float first, float count) {
    requestLeaderboardScores(category, lang::Math::saturatedInt(first), lang::Math::saturatedInt(count));
}

void GameLua::enableiAds() {
    if (m_iAd)
        m_iAd->enableAds();
}

void GameLua::disableiAds() {
    if (m_iAd)
        m_iAd->disableAds();
}

void GameLua::doNothing() {}

} // namespace gamecore
