#pragma once

#include <GameHost.h>
#include <GameLua.h>

#include "support/HeadlessGL.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <game/Resources.h>
#include <gr/EGL_Context.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <string>

// An application that holds no touches, wants no sound and keeps the zoom at 1.
class BenchHost : public GameHost {
public:
    explicit BenchHost(const std::string& folder) : m_folder(folder) {}
    lang::String path(const lang::String& name) const override;
    void quit() override {}
    void allowSleep(bool) override {}
    void setZoom(float) override {}
    float zoom() const override { return 1; }
    float lastZoom() const override { return 1; }
    bool audioActive() const override { return false; }
    int touchCount() const override { return 0; }
    Touch touch(int) const override { return Touch{0, 0, 0}; }
    void stopUpdate() override {}
    void startUpdate() override {}
    bool activateAudio(bool) override { return false; }

private:
    std::string m_folder;
};

// A game object on a headless render context of width x height pixels, with
// its resources and throw-away data, save and key folders.
struct BenchGame {
    BenchGame(int width, int height);
    ~BenchGame();

    // Makes the game object and runs the script in its table.
    void start(const std::string& script);
    void run(const std::string& source);

    testsupport::TempDir data;
    testsupport::TempDir user;
    testsupport::TempDir config;
    testsupport::ScopedEnv configHome;
    testsupport::HeadlessGL gl;
    lang::Ptr<gr::EGL_Context> context;
    lang::Ptr<game::Resources> resources;
    BenchHost host;
    lua::LuaState state;
    lang::Ptr<GameLua> game;
};
