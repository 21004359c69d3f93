/*
 * Runs GameApp end to end through the fixture's headless shell. Each test writes the game's
 * encrypted scripts and saves, starts the game and steps frames. It then reads back the game
 * table, the resources, the screen, the user's folder or standard error. Parameterised suites run
 * one test body over rows of settings, bundle indexes, key presses, tilts, resolutions, wheel
 * steps and films. The scripts record what ran in the game table's "trace", which
 * calculatePlaytime saves into settings.lua when the shell terminates.
 */
#include "game_app/GameAppFixture.h"

#include "support/ClipPlays.h"
#include "support/FilmFiles.h"
#include "support/Pixels.h"
#include "support/RowName.h"

#include <gamecore/GameObject.h>

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <framework/OSInterface.h>
#include <game/LuaResources.h>
#include <io/FileInputStream.h>
#include <pf/AccelerometerImpl.h>
#include <pf/OrientationObserver.h>

#include <cmath>
#include <filesystem>
#include <vector>

using app::GameApp;
using gamecore::GameObject;

using framework::App;

namespace {

// Copies with an explicit length so that embedded zero bytes, as in "FULL\0", reach the game's
// string.
lang::String bytes(const std::string& text) {
    lang::String s;
    s.assign(text.data(), static_cast<unsigned>(text.size()));
    return s;
}

TEST_F(GameAppTest, StartUpRunsTheDataScriptsAndTheCallbacksInOrder) {
    writeDataScripts();
    writeGame();
    start();
    // The data scripts run first, and achievements sees three tables. Then the game logic runs
    // with its globals, followed by updateValues, createStartUpAssets with the left button not
    // held, and gameResumed from the activation.
    EXPECT_EQ("achievements(table,table,table);loadlist;gamelogic(images,scripts,ipad,true,false);"
              "updateValues;createStartUpAssets(false);gameResumed;",
              std::string(game().getString("trace").c_str()));
    EXPECT_EQ(data.file(GameApp::DATA_FOLDER) + "/", std::string(game().getString("dataPath").c_str()));
    // Index 3 of level1 is its third value, 3000.
    EXPECT_EQ(3000.0f, game().getTable("starTable").getTable("level1").getNumber(3));
    EXPECT_TRUE(game().getTable("particleTable").isTable("smoke"));
    EXPECT_EQ("kivo.highscore", std::string(game().getTable("leaderboards").getString("highscore").c_str()));
    frame();
    stop();
    // Stopping adds gamePaused and calculatePlaytime, and settings.lua then holds the trace,
    // encrypted with the persistence key.
    EXPECT_EQ("trace = \"achievements(table,table,table);loadlist;gamelogic(images,scripts,ipad,true,false);"
              "updateValues;createStartUpAssets(false);gameResumed;gamePaused;calculatePlaytime;\"\n",
              readSaved("settings.lua"));
}

// What is no file, in the place of each file the game reads from the
// user's folder at start-up, is never waited on: each is kept aside with one
// line on standard error, and the game starts and saves afresh.
class NoFileAtStartUp : public GameAppTest, public testing::WithParamInterface<testsupport::NoFileRow> {};

TEST_P(NoFileAtStartUp, IsKeptAsideWithOneLineAndTheGameStarts) {
    const char* const names[] = {"settings.lua", "highscores.lua", "levelStarLimits.lua", "gameservice.lua",
                                 "rating.properties"};
    // Each file that the game reads at start-up is replaced by something that is no file, of the
    // row's kind.
    for (const char* name : names)
        user.makeNoFile(name, GetParam().kind);
    writeDataScripts();
    writeGame();
    testing::internal::CaptureStderr();
    start();
    frame();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, std::string(game().getString("trace").c_str()).find("gameResumed;"));
    for (const char* name : names) {
        const std::string line = "kivo: " + user.file(name) + " cannot be read (";
        const size_t at = reported.find(line);
        EXPECT_NE(std::string::npos, at) << name << "\n" << reported;
        // Searching again from one past the first hit checks that each name is reported only once.
        EXPECT_EQ(std::string::npos, reported.find(line, at + 1)) << name << "\n" << reported;
        // The thing is set aside exactly once, under its name plus ".unreadable-" and a suffix.
        EXPECT_EQ(1u, user.filesStartingWith(std::string(name) + ".unreadable-").size()) << name;
    }
    stop();
    // The save after stop writes a fresh settings.lua in place of the one set aside.
    EXPECT_NE(std::string::npos, readSaved("settings.lua").find("calculatePlaytime;"));
}

