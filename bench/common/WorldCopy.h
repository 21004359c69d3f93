#pragma once

#include <GamePhysics.h>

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
SpringSettings gameSpring(gamecore::GameObject& game, b2Joint* joint);

// A body as the game left it after a step.
struct BodyState {
    b2BodyType type;
    b2Vec2 position;
    float angle;
    b2Vec2 velocity;
    float spin;
    bool awake;
    bool bullet;
};

// Where a body is, if it is in the world.
struct Place {
    bool present;
    b2Vec2 position;
    float angle;
};

// What the game did to its world in one step of its frame besides Box2D's
// step and its rest rules: the places its bodies were in when the step and
// the rest rules were done, before the game changed anything; the contacts
// its damage switched off during the step; then the bodies its scripts
// removed, in order, and the state it left every body in (its scripts' and
// its own changes: speeds kept through a broken block, bodies woken, moved,
// made bullets or retyped). Fixtures and bodies are numbered in the order a
// copy makes them; a removed body keeps its number.
struct StepRecord {
    std::vector<Place> places;
    std::vector<std::pair<int, int>> disabled;
    std::vector<int> removed;
    std::vector<BodyState> bodies;
};
using ShotRecord = std::vector<StepRecord>;

// Records, while it lives, what the game does to its world in each step
// (one frame, one step), standing in between the world and the game's
// contact listener, listening to the bodies' removal and hearing the
// scripts' calls that move bodies. Made once the world holds all the bodies
// the record is to follow; one at a time.
class ShotRecorder : private b2ContactListener, private b2DestructionListener {
public:
    explicit ShotRecorder(gamecore::GameObject& game);
    ~ShotRecorder() override;

    // After each step: takes the state of the bodies and begins the next.
    void endStep();
    const ShotRecord& record() const { return m_record; }

private:
    static ShotRecorder* sm_listening;

    b2World& m_world;
    b2ContactListener& m_game;
    std::map<const b2Fixture*, int> m_fixtures;
    std::map<const b2Body*, int> m_bodies;
    ShotRecord m_record;

    // Before anything moves or removes a body in a step: once a step.
    void takePlaces();
    static void heard(void* object, const char* method);

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    void SayGoodbye(b2Joint*) override {}
    void SayGoodbye(b2Fixture* fixture) override;
};

// A copy of the game's world on bare Box2D: the same bodies, fixtures and
// joints made in the same order, with the same motion, the game's collision
// filter, its springs (springOf gives those of the source's joints) and its
// rest rules (its sleep rule, speed limit and wake rule), without the
// contact damage and the scripts, but doing what they did to the world in a
// run from the same world (record): the same contacts switched off, the
// same bodies removed, the same changes to the others. The baseline of the
// game's physics and frame steps. After each step it compares its bodies'
// places with the record's before it changes anything.
class WorldCopy : private b2ContactFilter, private b2ContactListener {
public:
    WorldCopy(b2World& source, const SpringOf& springOf, ShotRecord record = {});
    ~WorldCopy() override;

    // One fixed step of dt seconds, as the game's frame takes it.
    void step(float dt);
    b2World& world() { return m_world; }
    // The first step after which its bodies were not where the record's
    // were, or were not the same bodies; -1 while none.
    int apartAt() const { return m_apartAt; }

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
    // By number; null once removed.
    std::vector<b2Body*> m_bodies;
    gamecore::RestRules m_rest;
    Springs m_springs;
    ShotRecord m_record;
    size_t m_steps = 0;
    int m_apartAt = -1;

    static Object& objectOf(b2Fixture* fixture) { return *reinterpret_cast<Object*>(fixture->GetUserData().pointer); }
    static Object& stateOf(b2Body* body) { return objectOf(body->GetFixtureList()); }

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void BeginContact(b2Contact* contact) override;
    void copyJoint(b2Joint* j, b2Body* a, b2Body* b);
    bool samePlaces(const std::vector<Place>& places) const;
    // What the game did after the step.
    void replay(const StepRecord& step);
};
