#include "GameRun.h"
#include "Scripts.h"

#include <app/GameApp.h>
#include <gamecore/GameObject.h>

#include "support/LoopbackHttpServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <game/LuaResources.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <set>
#include <string>
#include <utility>

using app::GameApp;

using e2etest::GameRun;

namespace {

// Every call that scripts made of a published method, by object and name.
std::set<std::pair<void*, std::string>> g_called;

// The names of the native methods a script object publishes.
std::set<std::string> publishedMethods(lua::LuaTable& table) {
    lua_State* lua = table.getState()->lua();
    lua::LuaStackRestore restore(lua);
    table.getState()->pushTable(lua, &table);
    std::set<std::string> names;
    for (lua_pushnil(lua); lua_next(lua, -2); lua_pop(lua, 1))
        if (lua_type(lua, -2) == LUA_TSTRING && lua_iscfunction(lua, -1))
            names.insert(lua_tostring(lua, -2));
    return names;
}

// The native object of a script object's table, which keeps it at key 0.
void* nativeObject(lua::LuaTable& table) {
    lua_State* lua = table.getState()->lua();
    lua::LuaStackRestore restore(lua);
    table.getState()->pushTable(lua, &table);
    lua_rawgeti(lua, -1, 0);
    return lua_touserdata(lua, -1);
}

// The published methods of the object that no script called.
std::set<std::string> neverCalled(lua::LuaTable& table, void* object) {
    std::set<std::string> never;
    for (const std::string& name : publishedMethods(table))
        if (!g_called.count({object, name}))
            never.insert(name);
    return never;
}

std::string list(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += " " + name;
    return text;
}

using namespace e2etest;

TEST(EveryMethodTest, PlayingEveryPartOfTheGameCallsEveryPublishedMethod) {
    testsupport::LoopbackHttpServer server;
    e2etest::Home home;
    // No browser is started for the website's button.
    testsupport::TempDir noPrograms;
    testsupport::ScopedEnv path("PATH", noPrograms.path().c_str());
    g_called.clear();
    lua::LuaState::setDispatchObserver([](void* object, const char* name) { g_called.insert({object, name}); });

    GameRun run(home);
    run.presetSave("settings.lua", "musicOn = false\nlevelServer = \"" + server.url("") + "\"\n");
    run.launch(e2etest::FIRST_LEVEL_SCRIPT);
    GameApp& app = *static_cast<GameApp*>(framework::App::get());
    void* const game = &run.game();
    void* const res = &app.resources();
    // The game's particles, the script global.
    lua::LuaTable particlesTable = run.game().getState()->globals().getTable("particles");
    void* const particles = nativeObject(particlesTable);

    // The first level, cleared by the script; then the next one from the result.
    ASSERT_TRUE(run.runUntil(900, [&] { return run.value("play.phase") == "result"; }));
    run.runTo(run.updates() + 30);
    run.tap(MIDDLE + 150, RESULT_BUTTONS);
    ASSERT_TRUE(run.runUntil(120, [&] { return run.value("play.phase") == "aim"; }));
    ASSERT_EQ("level2", run.value("play.id"));
    // Three shots: the mill speeds up, the gate's hinge breaks, the third is
    // heavy. A tap while the first flies pushes it on.
    for (int shot = 1; shot <= 3; ++shot) {
        run.runTo(run.updates() + 50);
        run.drag(SLING_X, SLING_Y, 30, 560);
        if (shot == 1)
            run.tap(600, 300);
        ASSERT_TRUE(
            run.runUntil(900, [&] { return run.value("play.phase") == "aim" || run.value("play.phase") == "result"; }));
    }
    // Paused, the level saved for editing, then back to the menu.
    run.tap(PAUSE_X, PAUSE_Y);
    run.tap(PAUSE_SAVE_X, PAUSE_SAVE_Y);
    EXPECT_EQ("Level saved as", run.value("popup.title"));
    run.tap(MIDDLE, popupButtons(run));
    run.tap(MIDDLE, PAUSE_MENU);
    ASSERT_EQ("menu", run.value("state.screen"));

    // The last level, with its slider, ropes and held box, one shot.
    ASSERT_TRUE(enterLevel(run, 4));
    run.runTo(run.updates() + 45);
    run.drag(SLING_X, SLING_Y, 20, 560);
    ASSERT_TRUE(run.runUntil(900, [&] { return run.value("play.phase") == "aim"; }));
    run.key(framework::App::KEY_BACK);
    run.tap(MIDDLE, PAUSE_MENU);

    // Settings: sound off and on, music, language, volume down and up.
    run.tap(MIDDLE, MENU_SETTINGS);
    for (float y : {200.0f, 200.0f, 280.0f, 360.0f})
        run.tap(MIDDLE, y);
    run.tap(MIDDLE - 200, 480);
    run.tap(MIDDLE + 200, 480);
    EXPECT_EQ("de_DE", run.value("settings.language"));
    run.tap(MIDDLE, 678);

    // The news: the page cannot be had, so the game shows its own text.
    run.tap(MIDDLE, MENU_NEWS);
    run.runTo(run.updates() + 100);
    EXPECT_EQ("true", run.value("state.newsOffline"));
    run.tap(BOTTOM_LEFT, BOTTOM_ROW);
    // The page was asked for twice, by the view's own threads: both are
    // answered before the view closes (which would cancel the second) and
    // before the server takes replies meant for the level download.
    ASSERT_TRUE(server.waitClosed(2));
    run.tap(BOTTOM_RIGHT, BOTTOM_ROW);

    // Scores with a new sign-in, awards, the website and the film. The game
    // service's own views come as alerts, which the game draws itself here.
    run.tap(ICON_SCORES, ICON_ROW);
    run.tap(944, 60);
    run.runTo(run.updates() + 5);
    run.tap(BOTTOM_LEFT, BOTTOM_ROW);
    EXPECT_EQ("Bestenliste von Tester", run.value("popup.title")) << "in the language in use";
    run.tap(MIDDLE, popupButtons(run));
    run.tap(BOTTOM_RIGHT, BOTTOM_ROW);
    run.tap(ICON_AWARDS, ICON_ROW);
    run.tap(BOTTOM_LEFT, BOTTOM_ROW);
    EXPECT_EQ("Erfolge von Tester", run.value("popup.title"));
    run.tap(MIDDLE, popupButtons(run));
    run.tap(BOTTOM_RIGHT, BOTTOM_ROW);
    run.tap(240, ICON_ROW);
    run.tap(MIDDLE, popupButtons(run));
    run.tap(320, ICON_ROW);
    run.runTo(run.updates() + 10);

    // The level of the day: the server has none at first (an alert the
    // game draws itself), then it has one.
    // The download runs on a thread of its own: no game time passes while
    // the test waits for it.
    const auto downloaded = [&] { return run.evaluate("getLoadStatus().status") != "0"; };
    server.push(testsupport::LoopbackHttpServer::ok("error,1,error-message,No level today"));
    run.tap(MIDDLE, MENU_DAILY);
    ASSERT_TRUE(run.waitFor(downloaded));
    ASSERT_TRUE(run.runUntil(10, [&] { return run.value("state.screen") == "menu"; }));
    run.tap(MIDDLE, popupButtons(run));
    const std::string level = testsupport::TempDir::read(home.dataPath() + "/server/levels/daily.lua");
    server.push(testsupport::LoopbackHttpServer::ok("url," + server.url("/levels/daily.lua") +
                                                    ",today,2026-12-14,seconds-to-next,3600,error,0,uid,4711"));
    server.push(testsupport::LoopbackHttpServer::ok(level));
    run.tap(MIDDLE, MENU_DAILY);
    ASSERT_TRUE(run.waitFor(downloaded));
    ASSERT_TRUE(run.runUntil(300, [&] { return run.value("play.phase") == "aim"; }));
    EXPECT_EQ("4711", run.value("settings.uid"));
    // Three weak shots lose it; the retry reads the copy the download left.
    for (int shot = 1; shot <= 3; ++shot) {
        run.runTo(run.updates() + 50);
        run.drag(SLING_X, SLING_Y, 110, 510);
        ASSERT_TRUE(
            run.runUntil(900, [&] { return run.value("play.phase") == "aim" || run.value("play.phase") == "result"; }));
    }
    ASSERT_EQ("false", run.value("play.result.cleared"));
    // Without a next level, Retry stands in the middle.
    run.tap(MIDDLE, RESULT_BUTTONS);
    ASSERT_TRUE(run.runUntil(300, [&] { return run.value("play.phase") == "aim"; }));
    run.key(framework::App::KEY_MENU);
    run.key(framework::App::KEY_BACK);
    run.tap(MIDDLE, PAUSE_MENU);

    // Quit from the menu, asked first.
    run.tap(ICON_QUIT, ICON_ROW);
    EXPECT_EQ("QUIT_TITLE", run.evaluate("popup.title == text('QUIT_TITLE') and 'QUIT_TITLE'"));
    run.tap(POPUP_CONFIRM, popupButtons(run));
    EXPECT_FALSE(run.runTo(run.updates() + 5));
    lua::LuaTable gameTable = app.game();
    lua::LuaTable resTable = app.resources();
    // The game's own count and order are tested with the game object.
    EXPECT_FALSE(publishedMethods(gameTable).empty());
    EXPECT_EQ(static_cast<size_t>(game::LuaResources::SCRIPT_METHOD_COUNT), publishedMethods(resTable).size());
    EXPECT_EQ("", list(neverCalled(gameTable, game))) << "game methods never called";
    EXPECT_EQ("", list(neverCalled(resTable, res))) << "res methods never called";
    EXPECT_EQ("", list(neverCalled(particlesTable, particles))) << "particles methods never called";
    lua::LuaState::setDispatchObserver(nullptr);
}

} // namespace
