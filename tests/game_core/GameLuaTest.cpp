/*
 * Tests for the Lua binding of GameLua. Scripts run through the fixture's run, evaluate and
 * errorOf helpers, and the results are read back from the game's getters, the host's log, the
 * analytics recorder and the user and data folders. The fixture starts a game for each test and
 * puts back the two static translation limits afterwards, because setMaxTranslation changes them
 * for every later test. A parameterized suite gives each bound method an argument of the wrong
 * type and compares a snapshot of observable state before and after the call.
 */
#include <GameLua.h>

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <pf/DeviceID.h>

#include "DeviceIDImpl.h"
#include "game_core/GameFixture.h"
#include "support/ClipPlays.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

using gamecore::GameLua;

namespace {

class GameLuaTest : public GameFixture {
protected:
    // Starting in the constructor means each test body begins with scripts already callable.
    GameLuaTest() { start(); }
    ~GameLuaTest() override {
        // The defaults are restored as a pair so that the squared value stays the square of the
        // limit: 2 squared is 4.
        GameLua::sm_maxTranslation = 2.0f;
        GameLua::sm_maxTranslationSquared = 4.0f;
    }
};

TEST_F(GameLuaTest, TheMethodTableIsWhatScriptsSeeInItsOrder) {
    // Every row a function of its own, besides the fixture's calculatePlaytime.
    run("count = 0 for k, v in _G.pairs(this) do if _G.type(v) == 'function' then count = count + 1 end end");
    // The one extra function is calculatePlaytime, which the fixture adds beside the bound
    // methods.
    EXPECT_EQ(GameLua::SCRIPT_METHOD_COUNT + 1, game().getNumber("count"));

    // Published again into the emptied table, the names arrive in the
    // table's order; a name published twice would arrive once.
    run("local names = {} "
        "for k, v in _G.pairs(this) do "
        "    if _G.type(v) == 'function' and k ~= 'calculatePlaytime' then names[#names + 1] = k end "
        "end "
        "for _, k in _G.ipairs(names) do this[k] = nil end "
        "order = {} "
        "_G.setmetatable(this, {__newindex = function(t, k, v) order[#order + 1] = k _G.rawset(t, k, v) end})");
    // __newindex fires only for keys absent from the table, so the names were removed first and
    // every republished name is recorded once.
    game().registerMethods();
    // The metatable is dropped so that later assignments to this are not recorded in order.
    run("_G.setmetatable(this, nil)");
    lua::LuaTable order = game().getTable("order");
    ASSERT_EQ(GameLua::SCRIPT_METHOD_COUNT, order.size());
    for (int i = 0; i < GameLua::SCRIPT_METHOD_COUNT; ++i) {
        const lua::ScriptMethod<GameLua>& method = GameLua::SCRIPT_METHODS[i];
        // Lua arrays start at 1, so table row i + 1 must hold method i.
        EXPECT_STREQ(method.name, order.getString(i + 1).c_str()) << i + 1;
        // Each name must also resolve to a function when used bare in script code, not only
        // through this.
        EXPECT_EQ("function", evaluate(std::string("_G.type(") + method.name + ")")) << method.name;
    }
}

// What a call that the binding refuses could have changed.
std::string observableState(GameLua& game, const TestHost& host, const RecordingAnalytics& analytics,
                            const testsupport::TempDir& user, const testsupport::TempDir& data) {
    // Fields are joined with separators, so a change in any of them alters the string and fails
    // the equality check.
    std::string state = host.log + "|" + std::to_string(analytics.events.size()) + "|";
    // Booleans and ints are cast to float to share one list; std::to_string prints six decimals,
    // so small float changes still show.
    for (float value :
         {static_cast<float>(game.physicsEnabled()), static_cast<float>(game.editing()), game.physicsSimulationScale(),
          game.worldScale(), game.topLeftX(), game.topLeftY(), static_cast<float>(game.levelLimitLeft()),
          static_cast<float>(game.levelLimitRight()), GameLua::sm_maxTranslation, GameLua::sm_maxTranslationSquared})
        state += std::to_string(value) + ",";
    // Only the names of top-level entries are captured, so a created file or folder shows up but a
    // changed file's content does not.
    for (const testsupport::TempDir* folder : {&user, &data})
        for (const auto& entry : std::filesystem::directory_iterator(folder->path()))
            state += entry.path().filename().string() + ",";
    return state;
}

// One rejected call: a label for the row, the script text, and the exact error text expected back,
// spelling included.
struct WrongType {
    const char* name;
    const char* call;
    const char* error;
};

class GameLuaWrongType : public GameLuaTest, public testing::WithParamInterface<WrongType> {};

TEST_P(GameLuaWrongType, FailsWithTheBindingsErrorAndChangesNothing) {
    const WrongType& row = GetParam();
    // Gives the settings table content, so that a save row which went through would have had
    // something to write.
    run("settings.volume = 0.5");
    const std::string before = observableState(game(), host, analytics, user, data);
    // errorOf yields the message of the failing script call, compared as whole text.
    EXPECT_EQ(row.error, errorOf(row.call));
    EXPECT_EQ(before, observableState(game(), host, analytics, user, data));
}

INSTANTIATE_TEST_SUITE_P(
    GameLua, GameLuaWrongType,
    testing::Values(
        WrongType{"PrintOfANumber", "print(5)", "Excepted type STRING at stack position 1 but found NUMBER"},
        WrongType{"PhysicsSwitchOfANumber", "setPhysicsEnabled(1)",
                  "Excepted type BOOLEAN at stack position 1 but found NUMBER"},
        WrongType{"ScaleOfANumericText", "setPhysicsSimulationScale('2')",
                  "Excepted type NUMBER at stack position 1 but found STRING"},
        WrongType{"TopLeftWithoutY", "setTopLeft(1)", "Excepted type NUMBER at stack position 2 but found INVALID"},
        WrongType{"EditingOfAText", "setEditing('true')", "Excepted type BOOLEAN at stack position 1 but found STRING"},
        WrongType{"WorldScaleOfATable", "setWorldScale({})",
                  "Excepted type NUMBER at stack position 1 but found TABLE"},
        WrongType{"LevelLimitsFourthABoolean", "setLevelLimits(1, 2, 3, true)",
                  "Excepted type NUMBER at stack position 4 but found BOOLEAN"},
        WrongType{"GameOnOfNil", "setGameOn(nil)", "Excepted type BOOLEAN at stack position 1 but found NIL"},
        WrongType{"MaxTranslationOfANumericText", "setMaxTranslation('3')",
                  "Excepted type NUMBER at stack position 1 but found STRING"},
        WrongType{"SaveWithANumberForTheFlag", "saveLuaFile('settings.lua', 'settings', 1)",
                  "Excepted type BOOLEAN at stack position 3 but found NUMBER"},
        WrongType{"SaveWithANumberForTheName", "saveLuaFile(1, 'settings', true)",
                  "Excepted type STRING at stack position 1 but found NUMBER"},
        WrongType{"CreateDirectoryOfANumber", "createDirectory(1)",
                  "Excepted type STRING at stack position 1 but found NUMBER"},
        WrongType{"CheckDirectoryOfABoolean", "checkDirectory(false)",
                  "Excepted type STRING at stack position 1 but found BOOLEAN"},
        WrongType{"CheckForLuaFileOfANumber", "checkForLuaFile(7)",
                  "Excepted type STRING at stack position 1 but found NUMBER"},
        WrongType{"EventOfATable", "logFlurryEvent({})", "Excepted type STRING at stack position 1 but found TABLE"},
        WrongType{"EventWithANumberValue", "logFlurryEventWithParam('e', 'k', 3)",
                  "Excepted type STRING at stack position 3 but found NUMBER"},
        WrongType{"EventWithoutItsTable", "logFlurryEventWithParams('e')",
                  "Excepted type STRING at stack position 2 but found INVALID"},
        WrongType{"PostWithANumberToSkip", "postHighscore('A', 5, 1)",
                  "Excepted type BOOLEAN at stack position 3 but found NUMBER"},
        WrongType{"UnlockWithoutItsText", "unlockAchievement('a')",
                  "Excepted type STRING at stack position 2 but found INVALID"},
        WrongType{"RangeOfATextCount", "getLeaderboardScoresForRange('A', 1, '1')",
                  "Excepted type NUMBER at stack position 3 but found STRING"}),
    testsupport::RowName());

TEST_F(GameLuaTest, SettersStoreWhatTheScriptsGive) {
    run("setPhysicsEnabled(true) setEditing(true) setPhysicsSimulationScale(0.25) setTopLeft(-3.5, 7) "
        "setLevelLimits(-12.7, 5, 99.9, 7) setMaxTranslation(3)");
    EXPECT_TRUE(game().physicsEnabled());
    EXPECT_EQ("true", evaluate("isPhysicsEnabled()"));
    EXPECT_TRUE(game().editing());
    EXPECT_EQ(0.25f, game().physicsSimulationScale());
    EXPECT_EQ(-3.5f, game().topLeftX());
    EXPECT_EQ(7.0f, game().topLeftY());
    // Fractional limits are truncated toward zero: -12.7 gives -12 and 99.9 gives 99.
    EXPECT_EQ(-12, game().levelLimitLeft()) << "toward zero";
    EXPECT_EQ(99, game().levelLimitRight());
    EXPECT_EQ(3.0f, GameLua::sm_maxTranslation);
    // setMaxTranslation also stores the square, so 3 gives 9.
    EXPECT_EQ(9.0f, GameLua::sm_maxTranslationSquared);

    // NaN becomes 0, and 1e30, beyond int range, clamps to INT_MAX.
    run("setLevelLimits(0/0, 0, 1e30, 0)");
    EXPECT_EQ(0, game().levelLimitLeft()) << "NaN";
    EXPECT_EQ(INT_MAX, game().levelLimitRight());
    // Large negative values and minus infinity both clamp to INT_MIN.
    run("setLevelLimits(-1e30, 0, -1/0, 0)");
    EXPECT_EQ(INT_MIN, game().levelLimitLeft());
    EXPECT_EQ(INT_MIN, game().levelLimitRight());

    // A call with extra arguments still applies its first one; the rest are dropped without error.
    run("setEditing(false, 'ignored', 3)");
    EXPECT_FALSE(game().editing()) << "arguments past the method's own are ignored";
}

TEST_F(GameLuaTest, ApplicationRequestsGoToTheHost) {
    run("setWorldScale(2) setGameOn(true) setGameOn(false) requestExit()");
    EXPECT_EQ(2.0f, game().worldScale());
    // The host sees the requests in call order. setGameOn(true) becomes allowSleep(false) and
    // setGameOn(false) becomes allowSleep(true); the zoom value is printed with six decimals.
    EXPECT_EQ("zoom(2.000000);allowSleep(false);allowSleep(true);quit;", host.log);
}

TEST_F(GameLuaTest, DiagnosticsRunWithoutAnEffect) {
    // The text with format directives and the empty text show that print takes any string. Neither
    // print, printGlobals nor plain assignments, including an integer key on this, reach the host.
    run("print('%s%n%d') print('') printGlobals() x = 1 this[1] = 2");
    EXPECT_EQ("", host.log);
}

TEST_F(GameLuaTest, PublishesTheScreenTheInputTablesAndTheSavedTables) {
    // 64 by 32 is the screen size the fixture sets up.
    EXPECT_EQ("64", evaluate("screenWidth"));
    EXPECT_EQ("32", evaluate("screenHeight"));
    for (const char* name : {"keyPressed", "keyReleased", "keyHold", "cursor", "clippedText", "objects", "highscores",
                             "settings", "levelStarTable"})
        EXPECT_EQ("table", evaluate(std::string("_G.type(") + name + ")")) << name;
}

TEST_F(GameLuaTest, PublishesTheDigestOfTheDeviceIdentifier) {
    const lang::String identifier = "0123456789abcdef0123456789abcdef01234567";
    // The identifier is set before start so that the new game publishes it, then cleared so that
    // later tests do not inherit it.
    pf::DeviceIDImpl::setIdentifier(identifier);
    start();
    pf::DeviceIDImpl::setIdentifier("");
    EXPECT_EQ(std::string(pf::DeviceID::hashIdentifier(identifier).c_str()), evaluate("uniqueDeviceId"));
    // The published value is the digest of the identifier, not the identifier, and it is 56
    // characters long.
    EXPECT_EQ(56u, evaluate("uniqueDeviceId").size());
}

TEST_F(GameLuaTest, ActivationReachesTheScriptsOnceTheGameLogicRuns) {
    run("log = '' function gameResumed() log = log .. 'resumed;' end function gamePaused() log = log .. 'paused;' end "
        "function updateValues() end");
    // Before any game logic is loaded, activation must not reach the script callbacks, so the log
    // stays empty.
    game().activate(true);
    game().activate(false);
    EXPECT_EQ("", evaluate("log"));

    writeDataScript("gamelogic.lua", "loaded = true");
    // Compiling gamelogic.lua from the data folder is what makes gameLogicLoaded true.
    game().compile(data.file("gamelogic.lua").c_str());
    ASSERT_TRUE(game().gameLogicLoaded());
    game().activate(true);
    game().activate(false);
    // Once game logic is loaded, activate(true) calls gameResumed and activate(false) calls
    // gamePaused, in that order.
    EXPECT_EQ("resumed;paused;", evaluate("log"));
}

TEST_F(GameLuaTest, StartUpAssetsThenTheClipLimitsOfTracksZeroToFour) {
    run("assets = 0 function createStartUpAssets() assets = assets + 1 end");
    // Each createAssets call runs the script's createStartUpAssets once; the second call below
    // brings the count to 2.
    game().createAssets();
    EXPECT_EQ("1", evaluate("assets"));

    // Mono, 16 bits, 22050 Hz; the 22050 samples below make one second of silence, passed as a
    // byte length of twice the sample count.
    audio::AudioConfiguration layout{1, 16, 22050};
    audio::AudioOutput* output = resources->createAudioOutput(layout);
    output->startOutput();
    std::vector<short> silence(22050);
    lang::Ptr<audio::AudioClip> clip =
        new audio::AudioClip(output, silence.data(), static_cast<int>(silence.size() * sizeof(short)), layout);
    game().createAssets();
    EXPECT_EQ("2", evaluate("assets"));
    // Of 20 attempted plays per track, these are the counts accepted on tracks zero to four.
    const int limits[] = {16, 4, 6, 3, 3};
    for (int track = 0; track < 5; ++track)
        EXPECT_EQ(limits[track], testsupport::acceptedPlays(*output, clip, track, 20)) << "track " << track;
    // Output is stopped before the clip and the output go out of scope.
    output->stopOutput();
}

} // namespace