INSTANTIATE_TEST_SUITE_P(Rows, NoFileAtStartUp, testing::ValuesIn(testsupport::NO_FILES), testsupport::RowName());

TEST_F(GameAppTest, TheGameUpdatesEverySecondTickOfTheSixtyHertzDisplay) {
    writeGame();
    start();
    for (int i = 0; i < 6; ++i)
        m_shell->tick();
    // Six 60 Hz ticks give three updates, one per second tick. Orientation 3 is the one the game
    // has after start-up.
    EXPECT_EQ(m_shell->updates(), 3) << "thirty frames a second";
    EXPECT_EQ(context().orientation(), 3);
}

TEST_F(GameAppTest, TheScriptsAudioOutputGetsTheClipLimitsOfTracksZeroToFour) {
    writeGame();
    start();
    audio::AudioOutput* output = app().resources().getResources().getAudioOutput();
    ASSERT_NE(nullptr, output);
    ASSERT_TRUE(output->isStarted());
    const audio::AudioConfiguration layout{2, 16, 22050};
    // One second of stereo silence: 2 × 22050 shorts at 22050 frames a second.
    std::vector<short> silence(2 * 22050);
    lang::Ptr<audio::AudioClip> clip =
        new audio::AudioClip(output, silence.data(), static_cast<int>(silence.size() * sizeof(short)), layout);
    // For each track, the number of plays of the clip the output accepts out of 20 tries.
    // stopClips ends them before the output goes with the game.
    const int limits[] = {16, 4, 6, 3, 3};
    for (int track = 0; track < 5; ++track)
        EXPECT_EQ(limits[track], testsupport::acceptedPlays(*output, clip, track, 20)) << "track " << track;
    output->stopClips();
}

struct SettingsRow {
    const char* name;
    const char* saved;
    float volume;
    bool audioStarted;
};

class StartUpSettings : public GameAppTest, public testing::WithParamInterface<SettingsRow> {};

TEST_P(StartUpSettings, GiveTheVolumeAndSwitchTheAudio) {
    writeGame();
    // An empty saved text means no settings.lua is written at all.
    if (*GetParam().saved)
        writeSaved("settings.lua", GetParam().saved);
    start();
    EXPECT_FLOAT_EQ(GetParam().volume, app().resources().getMasterVolume());
    audio::AudioOutput* output = app().resources().getResources().getAudioOutput();
    ASSERT_NE(nullptr, output);
    EXPECT_EQ(GetParam().audioStarted, output->isStarted());
    EXPECT_TRUE(app().audioActive());
}

// The volume must be a number: "loud" and even '0.5' fall back to 1. Only audioEnabled = false
// keeps the output stopped; 0 leaves it started. audioActive is expected true in every row.
INSTANTIATE_TEST_SUITE_P(Rows, StartUpSettings,
                         testing::Values(SettingsRow{"NoSavedSettings", "", 1.0f, true},
                                         SettingsRow{"SavedVolume", "volume = 0.25\n", 0.25f, true},
                                         SettingsRow{"VolumeThatIsNoNumber", "volume = 'loud'\n", 1.0f, true},
                                         SettingsRow{"VolumeAsText", "volume = '0.5'\n", 1.0f, true},
                                         SettingsRow{"AudioSwitchedOff", "audioEnabled = false\n", 1.0f, false},
                                         SettingsRow{"AudioOnAndSilent", "audioEnabled = true\nvolume = 0\n", 0.0f,
                                                     true},
                                         SettingsRow{"AudioSwitchOfAnotherKind", "audioEnabled = 0\n", 1.0f, true}),
                         testsupport::RowName());

