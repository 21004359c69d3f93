#pragma once

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <framework/App.h>
#include <framework/InputScript.h>
#include <framework/TouchController.h>
#include <lua/LuaTable.h>

#include <functional>
#include <memory>
#include <string>

namespace framework {
class Clock;
class HeadlessScreen;
class RunLoop;
class Shell;
} // namespace framework

class GameLua;

namespace e2etest {

// A player's folders, kept from one run to the next: the game data that the
// build made, copied so that the game may write there, the user's folder, and
// the configuration folder with the persistence key (XDG_CONFIG_HOME while
// the home lives).
class Home {
public:
    Home();

    const std::string& dataPath() const { return m_data; }
    const std::string& documentsPath() const { return m_documents; }

private:
    testsupport::TempDir m_dir;
    std::string m_data;
    std::string m_documents;
    testsupport::ScopedEnv m_config;
};

// The game as its program runs it, in this process: the shell on a
// display-less screen with a virtual clock of one frame period per update,
// on a home's folders. One run at a time.
class GameRun {
public:
    explicit GameRun(const Home& home);
    // Terminates the run when the test has not.
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // The saved settings to start with, as Lua text, written encrypted into
    // the user's folder before the launch.
    void presetSettings(const std::string& text);
    // Writes the frame presented as number frame (the game's and the films'
    // frames, from 0) as PNG.
    void dumpFrame(int frame, const std::string& path);

    // Launches the game with an input script (its text) and activates it.
    void launch(const std::string& inputScript);
    // Runs until the shell has made updates updates in all, or has been
    // asked to end; false in the second case.
    bool runTo(int updates);
    // Runs until the condition holds after an update; false when it did not
    // within the number of updates.
    bool runUntil(int updates, const std::function<bool()>& condition);
    // A finger's tap at a point of the screen, and a drag from one point to
    // another, each over a few updates; a key pressed and released.
    void tap(float x, float y);
    void drag(float x0, float y0, float x1, float y1);
    void key(framework::App::KeyType key);
    // The number of updates so far.
    int updates() const;
    // The number of frames presented so far.
    int frames() const;
    // Ends the run as closing the window does.
    void terminate();

    // The game object's table while the game runs.
    GameLua& game() const;
    // Runs script text in the game table, as the game's own scripts run.
    void script(const std::string& source);
    // A script value of the game table by path ("play.phase"), as text
    // ("nil" when a step of the path is missing).
    std::string value(const std::string& path) const;

private:
    const Home& m_home;

    void touch(framework::TouchController::Phase phase, float x, float y);

    framework::InputScript m_script;
    std::unique_ptr<framework::Clock> m_clock;
    std::unique_ptr<framework::HeadlessScreen> m_screen;
    std::unique_ptr<framework::Shell> m_shell;
    std::unique_ptr<framework::RunLoop> m_loop;
};

} // namespace e2etest
