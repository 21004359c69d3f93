/*
 * Tests of the shell that launches the game on a headless screen and drives its loop from
 * display-link ticks. Each test may set g_configure before start(), then pumps ticks() and reads
 * three things: the trace of shell, app and launch steps, the time steps the app recorded, and the
 * render context. Together they pin down the order of launch and teardown, how configuration
 * shapes the view, the frame interval and clamped time step, activation against the game's own
 * hold on the loop, orientation, resolution, keys, quit codes, accelerometer sampling and PNG
 * frame dumps.
 */
#include "ShellFixture.h"

#include "support/Pixels.h"

#include <framework/OSInterface.h>
#include <gr/Context.h>
#include <hgr/Globals.h>
#include <io/AppDataOutputStream.h>
#include <lang/GlobalStorage.h>
#include <pf/Accelerometer.h>
#include <pf/AccelerometerImpl.h>

using framework::App;
using framework::Shell;
using frameworktest::g_configure;
using frameworktest::g_init;
using frameworktest::ShellTest;
using frameworktest::TestApp;

// Checked nonzero once launch has made the render context and zero again after teardown.
extern unsigned int EAGLBackbufferFrameBuffer;

namespace {

TEST_F(ShellTest, LaunchRunsItsStepsInOrderAndTheFirstActivationStartsTheLoop) {
    // Called during launch, after the data path is set and before the window exists, so the app is
    // not yet initialized. A framerate of 30 gives the display link of every 60 / 30 = 2 ticks
    // seen at the end of the trace.
    g_configure = [](App::Configuration& config, framework::OSInterface&) {
        EXPECT_EQ(config.width, Shell::SCREEN_WIDTH);
        EXPECT_EQ(config.height, Shell::SCREEN_HEIGHT);
        EXPECT_EQ(config.orientation, 3);
        EXPECT_FALSE(App::initialized());
        config.framerate = 30;
    };
    start();
    // Orientation 3 is landscape, so the window is given as 1024x768 while the screen,
    // configuration and render context keep the portrait 768x1024.
    const std::vector<std::string> want = {
        "launch platform services",
        "launch floating point: flush to zero, default NaN, no traps",
        "launch audio session inactive",
        "launch frame driver: display link of 60 Hz",
        "launch status bar hidden",
        "launch screen 768x1024",
        "launch OS interface",
        "launch documents " + m_dir.path(),
        "launch accelerometer every 2 ticks",
        "launch data path " + m_dir.file("data"),
        "launch configuration 768x1024 orientation 3",
        "app configure",
        "launch window 1024x768",
        "launch view 16 bits",
        "launch view controller",
        "launch view in window",
        "launch status bar orientation 3",
        "launch render context 768x1024 orientation 3",
        "launch view controller context",
        "launch native size 768x1024",
        "launch window shown",
        "launch resource manager",
        "app init",
        "shell active",
        "shell startUpdate",
        "app activate true",
        "app activateAudio true",
        "shell display link every 2 ticks",
    };
    // takeTrace hands back the lines so far and empties the trace, which is why later tests call
    // it once to drop the launch lines.
    EXPECT_EQ(takeTrace(), want);

    ASSERT_TRUE(App::initialized());
    EXPECT_EQ(app().osInterface()->getDefaultDataPath(), lang::String(m_dir.file("data").c_str()));
    EXPECT_EQ(app().path("levels/a.lua"), lang::String(m_dir.file("data/levels/a.lua").c_str()));
    EXPECT_NE(EAGLBackbufferFrameBuffer, 0u);
    ASSERT_NE(hgr::Globals::get()->m_resourceManager, nullptr);
    gr::Context* context = m_shell->context();
    EXPECT_EQ(context->orientation(), 3);
    // The context reports the logical, turned size, while the native size stays the screen's
    // portrait 768x1024.
    EXPECT_EQ(context->width(), 1024);
    EXPECT_EQ(context->height(), 768);
    EXPECT_EQ(context->nativeWidth(), 768);
    EXPECT_EQ(context->nativeHeight(), 1024);
    // The user's-folder streams write below the documents folder.
    io::AppDataOutputStream("saved.txt").write("x", 1);
    EXPECT_EQ(testsupport::TempDir::read(m_dir.file("saved.txt")), "x");
}

// The width and height the game asks for are ignored: the render context and native width stay at
// the screen's 768x1024.
TEST_F(ShellTest, ConfigurationChoosesTheViewAndOrientationButNotTheScreenSize) {
    g_configure = [](App::Configuration& config, framework::OSInterface&) {
        config.width = 100;
        config.height = 50;
        config.bits = 32;
        config.depthbuffer = true;
        config.orientation = 1;
    };
    start();
    EXPECT_EQ(traceLines("launch view ")[0], "launch view 32 bits, depth");
    EXPECT_EQ(traceLines("launch render context")[0], "launch render context 768x1024 orientation 1");
    EXPECT_EQ(m_shell->context()->orientation(), 1);
    EXPECT_EQ(m_shell->context()->nativeWidth(), 768);
}

// Each row builds a new shell, clears the screen to a dark grey and reads back the dumped PNG;
// only 32 bits gives back 0x0F in every channel.
TEST_F(ShellTest, OnlyThirtyTwoColourBitsGiveEightBitsPerChannel) {
    // A grey that 5 and 6 bits per channel cannot hold.
    const struct {
        const char* name;
        int bits;
        bool exact;
    } rows[] = {{"sixteen", 16, false}, {"twenty-four", 24, false}, {"thirty-two", 32, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The old shell is destroyed before the new one is made, so its teardown runs before the
        // next launch.
        m_shell.reset();
        m_shell = std::make_unique<Shell>(m_screen, m_clock, m_dir.path().c_str(), m_dir.path().c_str());
        const int bits = row.bits;
        g_configure = [bits](App::Configuration& config, framework::OSInterface&) { config.bits = bits; };
        const std::string path = m_dir.file(std::string(row.name) + ".png");
        // Frame 0 is the one the first tick presents, so a single tick writes this file.
        m_shell->addFrameDump(0, path.c_str());
        start();
        // Set after start so that it runs in the first update and draws the frame being dumped.
        app().onUpdate = [&] { m_shell->context()->clear(0xFF0F0F0F, true, false, false); };
        ticks(1);
        EXPECT_EQ(testsupport::readPng(path).at(100, 100) == 0x0F0F0FFFu, row.exact);
    }
}

// Teardown stops the loop and deactivates the app first, then deletes the app, then releases
// platform services, scene-graph globals, render context, OS interface, view and window in that
// order.
TEST_F(ShellTest, TerminationStopsTheLoopAndTearsDownInOrder) {
    start();
    takeTrace();
    m_shell->terminate();
    const std::vector<std::string> want = {
        "shell terminate",
        "shell stopUpdate",
        "app activate false",
        "app activateAudio false",
        "shell configuration reset",
        "app deleteApp",
        "teardown platform services",
        "teardown scene-graph globals",
        "teardown render context",
        "teardown OS interface",
        "teardown view",
        "teardown window",
    };
    EXPECT_EQ(takeTrace(), want);
    EXPECT_FALSE(App::initialized());
    EXPECT_EQ(lang::GlobalStorage::sm_instance.m_hgrGlobals, nullptr);
    EXPECT_EQ(m_shell->context(), nullptr);
    EXPECT_EQ(EAGLBackbufferFrameBuffer, 0u);
    // The configuration the game changed is back to its defaults.
    EXPECT_EQ(m_shell->config().framerate, App::Configuration().framerate);
    // Once only.
    m_shell->terminate();
    EXPECT_TRUE(takeTrace().empty());
}

// The game stopped the loop itself, so termination has no activation to undo, yet all six teardown
// steps still run.
TEST_F(ShellTest, TerminationWhileTheGameHoldsTheLoopStoppedLeavesItStopped) {
    start();
    app().osInterface()->stopUpdate();
    takeTrace();
    m_shell->terminate();
    EXPECT_TRUE(traceLines("app activate").empty());
    EXPECT_EQ(traceLines("teardown").size(), 6u);
}

// Integer division, raised to one: 45 gives 60 / 45 = 1, 20 gives 3, 120 gives 0 and so 1, and
// zero or negative rates also give 1.
TEST(ShellFrameInterval, IsSixtyOverTheFrameRateAndAtLeastOne) {
    const struct {
        const char* name;
        int framerate;
        int interval;
    } rows[] = {
        {"thirty", 30, 2}, {"sixty", 60, 1},    {"forty-five", 45, 1},
        {"zero", 0, 1},    {"negative", -5, 1}, {"hundred and twenty", 120, 1},
        {"twenty", 20, 3},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Shell::frameInterval(row.framerate), row.interval) << row.name;
}

// With framerate 20 the interval is 3 ticks, so 9 ticks give 3 updates and 3 frame periods.
TEST_F(ShellTest, GameUpdatesEveryFrameIntervalOfTicks) {
    g_configure = [](App::Configuration& config, framework::OSInterface&) { config.framerate = 20; };
    start();
    ticks(9);
    EXPECT_EQ(app().dts.size(), 3u);
    EXPECT_EQ(m_shell->updates(), 3);
    EXPECT_EQ(m_shell->framePeriods(), 3);
}

// The clock counts microseconds. 500000 is half a second and is clamped to 0.1; a backward step
// gives 0, and the next step is measured from the backward reading. The context clock sums the
// steps: 0.1 + 0.02 + 0 + 0 + 0.016 = 0.136.
TEST_F(ShellTest, TimeStepIsMeasuredClampedAndAddedToTheContextClock) {
    m_clock.now = 1000000;
    start();
    const struct {
        const char* name;
        std::int64_t advance;
        float dt;
    } rows[] = {
        {"half a second is clamped", 500000, 0.1f},
        {"a frame", 20000, 0.02f},
        {"no time", 0, 0},
        {"clock went backwards", -300000, 0},
        {"after the step back", 16000, 0.016f},
    };
    float total = 0;
    for (const auto& row : rows) {
        m_clock.now += row.advance;
        ticks(1);
        ASSERT_FALSE(app().dts.empty());
        EXPECT_FLOAT_EQ(app().dts.back(), row.dt) << row.name;
        total += row.dt;
    }
    EXPECT_FLOAT_EQ(m_shell->context()->time(), total);
}

// While inactive, 5 seconds and 10 ticks pass with no update. The first step after becomeActive is
// the 0.03 s since activation, not the 5 seconds or a clamped 0.1.
TEST_F(ShellTest, FirstUpdateAfterActivationMeasuresFromTheActivation) {
    start();
    ticks(1);
    m_shell->resignActive();
    m_clock.now += 5000000;
    ticks(10);
    EXPECT_EQ(app().dts.size(), 1u);
    m_shell->becomeActive();
    m_clock.now += 30000;
    ticks(1);
    ASSERT_EQ(app().dts.size(), 2u);
    EXPECT_FLOAT_EQ(app().dts[1], 0.03f);
}

// The nested tick and update inside onUpdate are swallowed: one update runs and one step is
// recorded. Once the hook is gone, the next tick updates normally.
TEST_F(ShellTest, UpdateDoesNotStartInsideAnotherOne) {
    start();
    int inner = 0;
    app().onUpdate = [&] {
        // A modal wait in the game pumps ticks and updates.
        ++inner;
        m_shell->tick();
        m_shell->update();
    };
    ticks(1);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(app().dts.size(), 1u);
    EXPECT_EQ(traceLines("app update").size(), 1u);
    app().onUpdate = nullptr;
    ticks(1);
    EXPECT_EQ(app().dts.size(), 2u);
}

// The game's stopUpdate outlasts a resign and become pair: neither touches the loop, and ticks
// give no updates until the game calls startUpdate.
TEST_F(ShellTest, GameHoldsTheLoopStoppedAcrossActivationChanges) {
    start();
    framework::OSInterface* os = app().osInterface();
    os->stopUpdate();
    EXPECT_FALSE(m_shell->updateRunning());
    takeTrace();
    m_shell->resignActive();
    m_shell->becomeActive();
    EXPECT_TRUE(traceLines("shell startUpdate").empty());
    EXPECT_TRUE(traceLines("shell stopUpdate").empty());
    ticks(4);
    EXPECT_TRUE(app().dts.empty());

    os->startUpdate();
    EXPECT_TRUE(m_shell->updateRunning());
    ticks(1);
    EXPECT_EQ(app().dts.size(), 1u);
}

// A start the game asks for while the shell is inactive leaves the loop stopped until the next
// activation.
TEST_F(ShellTest, GameStartWhileInactiveWaitsForTheNextActivation) {
    start();
    framework::OSInterface* os = app().osInterface();
    os->stopUpdate();
    m_shell->resignActive();
    os->startUpdate();
    EXPECT_FALSE(m_shell->updateRunning());
    m_shell->becomeActive();
    EXPECT_TRUE(m_shell->updateRunning());
}

// The second start activates the app again but adds no display link trace line, and ticks still
// give one update each.
TEST_F(ShellTest, SecondStartActivatesAgainWithoutASecondLink) {
    start();
    takeTrace();
    m_shell->startUpdate();
    const std::vector<std::string> want = {"shell startUpdate", "app activate true", "app activateAudio true"};
    EXPECT_EQ(takeTrace(), want);
    ticks(3);
    EXPECT_EQ(app().dts.size(), 3u);
}

// Setting the orientation it already has does not reach the game; changing to 0 turns the context
// back to portrait width 768.
TEST_F(ShellTest, OrientationChangesOnlyWhenItDiffers) {
    start();
    framework::OSInterface* os = app().osInterface();
    os->setOrientation(3);
    EXPECT_EQ(app().orientationChanges, 0);
    os->setOrientation(0);
    EXPECT_EQ(app().orientationChanges, 1);
    EXPECT_EQ(m_shell->context()->orientation(), 0);
    EXPECT_EQ(m_shell->context()->width(), 768);
}

// Codes below 0 or at KEY_COUNT and above never reach onKeyDown; 0 and KEY_ALT do.
TEST_F(ShellTest, OnlyCodesOfTheKeyTableReachTheGame) {
    start();
    std::vector<int> pressed;
    app().onKeyDown = [&](App::KeyType key) { pressed.push_back(key); };
    for (int code : {-1, 0, int(App::KEY_ALT), int(App::KEY_COUNT), App::KEY_COUNT + 1})
        m_shell->key(static_cast<App::KeyType>(code), true);
    EXPECT_EQ(pressed, (std::vector<int>{0, App::KEY_ALT}));
}

// The resolution is given in portrait terms; in orientation 3 the context reports it turned, as
// 512x384.
TEST_F(ShellTest, ResolutionChangeResizesTheContextAndTellsTheGame) {
    start();
    app().osInterface()->setResolution(384, 512);
    EXPECT_EQ(m_shell->context()->width(), 512);
    EXPECT_EQ(m_shell->context()->height(), 384);
    EXPECT_EQ(traceLines("app resolutionChanged").size(), 1u);
}

// A quit during an update becomes a termination request carrying its code.
TEST_F(ShellTest, QuitRequestAsksForTerminationWithItsCodeAfterTheUpdate) {
    start();
    app().onUpdate = [&] { app().quit(5); };
    ticks(1);
    EXPECT_TRUE(m_shell->terminationRequested());
    EXPECT_EQ(m_shell->exitCode(), 5);
    // The first request's code stands.
    m_shell->requestTermination(0);
    EXPECT_EQ(m_shell->exitCode(), 5);
}

// The tilt appears in the accelerometer data with x and y swapped and z negated, which is the
// frame of the screen in orientation 3. The launch samples every 2 ticks: tick 1 samples, tick 2
// leaves the smoothed value, tick 3 samples again.
TEST_F(ShellTest, AccelerometerIsSampledEverySecondTickInTheScreenFrame) {
    pf::AccelerometerImpl::sm_data = math::float3(0, 0, 0);
    pf::AccelerometerImpl::sm_dataSmoothed = math::float3(0, 0, 0);
    start();
    m_shell->setTilt(math::float3(0.5f, 0.2f, -1));
    ticks(1);
    EXPECT_FLOAT_EQ(pf::AccelerometerImpl::sm_data.x, 0.2f);
    EXPECT_FLOAT_EQ(pf::AccelerometerImpl::sm_data.y, 0.5f);
    EXPECT_FLOAT_EQ(pf::AccelerometerImpl::sm_data.z, 1);
    const float once = pf::AccelerometerImpl::sm_dataSmoothed.y;
    ticks(1);
    EXPECT_EQ(pf::AccelerometerImpl::sm_dataSmoothed.y, once);
    ticks(1);
    EXPECT_GT(pf::AccelerometerImpl::sm_dataSmoothed.y, once);
}

TEST_F(ShellTest, HeldTiltTurnsTheScreenAtTheSampleTheFilterGives) {
    pf::AccelerometerImpl::sm_data = math::float3(0, 0, 0);
    pf::AccelerometerImpl::sm_dataSmoothed = math::float3(0, 0, 0);
    g_configure = [](App::Configuration& config, framework::OSInterface&) { config.framerate = 30; };
    start();
    // The game's rule: from 1 to 3 above +0.75, from any other to 1 at -0.75 or below.
    lang::Ptr<pf::Accelerometer> accelerometer = new pf::Accelerometer;
    accelerometer->start();
    app().onUpdate = [&] {
        const float y = accelerometer->getDataFiltered().y;
        const int orientation = m_shell->context()->orientation();
        if (orientation == 1 && y > 0.75f)
            app().osInterface()->setOrientation(3);
        else if (orientation != 1 && y <= -0.75f)
            app().osInterface()->setOrientation(1);
    };
    // One sample before each update at 30 frames a second: 1 - 0.8^n first
    // reaches 0.75 at the seventh.
    m_shell->setTilt(math::float3(-1, 0, -1));
    ticks(2 * 6);
    EXPECT_EQ(m_shell->context()->orientation(), 3);
    ticks(2);
    EXPECT_EQ(m_shell->context()->orientation(), 1);
    // Back from -0.790: 1 - 1.790 * 0.8^m passes 0.75 at the ninth sample.
    m_shell->setTilt(math::float3(1, 0, -1));
    ticks(2 * 8);
    EXPECT_EQ(m_shell->context()->orientation(), 1);
    ticks(2);
    EXPECT_EQ(m_shell->context()->orientation(), 3);
    // Releases the test's accelerometer while the shell still exists.
    accelerometer = nullptr;
}

// For each orientation, the dump must have the logical size and show a red 16-pixel square at the
// top left, green at the top right and black at the bottom left, so any wrong turn moves a mark.
TEST_F(ShellTest, FrameDumpShowsTheScreenUprightInEveryOrientation) {
    for (int orientation = 0; orientation < 4; ++orientation) {
        SCOPED_TRACE(orientation);
        m_shell.reset();
        m_shell = std::make_unique<Shell>(m_screen, m_clock, m_dir.path().c_str(), m_dir.path().c_str());
        g_configure = [orientation](App::Configuration& config, framework::OSInterface&) {
            config.orientation = orientation;
        };
        const std::string path =
            testsupport::testOutputDir() + "/ShellTest.FrameDump-" + std::to_string(orientation) + ".png";
        m_shell->addFrameDump(1, path.c_str());
        start();
        ticks(1);
        // Frame 1 is still waiting after the first tick and is written by the second.
        EXPECT_EQ(m_shell->pendingFrameDumps(), 1);
        ticks(1);
        EXPECT_EQ(m_shell->pendingFrameDumps(), 0);
        const testsupport::Pixels frame = testsupport::readPng(path);
        const bool turned = orientation == 1 || orientation == 3;
        EXPECT_EQ(frame.width, turned ? 1024 : 768);
        EXPECT_EQ(frame.height, turned ? 768 : 1024);
        EXPECT_EQ(frame.at(0, 0), 0xFF0000FFu);
        EXPECT_EQ(frame.at(15, 15), 0xFF0000FFu);
        EXPECT_EQ(frame.at(16, 16), 0x000000FFu);
        EXPECT_EQ(frame.at(frame.width - 1, 0), 0x00FF00FFu);
        EXPECT_EQ(frame.at(frame.width - 16, 15), 0x00FF00FFu);
        EXPECT_EQ(frame.at(0, frame.height - 1), 0x000000FFu);
    }
}

// A dump that cannot be written requests termination with status 1 and is dropped from the pending
// dumps.
TEST_F(ShellTest, UnwritableFrameDumpEndsTheRunWithStatusOne) {
    m_shell->addFrameDump(0, m_dir.file("no/such/folder/frame.png").c_str());
    start();
    ticks(1);
    EXPECT_TRUE(m_shell->terminationRequested());
    EXPECT_EQ(m_shell->exitCode(), 1);
    EXPECT_EQ(m_shell->pendingFrameDumps(), 0);
}

} // namespace