struct BundleRow {
    const char* name;
    // The index's text, with the game logic's size in place of "{size}";
    // null for none.
    const char* index;
    bool installed;
};

class StartUpBundle : public GameAppTest, public testing::WithParamInterface<BundleRow> {};

TEST_P(StartUpBundle, ServesTheListedFilesWhenItsIndexReads) {
    writeDataScripts();
    writeGame();
    if (GetParam().index) {
        // The game logic also as a slice of a bundle file.
        const std::string logic = testsupport::TempDir::read(dataFile("scripts/gamelogic.lua"));
        // pack.bin is "head", then the encrypted game logic, then "tail", so the logic starts at
        // byte offset 4. The index line names that offset and the logic's length.
        data.write(std::string(GameApp::DATA_FOLDER) + "/pack.bin", "head" + logic + "tail");
        std::string index = GetParam().index;
        const size_t size = index.find("{size}");
        if (size != std::string::npos)
            index.replace(size, 6, std::to_string(logic.size()));
        data.write(std::string(GameApp::DATA_FOLDER) + "/bundleIndex.idx", index);
    }
    // When the index installs, the loose game logic is removed, so the game can only have read it
    // from the bundle.
    if (GetParam().installed)
        std::filesystem::remove(dataFile("scripts/gamelogic.lua"));
    start();
    // The bundle is installed only when the whole index reads. The corrupt index has a second line
    // with only a file name, so the game runs from the loose file.
    EXPECT_EQ(GetParam().installed, io::FileInputStream::sm_fileBundle != nullptr);
    EXPECT_NE(std::string::npos, std::string(game().getString("trace").c_str()).find("updateValues;"))
        << "the game logic ran";
    stop();
    // Terminating the shell uninstalls the bundle again.
    EXPECT_EQ(nullptr, io::FileInputStream::sm_fileBundle);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StartUpBundle,
    testing::Values(BundleRow{"NoIndex", nullptr, false},
                    BundleRow{"IndexOfTheGameLogic", "pack.bin,scripts/gamelogic.lua,4,{size}\n", true},
                    BundleRow{"CorruptIndex", "pack.bin,scripts/gamelogic.lua,4,{size}\npack.bin\n", false}),
    testsupport::RowName());

TEST_F(GameAppTest, AnalyticsAndTheRatingPromptWriteToTheUserFolder) {
    writeDataScripts();
    writeGame();
    // particles.lua is overwritten with text that is not a script, so particleTable stays nil and
    // a load failure is logged.
    writeScript("scripts/particles.lua", "this is no script");
    start();
    // "achievements(table,nil,table);" is exactly 30 characters long.
    EXPECT_EQ("achievements(table,nil,table);", std::string(game().getString("trace").c_str()).substr(0, 30));
    stop();
    const std::string events = testsupport::TempDir::read(user.file("analytics.jsonl"));
    // The analytics file opens with the "Load failed" event naming the file, and a session start
    // line follows later.
    EXPECT_EQ(0u, events.find("{\"event\":\"Load failed\",\"params\":{")) << events;
    EXPECT_NE(std::string::npos, events.find("\"Filename\":\"scripts/particles.lua\"")) << events;
    EXPECT_NE(std::string::npos, events.find("\n{\"session\":\"start\"}\n")) << events;
    // The launch and the first activation.
    EXPECT_NE(std::string::npos, testsupport::TempDir::read(user.file("rating.properties")).find("uses = 2\n"));
}

