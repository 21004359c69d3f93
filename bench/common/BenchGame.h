#pragma once

#include <gamecore/GameObject.h>

#include "support/FolderHost.h"
#include "support/HeadlessGL.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <game/Resources.h>
#include <gr/ogles/EGL_Context.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <string>

class b2World;

// A game object on a headless render context of width x height pixels, with
// its resources and throw-away data, save and key folders.
struct BenchGame {
    BenchGame(int width, int height);
    ~BenchGame();

    // Makes the game object and runs the script in its table.
    void start(const std::string& script);
    void run(const std::string& source);
    // The game object's world, and the world emptied with its records.
    b2World* world();
    void clearWorld();

    testsupport::TempDir data;
    testsupport::TempDir user;
    testsupport::TempDir config;
    testsupport::ScopedEnv configHome;
    testsupport::HeadlessGL gl;
    lang::Ptr<gr::EGL_Context> context;
    lang::Ptr<game::Resources> resources;
    testsupport::FolderHost host;
    lua::LuaState state;
    lang::Ptr<gamecore::GameObject> game;
};
