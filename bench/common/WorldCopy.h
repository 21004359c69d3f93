#pragma once

#include "../../source/GamePhysics.h"

#include <box2d/box2d.h>

#include <vector>

// A copy of the game's world on bare Box2D: the same bodies, fixtures and
// joints made in the same order, with the same motion, the game's collision
// filter and its rest rules (its sleep rule and speed limit), without the
// contact damage and the scripts. The baseline of the game's physics step.
class WorldCopy : private b2ContactFilter {
public:
    explicit WorldCopy(b2World& source);
    ~WorldCopy() override;

    // One fixed step of dt seconds, as the game's frame takes it.
    void step(float dt);

private:
    // What the filter and the rest rules read of an object.
    struct Object {
        bool collides;
        bool passesImmovable;
        bool immovable;
        float sleepTime;
        unsigned sleepPass;
    };

    b2World m_world;
    std::vector<Object> m_objects;
    core::RestRules m_rest;

    static Object& objectOf(b2Fixture* fixture) { return *reinterpret_cast<Object*>(fixture->GetUserData().pointer); }

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void copyJoint(b2Joint* j, b2Body* a, b2Body* b);
};
