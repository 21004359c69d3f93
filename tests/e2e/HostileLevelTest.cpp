#include "GameRun.h"
#include "Scripts.h"

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using e2etest::GameRun;
using testsupport::LoopbackHttpServer;

namespace {

// A small level the game plays: a post with a gem on a hinge, ground, a sun.
const char BASE[] = "theme = 'meadow'\n"
                    "physicsToWorld = 20\n"
                    "counts = { shots = { 'kivoNormal', 'kivoHeavy' } }\n"
                    "kivoCameraData = { x = -40, y = -640, scale = 0.9 }\n"
                    "castleCameraData = { x = 180, y = -640, scale = 0.9 }\n"
                    "themeSprites = { { name = 'sun', sprite = 'SUN', x = 820, y = -430, scaleX = 1, scaleY = 1, "
                    "                   angle = 0, layer = 0 } }\n"
                    "world = { ground = { definition = 'ground', x = 60, y = 5, angle = 0 },\n"
                    "          post = { definition = 'millPost', x = 30, y = -3, angle = 0 },\n"
                    "          gem = { definition = 'gem', x = 30, y = -6, angle = 0 } }\n"
                    "joints = { hinge = { type = 3, name = 'hinge', end1 = 'post', end2 = 'gem', x1 = 0, y1 = -3, "
                    "                     x2 = 0, y2 = 0, limit = true, lowerLimit = -0.5, upperLimit = 0.5 } }\n"
                    "events = {}\n";

const char REFUSED[] = "Level not playable";
// A level the reader refuses counts as one that could not be had.
const char NOT_HAD[] = "No level today";

struct HostileRow {
    const char* name;
    // Assigned after the base level, so it replaces what the base says.
    std::string change;
    // The title of the message the player sees; empty for any.
    std::string title;
};

// A world of count boxes side by side on the ground.
std::string boxes(int count) {
    std::string world = "world = { ground = { definition = 'ground', x = 60, y = 5, angle = 0 }";
    for (int i = 0; i < count; ++i)
        world += ", b" + std::to_string(i) + " = { definition = 'woodBox', x = " + std::to_string(i % 4000) +
                 ", y = 0, angle = 0 }";
    return world + " }";
}

// count shots of the normal ball.
std::string shots(int count) {
    std::string list = "counts = { shots = { 'kivoNormal'";
    for (int i = 1; i < count; ++i)
        list += ", 'kivoNormal'";
    return list + " } }";
}

// Levels that the data reader takes and the game cannot play.
const HostileRow HOSTILE_ROWS[] = {
    {"TextForANumber", "world = { box = { definition = 'woodBox', x = 'ten', y = 0, angle = 0 } }", REFUSED},
    {"NotANumber", "world = { box = { definition = 'woodBox', x = 0/0, y = 0, angle = 0 } }", REFUSED},
    {"BeyondFloats", "castleCameraData = { x = 1e39, y = 0, scale = 1 }", REFUSED},
    {"NoWorld", "world = nil", REFUSED},
    {"NoShots", "counts = {}", REFUSED},
    {"ShotNotAProjectile", "counts = { shots = { 'woodBox' } }", REFUSED},
    {"CameraScaleZero", "kivoCameraData = { x = 0, y = 0, scale = 0 }", REFUSED},
    {"ThemeClimbingOut", "theme = '../../../etc/passwd'", REFUSED},
    {"BooleanKey", "world = { [true] = { definition = 'woodBox', x = 0, y = 0, angle = 0 } }", REFUSED},
    {"TableKey", "world = { [{}] = { definition = 'woodBox', x = 0, y = 0, angle = 0 } }", REFUSED},
    {"NumberKey", "world = { { definition = 'woodBox', x = 0, y = 0, angle = 0 } }", REFUSED},
    {"NameWithANulByte", "world = { ['a\\0b'] = { definition = 'woodBox', x = 0, y = 0, angle = 0 } }", REFUSED},
    {"FaultInANameWithANulByte", "world = { ['a\\0b'] = { definition = 'woodBox', x = 'ten', y = 0, angle = 0 } }",
     REFUSED},
    // The data reader may refuse function values or drop them: either way
    // the game is back at its menu with a message.
    {"FunctionValue", "kivoCameraData = { x = function() end, y = 0, scale = 1 }", ""},
    {"UnknownWeather", "weather = { effect = 'lava', rate = 3 }", REFUSED},
    {"ThemeSpriteWithoutNumbers", "themeSprites = { { name = 's', sprite = 'SUN' } }", REFUSED},
    {"EventsNotAList", "events = 5", REFUSED},
    {"EventNotATable", "events = { 5 }", REFUSED},
    {"EventDestroyingANumber", "events = { { shot = 1, destroyJoint = 7 } }", REFUSED},
    // Refused by a native method while the level is built.
    {"JointToNothing",
     "joints = { j = { type = 3, name = 'j', end1 = 'post', end2 = 'nothing', x1 = 0, y1 = 0, x2 = 0, y2 = 0 } }",
     REFUSED},
    {"JointWithoutAName", "joints = { j = { type = 3, end1 = 'post', end2 = 'gem', x1 = 0, y1 = 0, x2 = 0, y2 = 0 } }",
     REFUSED},
    // The ground and 5,000 boxes: one object past the cap.
    {"MoreObjectsThanTheCap", boxes(5000) + " joints = {}", REFUSED},
    {"MoreShotsThanTheirCap", shots(101), REFUSED},
    // A short text that loops to a million shots: the reader stops it.
    {"AMillionShots", "counts = { shots = {} } for i = 1, 1000000 do counts.shots[i] = 'kivoNormal' end", NOT_HAD},
    {"LargerThanTwoMebibytes", "--" + std::string(2 * 1024 * 1024, 'x'), NOT_HAD},
    // An end that closes no function of the text, then more text.
    {"StrayEnd", "x = function end y = 1", NOT_HAD},
    // A spinner bobs 1.5 units up and down: this one goes past the range of
    // positions during the level's intro.
    {"SpinnerAtTheEdge",
     "world = { ground = { definition = 'ground', x = 60, y = 5, angle = 0 }, "
     "          spinner = { definition = 'spinner', x = 30, y = 9999, angle = 0 } } joints = {}",
     REFUSED},
    // Refused by a native method while the level is played: the first shot's
    // event sets limits the wrong way round.
    {"EventRefusedInPlay", "events = { { shot = 1, jointParameters = { name = 'hinge', lowerLimit = 1 } } }", REFUSED},
    {"EveryPartRemoved",
     "theme, physicsToWorld, counts, kivoCameraData, castleCameraData, themeSprites, world, joints, events = nil",
     REFUSED},
};

// The game with a level server on loopback, on the menu.
class HostileLevelTest : public testing::Test {
protected:
    HostileLevelTest() : run(home) {
        run.presetSave("settings.lua", "musicOn = false\nlevelServer = \"" + server.url("") + "\"\n");
        run.launch("");
        run.runTo(3);
    }

