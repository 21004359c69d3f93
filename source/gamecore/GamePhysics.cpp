/*
 * Runs the game's Box2D world. Physics owns the world and forwards its contact filter and
 * begin-contact callbacks to the game, keeping the first exception until step() has finished. It
 * also remembers touching contacts destroyed by a change of body type, so that their new beginning
 * is swallowed. Free helpers hold velocities for sleeping bodies until they wake, check script
 * numbers and ranges, read optional table values, and turn a spring's frequency into stiffness and
 * damping.
 */
#include "GamePhysics.h"

#include <lang/Assert.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <algorithm>
#include <cmath>

namespace gamecore {

namespace {

constexpr int VELOCITY_ITERATIONS = 10;
constexpr int POSITION_ITERATIONS = 10;

// How many steps a contact destroyed by a change of body type takes to begin
// again: Box2D finds the pair at the end of the next step and updates it in
// the one after.
constexpr int RETYPED_CONTACT_STEPS = 2;

// The inverse of the body's mass as felt at the anchor along the direction u,
// its rotation included.
float inverseMassAlong(const b2Body* body, const b2Vec2& anchor, const b2Vec2& u) {
    const float mass = body->GetMass();
    // Bodies with no mass, such as static ones, add nothing, as if infinitely heavy.
    if (mass <= 0)
        return 0;
    const b2Vec2 centre = body->GetLocalCenter();
    // GetInertia is taken about the body origin; subtracting m·|c|² moves it to the centre of
    // mass.
    const float inertia = body->GetInertia() - mass * b2Dot(centre, centre);
    const float arm = b2Cross(anchor - body->GetWorldCenter(), u);
    // Example: mass 2, central inertia 0.5 and arm 1 give 0.5 + 1/0.5 = 2.5.
    return 1 / mass + (inertia > 0 ? arm * arm / inertia : 0);
}

} // namespace

ScriptNames::ScriptNames(lua::LuaState* state)
    : world(state, "world"), blockTable(state, "blockTable"), scoreTable(state, "scoreTable"), blocks(state, "blocks"),
      score(state, "score"), strength(state, "strength"), defence(state, "defence"), material(state, "material"),
      damageFactors(state, "damageFactors"), damageMultiplier(state, "damageMultiplier"),
      velocityMultiplier(state, "velocityMultiplier"), useLegacyCollisionPath(state, "useLegacyCollisionPath"),
      blockCollision(state, "blockCollision"), kivoCollision(state, "kivoCollision"), joints(state, "joints"),
      removeBlocks(state, "removeBlocks"), update(state, "update"), screenWidth(state, "screenWidth"),
      screenHeight(state, "screenHeight"), zoomLevel(state, "zoomLevel"), touches(state, "touches"),
      touchcount(state, "touchcount"), x(state, "x"), y(state, "y"), x1(state, "x1"), y1(state, "y1"), x2(state, "x2"),
      y2(state, "y2"), xVel(state, "xVel"), yVel(state, "yVel"), angle(state, "angle"), frozen(state, "frozen"),
      hasMovingObjects(state, "hasMovingObjects"), hasAwakeObjects(state, "hasAwakeObjects"),
      hasMovingObjectsZeroTolerance(state, "hasMovingObjectsZeroTolerance"),
      enableMenuParticles(state, "enableMenuParticles") {}

// Registering itself as listener and filter makes Box2D call ShouldCollide and BeginContact on
// this object during Step.
GameLua::Physics::Physics(GameLua* owner) : game(owner), world(b2Vec2(0, 20)), names(owner->m_state) {
    world.SetAllowSleeping(true);
    world.SetContactListener(this);
    world.SetContactFilter(this);
}

// Box2D's callbacks are C++ but its step must not be left half done: the first
// exception is kept for step() to rethrow, and the rules rest until then.
bool GameLua::Physics::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    // After one failure every further pair in this step is refused, so the game is not called
    // again before the error surfaces.
    if (callbackError)
        return false;
    try {
        return game->ShouldCollide(a, b);
    } catch (...) {
        callbackError = std::current_exception();
        return false;
    }
}

