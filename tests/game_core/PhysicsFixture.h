#pragma once

#include "game_core/GameFixture.h"

#include <PhysicsRecords.h>

#include <box2d/box2d.h>

#include <string>

// A game object with the script side that the frame step and the contact
// rules expect: empty objects.world and objects.joints, a block table, a
// block score, and "removeBlocks", "update" and both collision callbacks
// logging into the script table "calls" (one text per call).
class PhysicsFixture : public GameFixture {
protected:
    explicit PhysicsFixture(int width = WIDTH, int height = HEIGHT);
    ~PhysicsFixture() override;

    // One frame of dt seconds.
    void frame(float dt) { game().update(dt); }
    // Frames of one physics step each, for the given game time.
    void runFor(float seconds);

    b2Body* body(const char* name) { return game().getBody(name); }
    gamecore::GameLua::RenderObjectData& record(const char* name);
    // The script calls logged since the last look, joined by ";".
    std::string takeCalls();
};
