#pragma once

// The game object's Box2D side: only the game's physics files include this.

#include "PhysicsRecords.h"

#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>
#include <lua/LuaStackTable.h>

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>

namespace gamecore {

// The game's speed limit, sleep rule and wake rule on top of a Box2D step,
// which has the first two fixed at compile time: for the game's world, and
// for a bare copy of it that measures what Box2D alone costs. stateOf(body)
// gives what the rules keep of a body: an object with the fields sleepTime
// (float) and pass (unsigned), both 0 at first.
class RestRules {
public:
    // After a step of dt seconds: speeds are capped to maxTranslation per
    // step, and every touching group whose awake bodies have all rested goes
    // to sleep.
    template <class StateOf>
    void apply(b2World& world, float dt, float maxTranslation, StateOf stateOf);

    // Before a body leaves the world: wake(body) is called on every body
    // that rests on it, directly or through others, joined by shapes that
    // touch or lie within WAKE_MARGIN, or by joints. Box2D updates no
    // contact between two sleeping bodies, so one made asleep on another was
    // never found touching it, and the bodies above a leaving one would
    // wake one a step, each after the one below had fallen away. Bodies
    // woken so since the last step are not walked again, so a row of bodies
    // leaving costs as much as the group they held.
    template <class StateOf, class Wake>
    void wakeJoined(b2Body* leaving, StateOf stateOf, Wake wake);

private:
    // Box2D 2.1's sleep settings, which the game was tuned with; Box2D 2.4's
    // own (0.01 units/s, 0.5 s) are stricter, so its bodies would rest later.
    static constexpr float LINEAR_SLEEP_TOLERANCE = 0.1f;
    static constexpr float ANGULAR_SLEEP_TOLERANCE = 2.0f / 180.0f * b2_pi;
    static constexpr float TIME_TO_SLEEP = 0.25f;
    // How far apart two shapes still rest on each other: Box2D's own margin
    // for the pairs it keeps a contact for.
    static constexpr float WAKE_MARGIN = b2_aabbExtension;

    template <class StateOf>
    void sleepRestingGroups(b2World& world, StateOf stateOf);
    // Calls visit(body) on the seed and on every body, static ones aside,
    // joined to it through contacts for which joined(contact) holds or
    // through joints, marking them with the current pass and passing by the
    // bodies it already marks.
    template <class StateOf, class Joined, class Visit>
    void walk(b2Body* seed, StateOf stateOf, Joined joined, Visit visit);
    unsigned nextPass();

    lang::Array<b2Body*> m_stack;
    lang::Array<b2Body*> m_group;
    unsigned m_pass = 0;
    // The pass of the wakes since the last step; 0 for none yet.
    unsigned m_wakePass = 0;
};

// The game's collision filter on two objects, each with the flags collides
// and passesImmovable: both must collide, and one that passes immovable
// material meets none. isImmovable(object) is asked only of an object met by
// one that passes immovable material.
template <class Object, class IsImmovable>
bool objectsCollide(const Object& a, const Object& b, IsImmovable isImmovable) {
    bool result = a.collides && b.collides;
    if (a.passesImmovable && isImmovable(b))
        result = false;
    if (b.passesImmovable && isImmovable(a))
        result = false;
    return result;
}

// Gives a distance joint the stiffness and damping of a spring of the
// frequency (Hz) and damping ratio for the next step: for the game's springs
// and for those of a bare copy of its world.
void tuneSpring(b2DistanceJoint* joint, float frequency, float dampingRatio);

// The field and function names the frame step and the contact rules use on
// every frame, step and contact, kept by the interpreter instead of looked up
// as texts each time.
struct ScriptNames {
    explicit ScriptNames(lua::LuaState* state);

    lua::LuaKeptName world, blockTable, scoreTable, blocks, score, strength, defence, material, damageFactors,
        damageMultiplier, velocityMultiplier, useLegacyCollisionPath, blockCollision, kivoCollision;
    lua::LuaKeptName joints, removeBlocks, update, screenWidth, screenHeight, zoomLevel, touches, touchcount, x, y, x1,
        y1, x2, y2, xVel, yVel, angle, frozen, hasMovingObjects, hasAwakeObjects, hasMovingObjectsZeroTolerance,
        enableMenuParticles;
};

// The world, and what the game keeps beside it to make Box2D 2.4 behave as the
// game's rules were written for. It hands the world's contact callbacks to
// the game object, keeping any exception they raise until the step is over.
struct GameLua::Physics : public b2ContactListener, public b2ContactFilter {
    // A contact destroyed by a change of body type, and the steps in which
    // its new beginning is still taken for the old contact.
    struct RetypedContact {
        b2Fixture* a;
        b2Fixture* b;
        int stepsLeft;
    };

