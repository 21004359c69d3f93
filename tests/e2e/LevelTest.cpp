#include "GameRun.h"
#include "Scripts.h"

#include "support/LoopbackHttpServer.h"
#include "support/Pixels.h"
#include "support/RowName.h"
#include "support/TempDir.h"

#include <io/FileInputStream.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace e2etest;

namespace {

float number(GameRun& run, const std::string& expression) {
    return std::strtof(run.evaluate(expression).c_str(), nullptr);
}

bool shotDone(GameRun& run) { return run.value("play.phase") == "aim" || run.value("play.phase") == "result"; }

// Whether the next update draws the first line of the hint; the texts are
// recorded (GameRun::recordTexts).
bool hintShown(GameRun& run, const std::string& hint) {
    for (const std::string& text : run.textsOfNextUpdate())
        if (hint.find(text) == 0 && !text.empty())
            return true;
    return false;
}

bool ballRed(std::uint32_t pixel) {
    const int r = pixel >> 24, g = (pixel >> 16) & 0xff, b = (pixel >> 8) & 0xff;
    return r > 180 && g < 130 && b < 130;
}

class LevelTest : public testing::Test {
protected:
    Home home;
    GameRun run{home};

    // Launches the game without an input script and enters a level from the
    // menu; true once the level waits for its first shot.
    bool play(int level) {
        run.launch("");
        return run.runTo(3) && enterLevel(run, level);
    }
};

TEST_F(LevelTest, TheLiftOfLevelFourKeepsItsGemsWithoutAShot) {
    ASSERT_TRUE(play(4));
    ASSERT_EQ("level4", run.value("play.id"));
    // Past the lift's top, where it stops.
    run.runTo(run.updates() + 300);
    EXPECT_EQ("3", run.value("play.gems"));
    EXPECT_EQ(0, number(run, "totalScore()"));
    EXPECT_EQ("table", run.value("objects.world.gem1"));
}

TEST_F(LevelTest, TheFirstFrameOfALevelShowsItsSkyAndTheShotCounterBallTurnsInItsSlot) {
    run.launch(FIRST_LEVEL_SCRIPT);
    ASSERT_TRUE(run.runUntil(100, [&] { return run.value("state.screen") == "play"; }));
    const std::string first = home.framePath("level-first-frame.png");
    run.dumpFrame(run.updates(), first);
    run.recordTexts();
    const std::string hint = run.evaluate("res.getString(HINTS, 'HINT_level1')");
    ASSERT_TRUE(run.runUntil(200, [&] { return run.value("play.phase") == "aim"; }));
    keepFrame(first);
    // The meadow's sky (135, 206, 250 in a 16-bit frame), not the loading
    // screen's colour.
    EXPECT_EQ(0x84CFF7FFu, testsupport::readPng(first).at(4, 4));

    // The hint shows until the first shot and never again.
    EXPECT_NE(std::string::npos, hint.find("Drag the ball"));
    EXPECT_TRUE(hintShown(run, hint));

    // A shot pulled forwards flies backwards and spins the other way. The
    // counter's ball turns with it about its own centre: its slot shows it,
    // and the point where turning about the screen's origin would put it
    // shows none of it.
    run.drag(SLING_X, SLING_Y, SLING_X + 90, SLING_Y + 20);
    ASSERT_EQ("flight", run.value("play.phase"));
    const std::string flight = home.framePath("level-flight.png");
    int ghostPlaces = 0;
    for (int frame = 0; frame < 30 && run.value("play.phase") == "flight"; ++frame) {
        run.dumpFrame(run.updates(), flight);
        EXPECT_FALSE(hintShown(run, hint)) << "the hint came back";
        const float a = number(run, "getAngle(play.flying)");
        // Turned about the screen point (824, 110), the sprite's centre
        // (14, 14 of a rectangle drawn at 810, 96) lands here.
        const float gx = std::cos(a) * -810 - std::sin(a) * -96 + 824 + 810;
        const float gy = std::sin(a) * -810 + std::cos(a) * -96 + 110 + 96;
        const testsupport::Pixels pixels = testsupport::readPng(flight);
        EXPECT_TRUE(ballRed(pixels.at(824, 110))) << "the ball in its slot, turned by " << a;
        if (gx < 0 || gx >= 1024 || gy < 0 || gy >= 768)
            continue;
        ++ghostPlaces;
        keepFrame(flight);
        EXPECT_FALSE(ballRed(pixels.at(static_cast<int>(gx), static_cast<int>(gy)))) << gx << ", " << gy;
    }
    EXPECT_GT(ghostPlaces, 0) << "no turn of the ball put the old ghost on the screen";
    ASSERT_TRUE(run.runUntil(600, [&] { return shotDone(run); }));
    EXPECT_FALSE(hintShown(run, hint));
}

// The hint waits while the level is paused, as its lines would meet the
// pause page's panel, and is back on resume.
TEST_F(LevelTest, TheHintWaitsWhileTheLevelIsPaused) {
    ASSERT_TRUE(play(1));
    const std::string hint = run.evaluate("res.getString(HINTS, 'HINT_level1')");
    run.recordTexts();
    EXPECT_TRUE(hintShown(run, hint));
    run.tap(PAUSE_X, PAUSE_Y);
    ASSERT_EQ("true", run.value("state.paused"));
    EXPECT_FALSE(hintShown(run, hint));
    run.tap(MIDDLE, PAUSE_RESUME);
    ASSERT_EQ("false", run.value("state.paused"));
    EXPECT_TRUE(hintShown(run, hint));
}

// Every level's hint, in each language, drawn by the first level's HUD in
// its place: each line of it lies inside the hint's panel, and the panel on
// the screen.
TEST_F(LevelTest, EveryHintLiesInsideItsPanelInEveryLanguage) {
    ASSERT_TRUE(play(1));
    // The texts and panels drawn, as screen rectangles.
    run.script("local drawText0, panel0 = drawText, panel "
               "function drawText(set, id, x, y, scale, vertical, horizontal) "
               "  local s, k = res.getString(set, id), scale or 1 "
               "  local h = res.getFontMaxAscending() + res.getFontMaxDescending() "
               "  e2eDrawn[#e2eDrawn + 1] = { text = s, x0 = x, y0 = y, x1 = x + res.getStringWidth(s) * k, "
               "                              y1 = y + h * k, anchored = vertical or horizontal } "
               "  return drawText0(set, id, x, y, scale, vertical, horizontal) "
               "end "
               "function panel(x0, y0, x1, y1, alpha) "
               "  e2eDrawn[#e2eDrawn + 1] = { x0 = x0, y0 = y0, x1 = x1, y1 = y1 } "
               "  return panel0(x0, y0, x1, y1, alpha) "
               "end "
               "e2eHints = {} "
               "for _, level in ipairs(levelList) do e2eHints[#e2eHints + 1] = level.id end "
               "e2eHints[#e2eHints + 1] = dailyLevel.id");
    // What lies outside: the lines of the hint drawn after its panel that
    // are not inside it.
    const char* const outside = "local hint, out, box = res.getString(HINTS, 'HINT_' .. play.id), '', nil "
                                "for _, d in ipairs(e2eDrawn) do "
                                "  if not d.text then box = d "
                                "  elseif d.text ~= '' and string.find(hint, d.text, 1, true) then "
                                "    if d.anchored or not box or d.x0 < box.x0 or d.y0 < box.y0 or d.x1 > box.x1 or "
                                "        d.y1 > box.y1 or box.y1 > screenHeight then "
                                "      out = out .. d.text .. ' | ' "
                                "    end "
                                "  end "
                                "end "
                                "return out";
    for (const char* language : {"en_EN", "de_DE"}) {
        run.script(std::string("setLanguage('") + language + "') res.loadLocale(HINTS, '" + language + "')");
        for (int i = 1; run.value("e2eHints." + std::to_string(i)) != "nil"; ++i) {
            const std::string id = run.value("e2eHints." + std::to_string(i));
            run.script("play.id = '" + id + "' e2eDrawn = {}");
            ASSERT_TRUE(run.runTo(run.updates() + 1));
            EXPECT_EQ("", run.evaluate("(function() " + std::string(outside) + " end)()")) << language << " " << id;
        }
    }
    EXPECT_EQ("aim", run.value("play.phase")) << "the hint shows until the first shot";
}

TEST_F(LevelTest, AGemKnockedOffWholeIsTakenAndTheMillIsNotWaitedFor) {
    ASSERT_TRUE(play(3));
    // The gems taken, with the strength they had left.
    run.script("e2eTaken = '' "
               "local destroy = destroyBlock "
               "function destroyBlock(name) "
               "  local w = objects.world[name] "
               "  if w.target then e2eTaken = e2eTaken .. name .. ':' .. w.strength .. ' ' end "
               "  return destroy(name) "
               "end");
    run.drag(SLING_X, SLING_Y, 60, 505);
    ASSERT_TRUE(run.runUntil(600, [&] { return shotDone(run); }));
    EXPECT_EQ("gem1:2 ", run.value("e2eTaken")) << "knocked off its tower, whole";
    EXPECT_EQ("1", run.value("play.gems"));
    run.tap(PAUSE_X, PAUSE_Y);
    run.tap(MIDDLE, PAUSE_MENU);

    // The windmill turns for ever: a shot ends once everything else rests.
    ASSERT_TRUE(enterLevel(run, 2));
    run.drag(SLING_X, SLING_Y, 60, 545);
    const int launched = run.updates();
    ASSERT_TRUE(run.runUntil(600, [&] { return shotDone(run); }));
    EXPECT_LT(run.updates() - launched, 150);
}

TEST_F(LevelTest, ABlockBreaksWithNothingLeftAndHoldsWithALittle) {
    ASSERT_TRUE(play(1));
    run.script("e2eBlocks = {} "
               "for _, name in ipairs(sortedKeys(objects.world)) do "
               "  local w = objects.world[name] "
               "  if type(w.strength) == 'number' and not w.target then e2eBlocks[#e2eBlocks + 1] = name end "
               "end "
               "objects.world[e2eBlocks[1]].strength = 0 objects.world[e2eBlocks[2]].strength = 0.01 "
               "removeBlocks({[e2eBlocks[1]] = true, [e2eBlocks[2]] = true})");
    EXPECT_EQ("nil", run.evaluate("objects.world[e2eBlocks[1]]"));
    EXPECT_EQ("table", run.evaluate("type(objects.world[e2eBlocks[2]])"));
}

TEST_F(LevelTest, TheLevelAsItStandsIsSavedBesideTheLevelsAndReadsBack) {
    const std::string saved = home.dataPath() + "/data_ipad/levels/edited_level1.lua";
    ASSERT_TRUE(play(1));
    run.tap(PAUSE_X, PAUSE_Y);
    run.recordTexts();
    const std::vector<std::string> pause = run.textsOfNextUpdate();
    EXPECT_NE(std::find(pause.begin(), pause.end(), "Save level"), pause.end());
    EXPECT_NE(std::find(pause.begin(), pause.end(), "Sound"), pause.end());
    run.tap(PAUSE_SAVE_X, PAUSE_SAVE_Y);
    EXPECT_EQ("Level saved as", run.value("popup.title"));
    EXPECT_EQ(saved, run.value("popup.text")) << "where it is";
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(std::string::npos, testsupport::TempDir::read(saved).find("\n\n")) << "no empty lines";

    lua::LuaState state;
    lua::LuaTable level(&state);
    io::FileInputStream in(saved.c_str());
    level.readData(&in);
    EXPECT_EQ("meadow", std::string(level.getString("theme").c_str()));
    EXPECT_EQ("gem", std::string(level.getTable("world").getTable("gem1").getString("definition").c_str()));
    EXPECT_EQ(3, level.getTable("counts").getTable("shots").size());
}

// The level of the day, which does not wait for the world to rest after a
// shot, kept in the user's folder as a download leaves it; its last words
// may change it (a later assignment wins).
struct DailyRow {
    const char* name;
    const char* change;
    // Shots the level has left when its second shot has taken its last gem.
    int shotsLeft;
};

const DailyRow DAILY_ROWS[] = {
    {"TwoShotsOfThree", "", 1},
    // The same two shots are the level's last.
    {"TheLastTwoShots", "counts = { shots = { 'kivoNormal', 'kivoHeavy' } }", 0},
};

class DailyLevelTest : public LevelTest, public testing::WithParamInterface<DailyRow> {};

INSTANTIATE_TEST_SUITE_P(Shots, DailyLevelTest, testing::ValuesIn(DAILY_ROWS), testsupport::RowName());

// The first shot takes a gem; the second knocks the other's tower so that
// its gem goes only after the shot has ended, the world still moving.
TEST_P(DailyLevelTest, ALevelEndsClearedWithItsLastGemAndTheBonusForTheShotsLeft) {
    home.keepLevel("daily", home.levelText("server/levels/daily.lua") + "\n" + GetParam().change + "\n");
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    run.tap(MIDDLE, MENU_DAILY);
    ASSERT_TRUE(run.runUntil(300, [&] { return run.value("play.phase") == "aim"; }));
    // The points of the blocks taken, and the phase in which each gem went.
    run.script("e2eBlocks, e2eGems = 0, '' "
               "local destroy = destroyBlock "
               "function destroyBlock(name) "
               "  local w = objects.world[name] "
               "  e2eBlocks = e2eBlocks + (blockTable.definitions[w.definition].score or 0) "
               "  if w.target then e2eGems = e2eGems .. play.phase .. play.shot .. ' ' end "
               "  return destroy(name) "
               "end");
    const float pulls[][2] = {{40, 530}, {80, 580}};
    for (const auto& pull : pulls) {
        run.runTo(run.updates() + 20);
        run.drag(SLING_X, SLING_Y, pull[0], pull[1]);
        ASSERT_TRUE(run.runUntil(900, [&] { return shotDone(run); }));
    }
    ASSERT_TRUE(run.runUntil(300, [&] { return run.value("play.phase") == "result"; }));
    EXPECT_EQ("true", run.value("play.result.cleared")) << "gems went at " << run.value("e2eGems");
    EXPECT_EQ("2", run.value("play.shot")) << "shots taken";
    EXPECT_EQ(GetParam().shotsLeft * 2000, number(run, "scoreTable.bonus - e2eBlocks"));
    if (GetParam().shotsLeft == 0)
        return;
    EXPECT_EQ("settle1 aim3 ", run.value("e2eGems")) << "the last gem went after its shot";

    // The world runs on under the result, and the ball and the blocks score
    // on: the HUD shows the result's score all the same.
    run.recordTexts();
    const std::string score = run.value("play.result.score");
    for (int i = 0; i < 20; ++i) {
        const std::vector<std::string> texts = run.textsOfNextUpdate();
        int scores = 0;
        for (size_t j = 0; j + 1 < texts.size(); ++j)
            if (texts[j] == "Score") {
                ++scores;
                EXPECT_EQ(score, texts[j + 1]) << "update " << i;
            }
        ASSERT_EQ(2, scores) << "the HUD's and the result's";
    }
    EXPECT_GT(number(run, "totalScore() - play.result.score"), 0) << "nothing scored under the result";
}

// The menu's level of the day and one shot, as a player's input script.
const char* const DAILY_REPLAY_SCRIPT = R"(
10 touch down 1 512 380
12 touch up 1 512 380
80 touch down 1 126 502
81 touch move 1 83 516
82 touch move 1 40 530
83 touch up 1 40 530
)";
// A frame of the result, the world at rest.
constexpr int DAILY_REPLAY_END = 205;