TEST_F(GameAppTest, ShutDownLeavesTheResourcesAloneAndStillSaves) {
    // stopAll keeps the resources' function taken during start-up. At shut-down, calculatePlaytime
    // calls it and clipText, records that _G.res is gone, then raises an error. The settings are
    // still saved.
    writeGame("function updateValues() stopAll = _G.res.stopAllAudio end\n"
              "function calculatePlaytime()\n"
              "    stopAll()\n"
              "    clipText('TEXTS_BASIC', 'TITLE', 100)\n"
              "    settings.resourcesGone = _G.res == nil\n"
              "    _G.error('play time lost')\n"
              "end\n");
    start();
    stop();
    // The saved settings hold only the flag, since this calculatePlaytime writes no trace.
    EXPECT_EQ("resourcesGone = true\n", readSaved("settings.lua"));
}

TEST_F(GameAppTest, EachFrameClearsWithTheBackgroundColourTheScriptsSetBefore) {
    writeGame("function update(dt, realDt) setBGColor(255, 0, 255) end\n");
    start();
    const std::string first = user.file("first.png");
    const std::string second = user.file("second.png");
    // Dumps the first two presented frames to files in the user's folder.
    m_shell->addFrameDump(0, first.c_str());
    m_shell->addFrameDump(1, second.c_str());
    frame();
    frame();
    // The colour's top byte is 0: compare red, green and blue, in channels
    // that a 16-bit view keeps whole.
    EXPECT_EQ(0xFFFFFFu, testsupport::readPng(first).at(10, 10) >> 8);
    // The first frame is cleared before any update has set a colour. The second is cleared with
    // (255, 0, 255), set by the first update.
    EXPECT_EQ(0xFF00FFu, testsupport::readPng(second).at(10, 10) >> 8);
}

TEST_F(GameAppTest, TrackedKeysArePublishedOncePerEdge) {
    writeGame();
    start();
    auto state = [&](const char* key) {
        return std::string(game().keyPressed().getBoolean(key) ? "pressed " : "") +
               (game().keyReleased().getBoolean(key) ? "released " : "") +
               (game().keyHold().getBoolean(key) ? "held" : "");
    };
    // Back and A go down before one frame. A is not a tracked key, so its entries stay empty.
    m_shell->key(App::KEY_BACK, true);
    m_shell->key(App::KEY_A, true);
    frame();
    // "pressed" and "released" last one frame each; "held" lasts while the key is down.
    EXPECT_EQ("pressed held", state("KEY_BACK"));
    EXPECT_EQ("", state("A"));
    frame();
    EXPECT_EQ("held", state("KEY_BACK"));
    m_shell->key(App::KEY_BACK, false);
    frame();
    EXPECT_EQ("released ", state("KEY_BACK"));
    frame();
    EXPECT_EQ("", state("KEY_BACK"));
    // One past the tables: nothing is recorded (the sanitizer sees any write past them).
    app().keyDown(App::KEY_COUNT);
    app().keyUp(App::KEY_COUNT);
    frame();

    // The keyboard's Escape is the Back key.
    m_shell->key(App::KEY_ESCAPE, true);
    frame();
    EXPECT_EQ("pressed held", state("KEY_BACK"));
    frame();
    EXPECT_EQ("held", state("KEY_BACK"));
    m_shell->key(App::KEY_ESCAPE, false);
    frame();
    EXPECT_EQ("released ", state("KEY_BACK"));
    // Escape shows up only as Back, not under its own name.
    EXPECT_FALSE(game().keyPressed().isBoolean("ESCAPE") && game().keyPressed().getBoolean("ESCAPE"));
}

struct VolumeKeyRow {
    const char* name;
    const char* saved;
    App::KeyType key;
    // A key name that the script marks pressed instead.
    const char* scriptKey;
    float volume;
};

class VolumeKeys : public GameAppTest, public testing::WithParamInterface<VolumeKeyRow> {};

