#pragma once

// The game object's Box2D side: only the game's physics files include this.

#include <GameLua.h>

#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>

#include <box2d/box2d.h>

#include <exception>
#include <initializer_list>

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
    std::exception_ptr callbackError;
    lang::Array<RetypedContact> retypedContacts;

private:
    void restRules(float dt);
    void sleepRestingGroups();
    // Gathers the awake bodies of the seed's touching group into m_group,
    // marking the group with the pass; whether they have all rested.
    bool collectGroup(b2Body* seed);

    lang::Array<b2Body*> m_stack;
    lang::Array<b2Body*> m_group;
    unsigned m_sleepPass = 0;
};

// The record that a fixture carries, or null.
inline GameLua::RenderObjectData* recordOf(b2Fixture* fixture) {
    return reinterpret_cast<GameLua::RenderObjectData*>(fixture->GetUserData().pointer);
}

inline GameLua::RenderObjectData* recordOf(b2Body* body) {
    b2Fixture* fixture = body->GetFixtureList();
    return fixture ? recordOf(fixture) : nullptr;
}

// Sets a velocity without waking the body: a sleeping body keeps it in its
// record until it wakes. Static bodies are left alone.
void setQuietVelocity(GameLua::RenderObjectData& record, const b2Vec2& velocity);
void setQuietAngularVelocity(GameLua::RenderObjectData& record, float velocity);
// Gives an awake body the velocities held for it.
void giveHeldVelocity(GameLua::RenderObjectData& record);
// Wakes the body with the velocities held for it.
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
