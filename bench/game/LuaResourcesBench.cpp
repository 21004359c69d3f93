// The script object "res": 10 000 drawSprite calls from a script loop beside
// a hand-written lua_CFunction doing the same checks and the same draw, and
// sprite lookups by name beside std::unordered_map::find.
#include "support/HeadlessGL.h"
#include "support/ImageFiles.h"
#include "support/TempDir.h"

#include <datapack/VexoWriter.h>
#include <game/LuaResources.h>
#include <game/SheetFile.h>
#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_createContext.h>
#include <lua/LuaState.h>

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int CALLS = 10000;
const int SPRITES = 1000;

std::string spriteName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "sprite%04d", i);
    return name;
}

// "res" over a sheet of SPRITES sprites, "sprite0000" on.
struct ResScene {
    testsupport::HeadlessGL gl{128, 64};
    lang::Ptr<gr::EGL_Context> context{
        static_cast<gr::EGL_Context*>(gr::EGL_createContext(128, 64, 0, testsupport::HeadlessGL::present))};
    testsupport::TempDir dir;
    lua::LuaState state;
    std::unique_ptr<game::LuaResources> res{new game::LuaResources(&state, context)};

    ResScene() {
        testsupport::PngImage png;
        png.width = 64;
        png.height = 64;
        png.colorType = 6;
        png.rows = std::string(64 * 64 * 4, '\xFF');
        dir.write("sheet.png", testsupport::makePng(png));
        game::SheetFile sheet;
        sheet.chunks.push_back({"sheet.png", {}});
        for (int i = 0; i < SPRITES; ++i)
            sheet.chunks.back().sprites.push_back({spriteName(i).c_str(), i % 48, i / 48 % 48, 16, 16, 8, 8});
        std::ofstream(dir.file("sheet.dat"), std::ios::binary) << datapack::writeSheet(sheet, {});
        res->getResources().setPath(dir.path().c_str());
        res->getResources().createSpriteSheet("sheet.dat", false);
    }

    // Runs the script function loop(n) of the globals.
    void loop(const char* source) { state.compile(source, static_cast<int>(std::strlen(source)), "loop", nullptr); }

    void callLoop() {
        lua_State* lua = state.lua();
        lua_getglobal(lua, "loop");
        lua_pushnumber(lua, CALLS);
        lua_call(lua, 1, 0);
        // The quads only pile up in the batch; drawing them is not measured.
        context->getBatcher().reset();
    }
};

void BM_ResDrawSprite(benchmark::State& bench) {
    ResScene scene;
    scene.loop("function loop(n) for i = 1, n do res.drawSprite('sprite0007', 10, 20) end end");
    for (auto _ : bench)
        scene.callLoop();
    bench.SetItemsProcessed(bench.iterations() * CALLS);
}

// The baseline: the same work written by hand against the raw interface:
// the dot or colon form, each value exactly of its type, the default anchor,
// the lookup and the draw.
int rawDrawSprite(lua_State* lua) {
    game::Resources* res = static_cast<game::Resources*>(lua_touserdata(lua, lua_upvalueindex(1)));
    const int b = lua_isnumber(lua, 2) ? 1 : 2;
    if (lua_type(lua, b) != LUA_TSTRING)
        return luaL_typerror(lua, b, "string");
    for (int i = b + 1; i <= b + 2; ++i)
        if (lua_type(lua, i) != LUA_TNUMBER)
            return luaL_typerror(lua, i, "number");
    const lang::String name(lua_tostring(lua, b));
    game::Anchor anchor(game::Anchor::VERTICAL_VPIVOT, game::Anchor::HORIZONTAL_HPIVOT);
    res->drawSprite(name, static_cast<float>(lua_tonumber(lua, b + 1)), static_cast<float>(lua_tonumber(lua, b + 2)),
                    anchor);
    return 0;
}

void BM_RawCFunctionDrawSprite(benchmark::State& bench) {
    ResScene scene;
    lua_State* lua = scene.state.lua();
    lua_newtable(lua);
    lua_pushlightuserdata(lua, &scene.res->getResources());
    lua_pushcclosure(lua, rawDrawSprite, 1);
    lua_setfield(lua, -2, "drawSprite");
    lua_setglobal(lua, "raw");
    scene.loop("function loop(n) for i = 1, n do raw.drawSprite('sprite0007', 10, 20) end end");
    for (auto _ : bench)
        scene.callLoop();
    bench.SetItemsProcessed(bench.iterations() * CALLS);
}

BENCHMARK(BM_ResDrawSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawCFunctionDrawSprite)->Unit(benchmark::kMicrosecond);

void BM_ResourcesSpriteByName(benchmark::State& bench) {
    ResScene scene;
    game::Resources& res = scene.res->getResources();
    std::vector<lang::String> names;
    for (int i = 0; i < SPRITES; ++i)
        names.push_back(spriteName(i).c_str());
    for (auto _ : bench)
        for (const lang::String& name : names)
            benchmark::DoNotOptimize(res.getSprite(name));
    bench.SetItemsProcessed(bench.iterations() * SPRITES);
}

// The baseline: the same sprites in an std::unordered_map by std::string.
void BM_UnorderedMapFind(benchmark::State& bench) {
    ResScene scene;
    game::Resources& res = scene.res->getResources();
    std::unordered_map<std::string, game::Sprite*> sprites;
    std::vector<std::string> names;
    for (int i = 0; i < SPRITES; ++i) {
        names.push_back(spriteName(i));
        sprites[names.back()] = res.getSprite(names.back().c_str());
    }
    for (auto _ : bench)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(sprites.find(name));
    bench.SetItemsProcessed(bench.iterations() * SPRITES);
}

BENCHMARK(BM_ResourcesSpriteByName);
BENCHMARK(BM_UnorderedMapFind);

} // namespace