struct Replay {
    std::string result;
    std::string frame;
};

// The level of the day with one shot, replayed on the virtual clock from
// fresh folders; the level server answers its query after a pause of real
// time. Returns the analytics line of the level's end and the last frame.
Replay replayDaily(int pauseMs, const std::string& name) {
    testsupport::LoopbackHttpServer server;
    Home home;
    const std::string level = home.keepLevel("daily", home.levelText("server/levels/daily.lua") +
                                                          "\ncounts = { shots = { 'kivoNormal' } }\n");
    std::filesystem::remove(home.documentsPath() + "/daily.lua");
    GameRun run(home);
    run.presetSave("settings.lua", "musicOn = false\nlevelServer = \"" + server.url("") + "\"\n");
    testsupport::LoopbackHttpServer::Reply query =
        testsupport::LoopbackHttpServer::ok("url," + server.url("/daily.lua") + ",today,T,seconds-to-next,60,error,0");
    query.pauseMs = pauseMs;
    server.push(query);
    server.push(testsupport::LoopbackHttpServer::ok(level));
    run.launch(DAILY_REPLAY_SCRIPT);
    const std::string frame = home.framePath(name);
    run.dumpFrame(DAILY_REPLAY_END, frame);
    run.runTo(DAILY_REPLAY_END + 1);
    std::string line;
    std::istringstream analytics(testsupport::TempDir::read(home.documentsPath() + "/analytics.jsonl"));
    for (std::string l; std::getline(analytics, l);)
        if (l.find("Level finished") != std::string::npos)
            line = l;
    keepFrame(frame);
    return {line, testsupport::TempDir::read(frame)};
}

// The loading screen takes the download at the first frame that asks for it,
// whatever real time the server takes: the replays end alike.
TEST(DailyReplayTest, TwoReplaysOnTheVirtualClockEndAlike) {
    const Replay quick = replayDaily(0, "daily-quick.png");
    const Replay slow = replayDaily(300, "daily-slow.png");
    EXPECT_NE(std::string::npos, quick.result.find("\"level\":\"daily\"")) << "no result";
    EXPECT_EQ(quick.result, slow.result);
    EXPECT_FALSE(quick.frame.empty());
    EXPECT_TRUE(quick.frame == slow.frame) << "the last frames differ";
}

} // namespace