void GameLua::Physics::BeginContact(b2Contact* contact) {
    // A remembered retyped pair is consumed here, and its beginning never reaches the game.
    if (callbackError || takeRetyped(contact))
        return;
    try {
        game->BeginContact(contact);
    } catch (...) {
        callbackError = std::current_exception();
    }
}

void GameLua::Physics::step(float dt) {
    LANG_ASSERT(!world.IsLocked() && !callbackError && dt > 0);
    world.Step(dt, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
    // Counting down after each step: a pair added with 2 is kept at 1 and removed at 0. Walking
    // backwards keeps the indices valid while removing.
    for (int i = retypedContacts.size() - 1; i >= 0; --i) {
        if (--retypedContacts[i].stepsLeft <= 0)
            retypedContacts.remove(i);
    }
    // The rest rules run even when a callback failed, so the world is left capped and put to sleep
    // before the rethrow.
    rest.apply(world, dt, GameLua::sm_maxTranslation, restStateOf);
    if (callbackError) {
        std::exception_ptr error = callbackError;
        // Cleared before rethrowing, so that the next step's assertion holds.
        callbackError = nullptr;
        std::rethrow_exception(error);
    }
}

void GameLua::Physics::checkUnlocked(const char* what) const {
    if (world.IsLocked())
        scriptError(lang::Format("{0} is not allowed inside a collision callback", what));
}

void GameLua::Physics::rememberContactsOf(b2Body* body) {
    LANG_ASSERT(body && !world.IsLocked());
    for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        // Only touching pairs had begun, so only they would begin a second time.
        if (contact->IsTouching())
            retypedContacts.add(RetypedContact{contact->GetFixtureA(), contact->GetFixtureB(), RETYPED_CONTACT_STEPS});
    }
}

bool GameLua::Physics::takeRetyped(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    for (int i = 0; i < retypedContacts.size(); ++i) {
        const RetypedContact& remembered = retypedContacts[i];
        // A recreated contact may list its fixtures in the other order, so both orders match.
        if ((remembered.a == a && remembered.b == b) || (remembered.a == b && remembered.b == a)) {
            // Each remembered pair absorbs a single beginning.
            retypedContacts.remove(i);
            return true;
        }
    }
    return false;
}

void GameLua::Physics::forgetContactsOf(b2Fixture* fixture) {
    // Drops every remembered pair naming the fixture, so a stale pointer never matches a later
    // fixture at the same address.
    for (int i = retypedContacts.size() - 1; i >= 0; --i) {
        if (retypedContacts[i].a == fixture || retypedContacts[i].b == fixture)
            retypedContacts.remove(i);
    }
}

void GameLua::PhysicsDeleter::operator()(Physics* physics) const { delete physics; }

void GameLua::createWorld() { m_physics.reset(new Physics(this)); }

void GameLua::deleteRecords() {
    // The records are owned by this table; each is deleted before the table is emptied.
    for (lang::HashtableIterator<lang::String, RenderObjectData*> it(m_renderObjects); it.valid(); it.next())
        delete it.value();
    m_renderObjects.clear();
}

void GameLua::clearWorld() {
    // Destroying bodies while Step runs would break Box2D's lock, so this is refused first.
    m_physics->checkUnlocked("clearWorld");
    b2World& world = m_physics->world;
    // Destroying a body destroys its joints.
    while (b2Body* body = world.GetBodyList())
        world.DestroyBody(body);
    // The bodies go first, so no fixture still points at a record once it is deleted.
    deleteRecords();
    m_joints.clear();
    m_destroyLinks.clear();
    // The remembered pairs name fixtures that no longer exist.
    m_physics->retypedContacts.clear();
}

void setQuietVelocity(GameLua::RenderObjectData& record, const b2Vec2& velocity) {
    b2Body* body = record.body;
    LANG_ASSERT(body);
    if (body->GetType() == b2_staticBody)
        return;
    // Box2D wakes a body whose velocity is set to a nonzero value, so a sleeping body's velocity
    // waits in its record instead.
    if (body->IsAwake()) {
        body->SetLinearVelocity(velocity);
    } else {
        record.heldVelocity = math::float2(velocity.x, velocity.y);
        record.hasHeldVelocity = true;
    }
}