    explicit Physics(GameLua* owner);

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void BeginContact(b2Contact* contact) override;

    // One fixed step of the world, then the game's sleep rule and speed
    // limit. Rethrows the first exception a callback raised.
    void step(float dt);

    // Raises a script error while the world is stepping: Box2D aborts on
    // changes to its bodies and joints then.
    void checkUnlocked(const char* what) const;

    // Box2D 2.4 destroys the contacts of a body whose type changes and makes
    // them anew over the next two steps, where 2.1 kept them: the touching
    // ones are remembered so that their new beginning does no damage.
    void rememberContactsOf(b2Body* body);
    // Whether the contact is one of those, forgetting it if so.
    bool takeRetyped(b2Contact* contact);
    void forgetContactsOf(b2Fixture* fixture);

    GameLua* game;
    b2World world;
    RestRules rest;
    ScriptNames names;
    std::exception_ptr callbackError;
    lang::Array<RetypedContact> retypedContacts;
};

// For the benchmarks that measure the game's physics step against bare Box2D,
// on a game object that GameObject::create made: its world, and the world
// emptied (GameLua::clearWorld).
inline b2World& physicsWorld(GameObject& game) { return static_cast<GameLua&>(game).m_physics->world; }
// The listener the world hands its contacts to, for a benchmark that watches
// what the game's contact rules do by standing in between.
inline b2ContactListener& physicsListener(GameObject& game) { return *static_cast<GameLua&>(game).m_physics; }
inline void clearPhysicsWorld(GameObject& game) { static_cast<GameLua&>(game).clearWorld(); }

// The record that a fixture carries, or null.
inline GameLua::RenderObjectData* recordOf(b2Fixture* fixture) {
    return reinterpret_cast<GameLua::RenderObjectData*>(fixture->GetUserData().pointer);
}

inline GameLua::RenderObjectData* recordOf(b2Body* body) {
    b2Fixture* fixture = body->GetFixtureList();
    return fixture ? recordOf(fixture) : nullptr;
}

// What the rest rules keep of a body of the game's world: its record.
inline GameLua::RenderObjectData& restStateOf(b2Body* body) { return *recordOf(body); }

// Sets a velocity without waking the body: a sleeping body keeps it in its
// record until it wakes. Static bodies are left alone.
void setQuietVelocity(GameLua::RenderObjectData& record, const b2Vec2& velocity);
void setQuietAngularVelocity(GameLua::RenderObjectData& record, float velocity);
// Gives an awake body the velocities held for it.
void giveHeldVelocity(GameLua::RenderObjectData& record);
// Wakes the body with the velocities held for it; the game's rest rule
// counts its rest from now.
void wake(GameLua::RenderObjectData& record);

[[noreturn]] inline void scriptError(const lang::Format& message) { lang::throwError(lua::LuaException(message)); }

// Raises a script error naming the method when a number is NaN or infinite:
// Box2D asserts on them or spreads them through the world.
void checkFinite(const char* method, std::initializer_list<float> values);

// Raises a script error naming the method, the object and the value when the
// value lies outside low to high, or -limit to limit (GameLimits); NaN
// always does.
void checkRange(const char* method, const lang::String& name, const char* what, float value, float low, float high);
void checkWithin(const char* method, const lang::String& name, const char* what, float value, float limit);

// Optional script values: the fallback unless the value is of exactly the type
// asked for (a numeric text is no number).
float numberOr(lua::LuaState* state, const lua::LuaTable& table, const char* key, float fallback);
bool hasNumber(lua::LuaState* state, const lua::LuaTable& table, const char* key);
bool booleanOr(const lua::LuaTable& table, const char* key, bool fallback);

template <class StateOf>
void RestRules::apply(b2World& world, float dt, float maxTranslation, StateOf stateOf) {
    m_wakePass = 0;
    // Box2D's own limit is 2 units per step; a smaller game limit is kept by
    // capping the speed, a larger one cannot be had.
    const bool limited = maxTranslation < b2_maxTranslation;
    const float maxSpeed = std::max(maxTranslation, 0.0f) / dt;

    bool resting = false;
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
        auto& state = stateOf(body);
        if (body->GetType() == b2_staticBody || !body->IsAwake()) {
            state.sleepTime = 0;
            continue;
        }
        b2Vec2 velocity = body->GetLinearVelocity();
        float speedSquared = b2Dot(velocity, velocity);
        if (limited && speedSquared > maxSpeed * maxSpeed) {
            velocity *= maxSpeed / std::sqrt(speedSquared);
            body->SetLinearVelocity(velocity);
            speedSquared = maxSpeed * maxSpeed;
        }
        const float spin = body->GetAngularVelocity();
        if (speedSquared > LINEAR_SLEEP_TOLERANCE * LINEAR_SLEEP_TOLERANCE ||
            spin * spin > ANGULAR_SLEEP_TOLERANCE * ANGULAR_SLEEP_TOLERANCE) {
            state.sleepTime = 0;
        } else {
            state.sleepTime += dt;
            resting = resting || state.sleepTime >= TIME_TO_SLEEP;
        }
    }
    if (resting)
        sleepRestingGroups(world, stateOf);
}

