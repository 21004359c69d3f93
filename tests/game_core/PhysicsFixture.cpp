/*
 * Builds a running game with physics enabled and a script side whose callbacks only log, and gives
 * tests frame stepping, object lookup and the collected log.
 */
#include "game_core/PhysicsFixture.h"

#include <gtest/gtest.h>

using gamecore::GameLua;

PhysicsFixture::PhysicsFixture(int width, int height) : GameFixture(width, height) {
    start();
    // The callbacks format numbers with four significant digits, so logged impacts compare as
    // text.
    run("objects.world = {} objects.joints = {} enableMenuParticles = false "
        "blockTable = {damageFactors = {}} scoreTable = {blocks = {score = 0}} "
        "calls = {} "
        "local function log(text) calls[#calls + 1] = text end "
        "local function show(n) return _G.string.format('%.4g', n) end "
        "function removeBlocks() log('removeBlocks') end "
        "function update(a, b) log('update ' .. show(a) .. ' ' .. show(b)) end "
        "function kivoCollision(k, o, impact, damage) "
        "    log('kivo ' .. k .. ' ' .. o .. ' ' .. show(impact) .. ' ' .. show(damage)) end "
        "function blockCollision(a, b, impact, damaged) "
        "    log('block ' .. a .. ' ' .. b .. ' ' .. show(impact) .. ' ' .. _G.tostring(damaged)) end "
        "setPhysicsEnabled(true)");
}

PhysicsFixture::~PhysicsFixture() {
    // Restores the translation caps a test may change, keeping the squared value equal to 2
    // squared.
    GameLua::sm_maxTranslation = 2.0f;
    GameLua::sm_maxTranslationSquared = 4.0f;
}

void PhysicsFixture::runFor(float seconds) {
    // Rounds the time to whole 1/30 s frames: 1 s gives 30 frames, and 0.05 s gives 1.5 + 0.5, so
    // 2 frames.
    for (int steps = static_cast<int>(seconds * 30 + 0.5f); steps > 0; --steps)
        frame(1.0f / 30);
}

GameLua::RenderObjectData& PhysicsFixture::record(const char* name) {
    GameLua::RenderObjectData* found = game().findObject(name);
    if (!found)
        throw std::runtime_error(std::string("no object ") + name);
    return *found;
}

std::string PhysicsFixture::takeCalls() {
    // Joins and empties the log in script, then removes the global that carried it out.
    run("joined = _G.table.concat(calls, ';') calls = {}");
    std::string text = game().getString("joined").c_str();
    game().remove("joined");
    return text;
}