TEST_P(VolumeKeys, StepByATenthWithinZeroAndOne) {
    writeGame();
    if (*GetParam().saved)
        writeSaved("settings.lua", GetParam().saved);
    start();
    // For script rows, the script's pressed table is marked directly and no key goes through the
    // shell.
    if (GetParam().scriptKey)
        game().keyPressed().setBoolean(GetParam().scriptKey, true);
    else
        m_shell->key(GetParam().key, true);
    frame();
    // The volume steps by 0.1 and is held within 0 and 1: 0.25 goes to 0.35, 0.95 up gives 1, and
    // 0 down stays 0. The new value is also written to settings.volume.
    EXPECT_FLOAT_EQ(GetParam().volume, app().resources().getMasterVolume());
    EXPECT_FLOAT_EQ(GetParam().volume, game().getTable("settings").getNumber("volume"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VolumeKeys,
    testing::Values(VolumeKeyRow{"UpFromAQuarter", "volume = 0.25\n", App::KEY_VOLUME_UP, nullptr, 0.35f},
                    VolumeKeyRow{"UpAtOneKeepsOneAndSavesIt", "", App::KEY_VOLUME_UP, nullptr, 1.0f},
                    VolumeKeyRow{"UpNearOneStopsAtOne", "volume = 0.95\n", App::KEY_VOLUME_UP, nullptr, 1.0f},
                    VolumeKeyRow{"DownFromAQuarter", "volume = 0.25\n", App::KEY_VOLUME_DOWN, nullptr, 0.15f},
                    VolumeKeyRow{"DownAtZeroKeepsZero", "volume = 0\n", App::KEY_VOLUME_DOWN, nullptr, 0.0f},
                    VolumeKeyRow{"AddMarkedByTheScript", "volume = 0.5\n", App::KEY_NONE, "ADD", 0.6f},
                    VolumeKeyRow{"SubtractMarkedByTheScript", "volume = 0.5\n", App::KEY_NONE, "SUBTRACT", 0.4f}),
    testsupport::RowName());

struct RotationRow {
    const char* name;
    int from;
    float tilt;
    int to;
};

// Registered as the orientation observer while it lives; keeps what it is told.
class RecordingOrientationObserver final : public pf::OrientationObserver {
public:
    // The observer registers itself as the global one for its lifetime and clears the global in
    // its destructor.
    RecordingOrientationObserver() { gOrientationObserver = this; }
    ~RecordingOrientationObserver() { gOrientationObserver = nullptr; }

    void onOrientationChanged(OrientationType orientation) override { told.push_back(orientation); }

    std::vector<int> told;
};

class Rotation : public GameAppTest, public testing::WithParamInterface<RotationRow> {};

TEST_P(Rotation, FollowsTheFilteredTiltAcrossThreeQuartersAndTellsTheObserver) {
    writeGame();
    start();
    app().osInterface()->setOrientation(GetParam().from);
    ASSERT_EQ(GetParam().from, context().orientation());
    RecordingOrientationObserver observer;
    // -1 shows whether the frame set the current orientation, so a turn appears as a new value
    // here.
    gCurrentOrientation = -1;
    // Injects the smoothed accelerometer reading that the frame's rotation check reads. The
    // fixture's destructor zeroes it again.
    pf::AccelerometerImpl::sm_dataSmoothed = math::float3(0, GetParam().tilt, 0);
    frame();
    EXPECT_EQ(GetParam().to, context().orientation());
    const bool turned = GetParam().to != GetParam().from;
    EXPECT_EQ(turned ? GetParam().to : -1, gCurrentOrientation);
    EXPECT_EQ(turned ? std::vector<int>{GetParam().to} : std::vector<int>{}, observer.told);
    // Puts the global back to 3, the orientation the game has after start-up.
    gCurrentOrientation = 3;
}

// From 1, the game turns to 3 only above a tilt of 0.75. From 3, it turns to 1 at or below −0.75.
// 0 and 2 turn to 1 at −0.8, and a NaN reading keeps the orientation.
INSTANTIATE_TEST_SUITE_P(Rows, Rotation,
                         testing::Values(RotationRow{"OneStaysAtExactlyThreeQuarters", 1, 0.75f, 1},
                                         RotationRow{"OneTurnsToThreeAboveThreeQuarters", 1, 0.76f, 3},
                                         RotationRow{"OneStaysTiltedTheOtherWay", 1, -0.9f, 1},
                                         RotationRow{"ThreeTurnsToOneAtExactlyMinusThreeQuarters", 3, -0.75f, 1},
                                         RotationRow{"ThreeStaysAboveMinusThreeQuarters", 3, -0.74f, 3},
                                         RotationRow{"ThreeStaysTiltedTheOtherWay", 3, 0.9f, 3},
                                         RotationRow{"ZeroTurnsToOne", 0, -0.8f, 1},
                                         RotationRow{"TwoTurnsToOne", 2, -0.8f, 1},
                                         RotationRow{"NoTiltReadingKeepsIt", 3, NAN, 3}),
                         testsupport::RowName());

struct ResolutionRow {
    const char* name;
    std::string model;
    std::string wanted;
    bool switched;
    // The screen's size in the game's orientation afterwards.
    int width;
    int height;
};

class ResolutionSwitch : public GameAppTest, public testing::WithParamInterface<ResolutionRow> {};

TEST_P(ResolutionSwitch, OnlyForAnExactDeviceModel) {
    writeGame();
    start();
    game().setString("deviceModel", bytes(GetParam().model));
    game().setString("wantedResolution", bytes(GetParam().wanted));
    game().setBoolean("changeResolution", true);
    frame();
    // changeResolution is cleared only when the switch happened.
    EXPECT_EQ(!GetParam().switched, game().getBoolean("changeResolution"));
    EXPECT_EQ(GetParam().width, context().width());
    EXPECT_EQ(GetParam().height, context().height());
}

// Only the exact model "iphone4" switches. Of the wanted values, only exactly "FULL" gives 1024 x
// 768; any other value gives half that, 512 x 384.
INSTANTIATE_TEST_SUITE_P(
    Rows, ResolutionSwitch,
    testing::Values(ResolutionRow{"Full", "iphone4", "FULL", true, 1024, 768},
                    ResolutionRow{"Half", "iphone4", "HALF", true, 512, 384},
                    ResolutionRow{"WantedThatOnlyBeginsWithFull", "iphone4", "FULLY", true, 512, 384},
                    ResolutionRow{"WantedWithAByteAfterFull", "iphone4", std::string("FULL\0", 5), true, 512, 384},
                    ResolutionRow{"ModelThatOnlyBeginsWithIphone4", "iphone4s", "HALF", false, 1024, 768},
                    ResolutionRow{"ModelThatIsAPrefix", "iphone", "HALF", false, 1024, 768},
                    ResolutionRow{"ModelWithAByteAfterIt", std::string("iphone4\0", 8), "HALF", false, 1024, 768},
                    ResolutionRow{"TheGamesOwnModel", "ipad", "HALF", false, 1024, 768}),
    testsupport::RowName());

TEST_F(GameAppTest, PinchZoomsByTheFingersDistanceFromWhereTwoCameDown) {
    writeGame();
    start();
    auto touch = [](int id, int x, int y) { return framework::TouchEvent{static_cast<std::uintptr_t>(id), x, y}; };
    // Two fingers 100 apart start the gesture at zoom 1. Moving one of them to 300 doubles the
    // distance and therefore the zoom.
    app().touchBegan(touch(1, 100, 100));
    app().touchBegan(touch(2, 200, 100));
    frame();
    EXPECT_FLOAT_EQ(1.0f, app().zoom());
    app().touchMoved(touch(2, 300, 100));
    frame();
    EXPECT_FLOAT_EQ(2.0f, app().zoom());
    // A third finger ends the gesture; two again start over from the zoom reached.
    app().touchBegan(touch(3, 500, 500));
    frame();
    // The third finger ended the gesture, so this move changes nothing.
    app().touchMoved(touch(2, 400, 100));
    frame();
    EXPECT_FLOAT_EQ(2.0f, app().zoom());
    app().touchEnded(touch(3, 500, 500));
    frame();
    // After the third finger lifts, fingers 1 and 2 are 300 apart and start a new gesture from
    // zoom 2. Moving finger 2 to 250 gives 2 × 150 / 300 = 1.
    app().touchMoved(touch(2, 250, 100));
    frame();
    EXPECT_FLOAT_EQ(1.0f, app().zoom());
    EXPECT_FLOAT_EQ(1.0f, app().lastZoom());
    // Two fingers on one spot zoom nothing.
    app().touchEnded(touch(2, 250, 100));
    frame();
    // Finger 4 comes down where finger 1 still is, so their distance is 0.
    app().touchBegan(touch(4, 100, 100));
    frame();
    app().touchMoved(touch(4, 200, 100));
    frame();
    EXPECT_FLOAT_EQ(1.0f, app().zoom());
}

struct WheelRow {
    const char* name;
    float zoom;
    bool shift;
    int delta;
    float zoomAfter;
};

class Wheel : public GameAppTest, public testing::WithParamInterface<WheelRow> {};

TEST_P(Wheel, StepsTheZoomWithinItsLimits) {
    writeGame();
    start();
    app().setZoom(GetParam().zoom);
    m_shell->key(App::KEY_SHIFT, GetParam().shift);
    app().mouseWheel(GetParam().delta);
    EXPECT_FLOAT_EQ(GetParam().zoomAfter, app().zoom());
    // lastZoom keeps the zoom from before the wheel. The wheel delta and its trigger flag go to
    // the cursor table.
    EXPECT_FLOAT_EQ(GetParam().zoom, app().lastZoom());
    EXPECT_EQ(GetParam().delta, game().cursor().getNumber("wheel"));
    EXPECT_TRUE(game().cursor().getBoolean("wheelTriggered"));
}

// Each notch steps by 0.2 from a zoom at or above 1 and by 0.1 below it, and by a twentieth of
// that with Shift. The result is held within 0.01 and 100: 0.05 − 0.1 becomes 0.01, and 150 with
// no notch becomes 100.
INSTANTIATE_TEST_SUITE_P(Rows, Wheel,
                         testing::Values(WheelRow{"AFifthFromOne", 1.0f, false, 1, 1.2f},
                                         WheelRow{"ATenthBelowOne", 0.99f, false, 1, 1.09f},
                                         WheelRow{"AHundredthWithShiftFromOne", 1.0f, true, -1, 0.99f},
                                         WheelRow{"AHalfHundredthWithShiftBelowOne", 0.99f, true, 1, 0.995f},
                                         WheelRow{"TwoStepsAtOnce", 2.0f, false, -2, 1.6f},
                                         WheelRow{"NoneOnlyLimits", 150.0f, false, 0, 100.0f},
                                         WheelRow{"DownStopsAtTheFloor", 0.05f, false, -1, 0.01f},
                                         WheelRow{"NoStepDownFromTheFloor", 0.01f, false, -1, 0.01f},
                                         WheelRow{"NoStepUpFromTheCeiling", 100.0f, false, 2, 100.0f}),
                         testsupport::RowName());

} // namespace

namespace {

// Game-service callbacks of the scripts, and an update that posts the score
// once the player's leaderboard has loaded.
const char* const ONLINE_GAME =
    "function enableGameCenter() end\n"
    "function hideLoadingInitGameCenter() end\n"
    "function update(dt, realDt)\n"
    "    if score and gameCenterEnabled and gameCenter.leaderboards['kivo.highscore'] then\n"
    "        postHighscore('kivo.highscore', score, false)\n"
    "    end\n"
    "end\n";

// The leaderboard of the stand-in data's edition; the handle must go before the game.
lua::LuaTable highscores(GameObject& game) {
    // Returns a handle into the game's own tables.
    return game.getTable("gameCenter").getTable("leaderboards").getTable("kivo.highscore");
}

TEST_F(GameAppTest, ThePlayerIsSignedInAtStartUpAndFindsHisScoreAtTheNextStart) {
    writeDataScripts();
    writeGame(ONLINE_GAME);
    start();
    EXPECT_TRUE(game().getBoolean("gameCenterSupported"));
    EXPECT_FALSE(game().getBoolean("iAdsSupported"));
    game().setNumber("score", 4321);
    for (int i = 0; i < 10; ++i)
        frame();
    // Ten frames allow for the sign-in and the leaderboard load, after which update posts the
    // score.
    ASSERT_TRUE(game().getBoolean("gameCenterEnabled"));
    EXPECT_EQ("highscore", std::string(highscores(game()).getString("title").c_str()));
    EXPECT_TRUE(highscores(game()).getBoolean("posted"));
    stop();
    // The score is saved in gameservice.lua, readable only through the persistence key.
    EXPECT_NE(std::string::npos, readSaved("gameservice.lua").find(" = 4321")) << "encrypted as the saves are";

    // The next run of the game.
    m_shell.reset();
    // The first shell was destroyed before this second one is built over the same folders, screen
    // and clock.
    m_shell = std::make_unique<framework::Shell>(screen, *clock, data.path().c_str(), user.path().c_str());
    start();
    for (int i = 0; i < 10; ++i)
        frame();
    // The next start reads the saved score back as the local score, not yet posted.
    EXPECT_EQ(4321.0f, highscores(game()).getNumber("localScore"));
    EXPECT_FALSE(highscores(game()).getBoolean("posted"));
}

struct VideoRow {
    const char* name;
    bool made;
    // Whether the film's pictures are presented while the loop is held.
    bool pictures;
};

class Video : public GameAppTest, public testing::WithParamInterface<VideoRow> {};

TEST_P(Video, HoldsTheFrameLoopAndTheSoundUntilItEnds) {
    if (GetParam().made) {
        testsupport::FilmSpec spec;
        // A film of ten pictures in one colour.
        spec.colours.assign(10, 0x3050E0);
        ASSERT_TRUE(testsupport::makeFilm(dataFile("intro.mkv"), spec));
    }
    writeGame("function update(dt, realDt) if not played then playVideo('intro.mkv') played = true end end\n");
    start();
    audio::AudioOutput* output = app().resources().getResources().getAudioOutput();
    ASSERT_NE(nullptr, output);
    testing::internal::CaptureStderr();
    frame();
    // The frame that starts the film holds the updates and stops the audio output.
    EXPECT_FALSE(m_shell->updateRunning());
    EXPECT_FALSE(output->isStarted());
    const int updates = m_shell->updates();
    // Baselines for the loop below. The loop counts only the ticks that tick() reports, and stops
    // once updates run again or a second's worth of counted ticks has passed.
    const int frames = m_shell->frames();
    // Ticks held for the film's decoder do not count.
    for (int i = 0; i < framework::Shell::TICKS_PER_SECOND && !m_shell->updateRunning();)
        if (m_shell->tick())
            ++i;
    EXPECT_TRUE(m_shell->updateRunning());
    EXPECT_TRUE(output->isStarted());
    // The tick that ends the film runs the first update after it.
    EXPECT_EQ(updates + 1, m_shell->updates());
    // When the film's pictures are shown, more than one frame is presented beyond the baseline.
    EXPECT_EQ(GetParam().pictures, m_shell->frames() > frames + 1);
    // A film that cannot be played says so; one that can, nothing.
    const std::string said = testing::internal::GetCapturedStderr();
    // Only a film that fails to play prints a line naming intro.mkv.
    EXPECT_EQ(GetParam().made, said.find("intro.mkv") == std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Rows, Video,
                         testing::Values(VideoRow{"Film", true, true}, VideoRow{"MissingFilm", false, false}),
                         testsupport::RowName());

} // namespace