// Box2D wakes every body of a touching group while one of them moves, so a
// group sleeps only as a whole: when all its awake bodies have rested.
template <class StateOf>
void RestRules::sleepRestingGroups(b2World& world, StateOf stateOf) {
    nextPass();
    const auto touching = [](b2Contact* contact) { return contact->IsTouching() && contact->IsEnabled(); };
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
        const auto& state = stateOf(body);
        if (state.pass == m_pass || state.sleepTime < TIME_TO_SLEEP)
            continue;
        // A sleeping body of the group wakes with it, and sleeps with it.
        m_group.clear();
        bool rests = true;
        walk(body, stateOf, touching, [this, &rests, &stateOf](b2Body* member) {
            if (member->IsAwake()) {
                m_group.add(member);
                rests = rests && stateOf(member).sleepTime >= TIME_TO_SLEEP;
            }
        });
        if (rests) {
            for (int i = 0; i < m_group.size(); ++i) {
                m_group[i]->SetAwake(false);
                stateOf(m_group[i]).sleepTime = 0;
            }
        }
    }
}

template <class StateOf, class Wake>
void RestRules::wakeJoined(b2Body* leaving, StateOf stateOf, Wake wake) {
    if (m_wakePass == 0)
        m_wakePass = nextPass();
    else if (stateOf(leaving).pass == m_wakePass)
        return;
    const auto near = [](b2Contact* contact) {
        if (contact->IsTouching())
            return true;
        const b2Fixture* a = contact->GetFixtureA();
        const b2Fixture* b = contact->GetFixtureB();
        b2DistanceInput input;
        input.proxyA.Set(a->GetShape(), contact->GetChildIndexA());
        input.proxyB.Set(b->GetShape(), contact->GetChildIndexB());
        input.transformA = a->GetBody()->GetTransform();
        input.transformB = b->GetBody()->GetTransform();
        input.useRadii = true;
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput output;
        b2Distance(&output, &cache, &input);
        return output.distance <= WAKE_MARGIN;
    };
    walk(leaving, stateOf, near, [leaving, &wake](b2Body* body) {
        if (body != leaving)
            wake(body);
    });
}

inline unsigned RestRules::nextPass() {
    if (++m_pass == 0)
        ++m_pass;
    return m_pass;
}

template <class StateOf, class Joined, class Visit>
void RestRules::walk(b2Body* seed, StateOf stateOf, Joined joined, Visit visit) {
    m_stack.clear();
    m_stack.add(seed);
    stateOf(seed).pass = m_pass;
    // A contact is asked about only while its other body is still to reach.
    auto reach = [this, &stateOf](b2Body* other, auto isJoined) {
        if (other->GetType() == b2_staticBody)
            return;
        auto& state = stateOf(other);
        if (state.pass != m_pass && isJoined()) {
            state.pass = m_pass;
            m_stack.add(other);
        }
    };
    while (m_stack.size() > 0) {
        b2Body* body = m_stack[m_stack.size() - 1];
        m_stack.remove(m_stack.size() - 1);
        visit(body);
        for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next)
            reach(edge->other, [&joined, edge] { return joined(edge->contact); });
        for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
            reach(edge->other, [] { return true; });
    }
}

} // namespace gamecore
