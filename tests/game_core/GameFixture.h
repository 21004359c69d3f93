#pragma once

#include <GameLua.h>
#include <gamecore/GameHost.h>

#include "game_core/RecordingAnalytics.h"
#include "support/DrawRecordingContext.h"
#include "support/GLContextTest.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <game/Resources.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <string>
#include <vector>

// Records what the game object asks of its application; data files are
// looked up in one folder.
class TestHost : public gamecore::GameHost {
public:
    explicit TestHost(const std::string& dataFolder) : m_dataFolder(dataFolder) {}

    lang::String path(const lang::String& name) const override;
    void quit() override { log += "quit;"; }
    void allowSleep(bool allow) override { log += allow ? "allowSleep(true);" : "allowSleep(false);"; }
    void setZoom(float zoom) override { log += "zoom(" + std::to_string(zoom) + ");"; }
    float zoom() const override { return currentZoom; }
    float lastZoom() const override { return zoomBefore; }
    bool audioActive() const override { return wantsAudio; }
    int touchCount() const override { return static_cast<int>(touches.size()); }
    Touch touch(int index) const override { return touches[index]; }
    void stopUpdate() override { log += "stopUpdate;"; }
    void startUpdate() override { log += "startUpdate;"; }
    bool activateAudio(bool active) override {
        log += active ? "activateAudio(true);" : "activateAudio(false);";
        return true;
    }

    std::string log;
    float currentZoom = 1;
    float zoomBefore = 1;
    bool wantsAudio = false;
    std::vector<Touch> touches;

private:
    std::string m_dataFolder;
};

// A game object on a real render context whose images record their draws,
// and its resources, with its data folder, the user's
// folder and the configuration folder in fresh temporary folders and both
// key files in place. The script stack must be balanced at the end.
class GameFixture : public testsupport::GLContextTest {
protected:
    // The screen is width x height pixels.
    explicit GameFixture(int width = WIDTH, int height = HEIGHT);
    ~GameFixture() override;
    void TearDown() override;

    // Makes the game object (again).
    gamecore::GameLua& start();
    // Lets go of the game object, running its shut-down.
    void stop();
    gamecore::GameLua& game() { return *m_game; }

    // Runs source text in the game table, as game scripts run.
    void run(const std::string& source);
    // The message, without the call stack, of the script error that running
    // source raises.
    std::string errorOf(const std::string& source);
    // The same, or an empty text when source runs without one.
    std::string outcomeOf(const std::string& source);
    // The text of a script expression's value, evaluated in the game table.
    std::string evaluate(const std::string& expression);

    // The text encrypted with the bundle data key, as data scripts and levels are.
    std::string bundleEncrypted(const std::string& text) const;

    // Writes the manifest into the data folder and packs the 2D data files it
    // describes there with datapack; the resources read from the data folder.
    void pack(const std::string& manifest);

    // Writes a data file encrypted with the bundle data key; returns its path.
    std::string writeDataScript(const std::string& name, const std::string& text);
    // Writes a saved table encrypted with the persistence key; returns its path.
    std::string writeSavedFile(const std::string& name, const std::string& text);
    // The plain text of a saved file.
    std::string readSavedFile(const std::string& name);

    testsupport::TempDir data;
    testsupport::TempDir user;
    testsupport::TempDir config;
    testsupport::ScopedEnv configHome;
    std::string bundleKey;
    std::string persistenceKey;
    TestHost host;
    RecordingAnalytics analytics;
    // The fixture's context, m_context.
    testsupport::DrawRecordingContext* drawing;
    lang::Ptr<game::Resources> resources;
    lua::LuaState state;
    lang::Ptr<gamecore::GameLua> m_game;

private:
    int m_top;
};
