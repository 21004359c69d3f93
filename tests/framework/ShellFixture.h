#pragma once

#include "support/TempDir.h"

#include <framework/App.h>
#include <framework/Clock.h>
#include <framework/HeadlessScreen.h>
#include <framework/Shell.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace frameworktest {

// The hooks of this test program call these when set; configure otherwise
// changes nothing and init makes a TestApp.
extern std::function<void(framework::App::Configuration&, framework::OSInterface&)> g_configure;
extern std::function<framework::App*(framework::OSInterface*, gr::Context*)> g_init;

// A clock the test moves by hand: by default a virtual one, on which the
// shell waits for a film's pictures; or standing for the real one.
class ManualClock : public framework::Clock {
public:
    std::int64_t now = 0;
    bool virtualTime = true;
    std::int64_t nowMicros() override { return now; }
    bool isVirtual() const override { return virtualTime; }
};

// An application that draws a red marker in the screen's top-left corner and
// a green one in its top-right corner every update, and runs what a test asks.
class TestApp : public framework::App {
public:
    explicit TestApp(framework::OSInterface* os) : App(os) {}

    void update(float dt, gr::Context* context, int flags) override;
    void keyDown(KeyType key) override;
    void orientationChanged() override { ++orientationChanges; }
    void mouseWheel(int step) override { wheelSteps.push_back(step); }

    std::function<void()> onUpdate;
    std::function<void(KeyType)> onKeyDown;
    std::vector<float> dts;
    int orientationChanges = 0;
    std::vector<int> wheelSteps;
};

// A shell on a headless screen with a hand-moved clock, its trace recorded,
// launched and active with the TestApp unless the test changes the hooks
// first and launches itself.
class ShellTest : public ::testing::Test {
protected:
    ShellTest();
    ~ShellTest() override;

    // Launches and activates.
    void start();
    TestApp& app() { return *static_cast<TestApp*>(framework::App::get()); }
    // Runs ticks display refreshes, each again while it is held for a film's decoder.
    void ticks(int count);
    // The trace lines recorded since the last call, or since the start.
    std::vector<std::string> takeTrace();
    // The recorded lines that begin with prefix.
    std::vector<std::string> traceLines(const std::string& prefix);

    testsupport::TempDir m_dir;
    ManualClock m_clock;
    framework::HeadlessScreen m_screen;
    std::unique_ptr<framework::Shell> m_shell;
    std::vector<std::string> m_trace;
};

} // namespace frameworktest