    // Starts the level of the id and waits for the game to be back at its
    // menu with a message; false when it was not.
    bool refused(const std::string& id) {
        run.script("popup = nil startLevel({ id = '" + id + "', title = 'LEVEL_1' })");
        // A served level comes on the download's thread: waited for without
        // frames, whose game time would run the loading screen out.
        if (!run.waitFor([&] { return run.evaluate("getLoadStatus().status") != "0"; }))
            return false;
        return run.runUntil(300, [&] { return run.value("state.screen") == "menu" && run.value("popup") == "table"; });
    }

    // What refusing a level must leave: no object, joint or level theme
    // sprite, and the player's saves as they were.
    void expectNothingOfTheLevel() {
        EXPECT_EQ("true", run.evaluate("next(objects.world) == nil and next(objects.joints) == nil and "
                                       "#objects.themeSprites == 0 and not isPhysicsEnabled()"));
        EXPECT_FALSE(std::filesystem::exists(home.documentsPath() + "/highscores.lua"));
    }

    LoopbackHttpServer server;
    e2etest::Home home;
    GameRun run;
};

TEST_F(HostileLevelTest, FromTheUserFolderOrTheLevelServerAreRefusedAndTheGamePlaysOn) {
    for (const HostileRow& row : HOSTILE_ROWS) {
        SCOPED_TRACE(row.name);
        const std::string kept = std::string("kept") + row.name;
        const std::string file = home.keepLevel(kept, BASE + std::string("\n") + row.change + "\n");
        ASSERT_TRUE(refused(kept)) << "the game is not back at its menu";
        if (!row.title.empty()) {
            EXPECT_EQ(row.title, run.value("popup.title"));
        }
        expectNothingOfTheLevel();

        // The level server's level of the day.
        server.push(LoopbackHttpServer::ok("url," + server.url("/level.lua") + ",today,T,seconds-to-next,60,error,0"));
        server.push(LoopbackHttpServer::ok(file));
        ASSERT_TRUE(refused(std::string("served") + row.name)) << "the game is not back at its menu";
        if (!row.title.empty()) {
            EXPECT_EQ(row.title, run.value("popup.title"));
        }
        expectNothingOfTheLevel();
        EXPECT_FALSE(std::filesystem::exists(home.documentsPath() + "/served" + row.name + ".lua"))
            << "the refused level is still the one the game would read";
    }

    // The frames go on, and the next level builds and plays.
    const std::string refusedFrame = home.framePath("refused.png");
    run.dumpFrame(run.frames() + 1, refusedFrame);
    ASSERT_TRUE(run.runTo(run.updates() + 2));
    ASSERT_TRUE(std::filesystem::exists(refusedFrame));
    e2etest::keepFrame(refusedFrame);
    run.script("popup = nil startLevel(levelList[1])");
    EXPECT_TRUE(run.runUntil(200, [&] { return run.value("play.phase") == "aim"; }));
}

TEST_F(HostileLevelTest, TheBaseLevelPlays) {
    home.keepLevel("base", BASE);
    run.script("startLevel({ id = 'base', title = 'LEVEL_1' })");
    ASSERT_TRUE(run.runUntil(200, [&] { return run.value("play.phase") == "aim"; }));
    EXPECT_EQ("nil", run.value("popup"));
    EXPECT_EQ("true", run.evaluate("objects.world.gem ~= nil and objects.joints.hinge ~= nil"));
}

// 4,999 boxes and the ground, and 100 shots: the cap of each. The shot is
// an object beside them.
TEST_F(HostileLevelTest, ALevelAtItsCapsTakesAShot) {
    home.keepLevel("full", BASE + std::string("\n") + boxes(4999) + " joints = {}\n" + shots(100) + "\n");
    run.script("startLevel({ id = 'full', title = 'LEVEL_1' })");
    ASSERT_TRUE(run.runUntil(300, [&] { return run.value("play.phase") == "aim"; }));
    run.drag(e2etest::SLING_X, e2etest::SLING_Y, e2etest::SLING_X - 90, e2etest::SLING_Y + 20);
    ASSERT_EQ("flight", run.value("play.phase"));
    EXPECT_TRUE(run.runTo(run.updates() + 10));
    EXPECT_EQ("nil", run.value("popup"));
    EXPECT_EQ("table", run.evaluate("type(objects.world.kivo1)"));
}

struct NotHadRow {
    const char* name;
    // What the level server answers, in turn.
    std::vector<LoopbackHttpServer::Reply> replies;
    // A phrase of the message, in English and in German.
    const char* english;
    const char* german;
};

// The level of the day cannot be had: the player is told why, in the
// language in use, under the same title.
TEST_F(HostileLevelTest, ALevelOfTheDayNotHadSaysWhyInEachLanguage) {
    const std::string withUrl = "url," + server.url("/level.lua") + ",today,T,seconds-to-next,60,error,0";
    const NotHadRow rows[] = {
        {"NoLevelNow",
         {LoopbackHttpServer::ok("error,1,error-message,No level today")},
         "no level of the day",
         "kein Level des Tages"},
        // The server answers, but what it gives is no level file.
        {"ADownloadThatCannotBeRead",
         {LoopbackHttpServer::ok(withUrl), LoopbackHttpServer::ok("no level")},
         "could not be read",
         "konnte nicht gelesen werden"},
        // The connection closes with no answer.
        {"NoAnswer", {}, "cannot be reached", "nicht erreichbar"},
    };
    const struct {
        const char* code;
        const char* title;
    } languages[] = {{"en_EN", NOT_HAD}, {"de_DE", "Heute kein Level"}};
    for (const auto& language : languages) {
        run.script(std::string("setLanguage('") + language.code + "')");
        for (const NotHadRow& row : rows) {
            SCOPED_TRACE(std::string(language.code) + " " + row.name);
            for (const LoopbackHttpServer::Reply& reply : row.replies)
                server.push(reply);
            ASSERT_TRUE(refused("daily"));
            run.recordTexts();
            std::string shown;
            for (const std::string& text : run.textsOfNextUpdate())
                shown += text + " ";
            EXPECT_NE(std::string::npos, shown.find(language.title)) << shown;
            const std::string phrase = language.code == std::string("en_EN") ? row.english : row.german;
            EXPECT_NE(std::string::npos, shown.find(phrase)) << shown;
        }
    }
}

// The level of the day fails to build: the next start asks the server again
// and plays the level it gives now.
TEST_F(HostileLevelTest, ARefusedDownloadIsAskedForAgain) {
    const std::string good = home.keepLevel("good", BASE);
    const std::string bad =
        home.keepLevel("bad", BASE + std::string("\njoints = { j = { type = 3, name = 'j', end1 = 'post', "
                                                 "end2 = 'nothing', x1 = 0, y1 = 0, x2 = 0, y2 = 0 } }\n"));
    const std::string reply = "url," + server.url("/level.lua") + ",today,T,seconds-to-next,60,error,0";
    server.push(LoopbackHttpServer::ok(reply));
    server.push(LoopbackHttpServer::ok(bad));
    ASSERT_TRUE(refused("daily"));
    EXPECT_EQ(REFUSED, run.value("popup.title"));

    server.push(LoopbackHttpServer::ok(reply));
    server.push(LoopbackHttpServer::ok(good));
    run.script("popup = nil startLevel({ id = 'daily', title = 'LEVEL_1' })");
    ASSERT_TRUE(run.waitFor([&] { return run.evaluate("getLoadStatus().status") != "0"; }));
    EXPECT_EQ("3", run.evaluate("getLoadStatus().status"));
    EXPECT_TRUE(run.runUntil(200, [&] { return run.value("play.phase") == "aim"; }));
    EXPECT_EQ("nil", run.value("popup"));
}

} // namespace