void setQuietAngularVelocity(GameLua::RenderObjectData& record, float velocity) {
    b2Body* body = record.body;
    LANG_ASSERT(body);
    if (body->GetType() == b2_staticBody)
        return;
    if (body->IsAwake()) {
        body->SetAngularVelocity(velocity);
    } else {
        record.heldAngularVelocity = velocity;
        record.hasHeldAngularVelocity = true;
    }
}

void giveHeldVelocity(GameLua::RenderObjectData& record) {
    LANG_ASSERT(record.body);
    // Each flag is cleared, so a held velocity is applied once only.
    if (record.hasHeldVelocity) {
        record.body->SetLinearVelocity(b2Vec2(record.heldVelocity.x, record.heldVelocity.y));
        record.hasHeldVelocity = false;
    }
    if (record.hasHeldAngularVelocity) {
        record.body->SetAngularVelocity(record.heldAngularVelocity);
        record.hasHeldAngularVelocity = false;
    }
}

void wake(GameLua::RenderObjectData& record) {
    if (record.body->GetType() == b2_staticBody)
        return;
    record.body->SetAwake(true);
    // The rest timer restarts, so the woken body needs a full TIME_TO_SLEEP of rest before it can
    // sleep again.
    record.sleepTime = 0;
    giveHeldVelocity(record);
}

void checkFinite(const char* method, std::initializer_list<float> values) {
    for (float value : values) {
        // Catches both NaN and infinities.
        if (!std::isfinite(value))
            scriptError(lang::Format("{0}: {1} is not a finite number", method, value));
    }
}

void checkRange(const char* method, const lang::String& name, const char* what, float value, float low, float high) {
    // NaN fails both comparisons and so reaches the error.
    if (value >= low && value <= high)
        return;
    const lang::String where = lang::Format("{0} {1}", method, name).format();
    const lang::String range = lang::Format("{0} to {1}", low, high).format();
    scriptError(lang::Format("{0}: the {1} {2} is outside {3}", where, what, value, range));
}

void checkWithin(const char* method, const lang::String& name, const char* what, float value, float limit) {
    checkRange(method, name, what, value, -limit, limit);
}

float numberOr(lua::LuaState* state, const lua::LuaTable& table, const char* key, float fallback) {
    // The restore pops the pushed member again on return.
    lua::LuaStackRestore restore(state);
    table.pushMember(key);
    // A numeric string has string type, so it yields the fallback.
    return state->type(-1) == lua::LuaState::TYPE_NUMBER ? state->toNumber(-1) : fallback;
}

bool hasNumber(lua::LuaState* state, const lua::LuaTable& table, const char* key) {
    lua::LuaStackRestore restore(state);
    table.pushMember(key);
    return state->type(-1) == lua::LuaState::TYPE_NUMBER;
}

bool booleanOr(const lua::LuaTable& table, const char* key, bool fallback) {
    return table.isBoolean(key) ? table.getBoolean(key) : fallback;
}

// Box2D 2.1 took a spring's frequency and damping ratio and derived its
// stiffness and damping every step from the effective mass of both bodies at
// the anchors; b2LinearStiffness leaves out their rotation.
void tuneSpring(b2DistanceJoint* joint, float frequency, float dampingRatio) {
    const b2Vec2 anchorA = joint->GetAnchorA();
    const b2Vec2 anchorB = joint->GetAnchorB();
    b2Vec2 u = anchorB - anchorA;
    // Anchors closer than the linear slop give no direction; with u zero the arms vanish and only
    // the masses count.
    if (u.Length() > b2_linearSlop)
        u.Normalize();
    else
        u.SetZero();
    const float inverse =
        inverseMassAlong(joint->GetBodyA(), anchorA, u) + inverseMassAlong(joint->GetBodyB(), anchorB, u);
    // Two massless bodies give no spring at all: stiffness and damping are both 0.
    const float mass = inverse > 0 ? 1 / inverse : 0;
    const float omega = 2 * b2_pi * frequency;
    // Example: effective mass 1 at 1 Hz gives omega ≈ 6.28 and stiffness ≈ 39.5; with a ratio of
    // 0.5 the damping is ≈ 6.28.
    joint->SetStiffness(mass * omega * omega);
    joint->SetDamping(2 * mass * dampingRatio * omega);
}

} // namespace gamecore
