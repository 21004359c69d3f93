#pragma once

#include "../../source/GamePhysics.h"

#include <box2d/box2d.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

// A spring as the game keeps it: a distance joint's frequency (Hz, 0 for a
// rigid rod) and damping ratio, which become its stiffness and damping
// before every step.
struct SpringSettings {
    float frequency;
    float dampingRatio;
};
using SpringOf = std::function<SpringSettings(b2Joint*)>;

// The game's springs among a world's joints, tuned as its frame tunes them.
class Springs {
public:
    Springs() = default;
    Springs(b2World& world, const SpringOf& springOf);
    // Before a step.
    void tune();

private:
    struct Spring {
        b2DistanceJoint* joint;
        SpringSettings settings;
    };
    std::vector<Spring> m_springs;
};

// The settings of the game's spring that is the joint, read from the
// script's objects.joints.
SpringSettings gameSpring(core::GameObject& game, b2Joint* joint);

// The contacts that the game's contact damage switched off in each step of a
// shot (a projectile breaking through a block), as pairs of fixtures
// numbered in the order a copy makes them, lower first: a copy given them switches off the
// same contacts, and its world goes on as the game's does.
using DisabledContacts = std::vector<std::vector<std::pair<int, int>>>;

// The game's own world stepped as the game's frame steps it, without the
// script's removeBlocks: its springs tuned, Box2D's step with the game's
// collision filter and contact listener (contact damage, the script's
// collision callbacks), then the game's rest rules.
class GameWorldStep {
public:
    GameWorldStep(core::GameObject& game, b2World& world);

    void step(float dt);
    // The contacts the last step switched off.
    std::vector<std::pair<int, int>> disabledContacts() const;

private:
    b2World& m_world;
    Springs m_springs;
    core::RestRules m_rest;
    std::map<const b2Fixture*, int> m_numbers;
};

// A copy of the game's world on bare Box2D: the same bodies, fixtures and
// joints made in the same order, with the same motion, the game's collision
// filter, its springs (springOf gives those of the source's joints) and its
// rest rules (its sleep rule and speed limit), without the contact damage and
// the scripts, but switching off the contacts the damage did (disabled) in
// a run from the same world. The baseline of the game's physics step.
class WorldCopy : private b2ContactFilter, private b2ContactListener {
public:
    WorldCopy(b2World& source, const SpringOf& springOf, DisabledContacts disabled = {});
    ~WorldCopy() override;

    // One fixed step of dt seconds, as the game's frame takes it.
    void step(float dt);
    b2World& world() { return m_world; }

private:
    // What the filter and the rest rules read of an object.
    struct Object {
        bool collides;
        bool passesImmovable;
        bool immovable;
        float sleepTime;
        unsigned pass;
    };

    b2World m_world;
    std::vector<Object> m_objects;
    core::RestRules m_rest;
    Springs m_springs;
    DisabledContacts m_disabled;
    size_t m_steps = 0;

    static Object& objectOf(b2Fixture* fixture) { return *reinterpret_cast<Object*>(fixture->GetUserData().pointer); }

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void BeginContact(b2Contact* contact) override;
    void copyJoint(b2Joint* j, b2Body* a, b2Body* b);
};
