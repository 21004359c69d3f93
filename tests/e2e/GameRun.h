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
#include <vector>

namespace framework {
class Clock;
class HeadlessScreen;
class RunLoop;
class Shell;
} // namespace framework

namespace gamecore {
class GameObject;
}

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
    // Where a frame to dump goes: the home's own folder, so that test runs
    // side by side never read each other's frames.
    std::string framePath(const std::string& name) const { return m_dir.file(name); }
    // Writes a level's text into the user's folder under the id, encrypted
    // with the game data's bundle key as a download leaves it, and returns
    // the file's bytes, which are what the level server serves.
    std::string keepLevel(const std::string& id, const std::string& text) const;
    // The text of a level file of the game data (a path below its folder).
    std::string levelText(const std::string& path) const;
    // A saved table to start with ("settings.lua", "highscores.lua"), as Lua
    // text, written into the user's folder encrypted with the persistence key.
    void presetSave(const std::string& file, const std::string& text) const;
    // The plain text of a saved table of the user's folder.
    std::string savedText(const std::string& file) const;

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

    // Home::presetSave before the launch.
    void presetSave(const std::string& file, const std::string& text) { m_home.presetSave(file, text); }
    // Writes the frame presented as number frame (the game's and the films'
    // frames, from 0) as PNG.
    void dumpFrame(int frame, const std::string& path);

    // Launches the game with an input script (its text) and activates it.
    void launch(const std::string& inputScript);
    // Runs until the shell has made updates updates in all, or has been
    // asked to end; false in the second case.
    bool runTo(int updates);
    // Runs until the shell has made updates updates, one frame period of real
    // time each (or slower), as a player's game runs: for what the sound
    // device plays meanwhile.
    bool runInRealTime(int updates);
    // Runs until the condition holds after an update; false when it did not
    // within the number of updates.
    bool runUntil(int updates, const std::function<bool()>& condition);
    // Waits for what another thread does (a download) without an update, so
    // that no time passes in the game: until the condition holds; false when
    // it did not within testsupport::HANG_SECONDS.
    bool waitFor(const std::function<bool()>& condition);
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
    gamecore::GameObject& game() const;
    // Runs script text in the game table, as the game's own scripts run.
    void script(const std::string& source);
    // A script value of the game table by path ("play.phase", "list.1"), as
    // text ("nil" when a step of the path is missing).
    std::string value(const std::string& path) const;
    // The value of a script expression, as value() gives it.
    std::string evaluate(const std::string& expression);
    // From now on every text that the scripts draw through res.drawString is
    // kept, as shown (a text id of a loaded set in the language in use).
    void recordTexts();
    // The texts drawn by the next update, in order.
    std::vector<std::string> textsOfNextUpdate();

private:
    const Home& m_home;

    void touch(framework::TouchController::Phase phase, float x, float y);

    framework::InputScript m_script;
    std::unique_ptr<framework::Clock> m_clock;
    std::unique_ptr<framework::HeadlessScreen> m_screen;
    std::unique_ptr<framework::Shell> m_shell;
    std::unique_ptr<framework::RunLoop> m_loop;
};

// Copies a dumped frame to the test output folder (e2e/ and its file name)
// for a person to look at.
void keepFrame(const std::string& path);

} // namespace e2etest
