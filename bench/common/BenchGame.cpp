/*
 * Sets up a game object on a headless GL context, with its own data, user and config folders, and
 * runs Lua source in that object's Lua state. start must be called first: it makes the game object
 * that run, world and clearWorld all work on.
 */
#include "BenchGame.h"

#include <GamePhysics.h>

#include <gr/ogles/EGL_createContext.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>

using gamecore::clearPhysicsWorld;
using gamecore::GameObject;
using gamecore::physicsWorld;

BenchGame::BenchGame(int width, int height)
    : configHome("XDG_CONFIG_HOME", config.path().c_str()), gl(width, height),
      context(static_cast<gr::EGL_Context*>(gr::EGL_createContext(width, height, 0, testsupport::HeadlessGL::present))),
      resources(new game::Resources(context)), host(data.path()) {
    data.write("bundle.key", std::string(32, 'k'));
    // From here on both app-data streams work under the user folder; the destructor resets the two
    // together.
    io::AppDataInputStream::setRootPath(user.path().c_str());
    io::AppDataOutputStream::setRootPath(user.path().c_str());
}

BenchGame::~BenchGame() {
    game = nullptr;
    io::AppDataInputStream::setRootPath("");
    io::AppDataOutputStream::setRootPath("");
}

void BenchGame::start(const std::string& script) {
    game = GameObject::create(&host, resources, &state, context);
    run(script);
}

void BenchGame::run(const std::string& source) {
    state.compile(source.data(), static_cast<int>(source.size()), "bench", game);
}

b2World* BenchGame::world() { return &physicsWorld(*game); }

void BenchGame::clearWorld() { clearPhysicsWorld(*game); }
