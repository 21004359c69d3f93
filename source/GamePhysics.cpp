/*
 * Runs the Box2D world for the game object and adds rules of its own. Physics is the world's
 * contact listener and filter: it passes both callbacks to GameLua, keeps the first exception they
 * throw, and step rethrows it once the step and the rest rules are done. Contacts remembered from
 * a body's change of type are swallowed once when they begin again, and expire after a set number
 * of steps. After each step, restRules caps speeds and counts rest time per record, and groups of
 * touching or jointed bodies are put to sleep together. Helpers below hold velocities for sleeping
 * bodies and check script numbers.
 */
#include "GamePhysics.h"

#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <algorithm>
#include <cmath>

namespace {

// Box2D 2.1's sleep settings, which the game was tuned with; Box2D 2.4's own
// (0.01 units/s, 0.5 s) are stricter, so its bodies would rest later.
constexpr float LINEAR_SLEEP_TOLERANCE = 0.1f;
// Two degrees per second, in radians.
constexpr float ANGULAR_SLEEP_TOLERANCE = 2.0f / 180.0f * b2_pi;
constexpr float TIME_TO_SLEEP = 0.25f;

constexpr int VELOCITY_ITERATIONS = 10;
constexpr int POSITION_ITERATIONS = 10;

// How many steps a contact destroyed by a change of body type takes to begin
// again: Box2D finds the pair at the end of the next step and updates it in
// the one after.
constexpr int RETYPED_CONTACT_STEPS = 2;

} // namespace

// Gravity is 20 along positive y. The world is a member, so its callbacks never outlive the
// Physics object they call.
GameLua::Physics::Physics(GameLua* owner) : game(owner), world(b2Vec2(0, 20)) {
    world.SetAllowSleeping(true);
    world.SetContactListener(this);
    world.SetContactFilter(this);
}

// Box2D's callbacks are C++ but its step must not be left half done: the first
// exception is kept for step() to rethrow, and the rules rest until then.
bool GameLua::Physics::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    // After a failure, every pair is refused until step rethrows.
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
    // A remembered retyped contact is used up here, so its new beginning calls nothing in the
    // game.
    if (callbackError || takeRetyped(contact))
        return;
    try {
        game->BeginContact(contact);
    } catch (...) {
        callbackError = std::current_exception();
    }
}

void GameLua::Physics::step(float dt) {
    world.Step(dt, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
    // The loop walks backward so that removals skip nothing. An entry added with 2 still matches
    // during the next two steps and is removed after the second.
    for (int i = retypedContacts.size() - 1; i >= 0; --i) {
        if (--retypedContacts[i].stepsLeft <= 0)
            retypedContacts.remove(i);
    }
    // The rest rules run even after a callback failed, before the error is rethrown.
    restRules(dt);
    if (callbackError) {
        std::exception_ptr error = callbackError;
        // Cleared before rethrowing, so the next step starts without it.
        callbackError = nullptr;
        std::rethrow_exception(error);
    }
}

void GameLua::Physics::checkUnlocked(const char* what) const {
    if (world.IsLocked())
        scriptError(lang::Format("{0} is not allowed inside a collision callback", what));
}

void GameLua::Physics::rememberContactsOf(b2Body* body) {
    // Must run before the body's type changes, while its contacts still exist; only touching
    // contacts are remembered.
    for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        if (contact->IsTouching())
            retypedContacts.add(RetypedContact{contact->GetFixtureA(), contact->GetFixtureB(), RETYPED_CONTACT_STEPS});
    }
}

bool GameLua::Physics::takeRetyped(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    for (int i = 0; i < retypedContacts.size(); ++i) {
        const RetypedContact& remembered = retypedContacts[i];
        // Either fixture order matches, and only the first match is removed, so a pair remembered
        // twice is swallowed twice.
        if ((remembered.a == a && remembered.b == b) || (remembered.a == b && remembered.b == a)) {
            retypedContacts.remove(i);
            return true;
        }
    }
    return false;
}

void GameLua::Physics::forgetContactsOf(b2Fixture* fixture) {
    // Removes every entry naming the fixture, walking backward so removals skip nothing.
    for (int i = retypedContacts.size() - 1; i >= 0; --i) {
        if (retypedContacts[i].a == fixture || retypedContacts[i].b == fixture)
            retypedContacts.remove(i);
    }
}

// The game's speed limit and sleep rule, on top of Box2D's: Box2D 2.4 fixes
// both at compile time.
void GameLua::Physics::restRules(float dt) {
    // Box2D's own limit is 2 units per step; a smaller game limit is kept by
    // capping the speed, a larger one cannot be had.
    const float maxTranslation = GameLua::sm_maxTranslation;
    // A limit at or above Box2D's own needs no capping here.
    const bool limited = maxTranslation < b2_maxTranslation;
    // The per-step limit becomes a speed: 0.5 units per step at dt 1/60 gives 30 units/s; a
    // negative limit counts as 0.
    const float maxSpeed = std::max(maxTranslation, 0.0f) / dt;

    bool resting = false;
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
        RenderObjectData* record = recordOf(body);
        // Static and sleeping bodies restart their rest count.
        if (body->GetType() == b2_staticBody || !body->IsAwake()) {
            record->sleepTime = 0;
            continue;
        }
        b2Vec2 velocity = body->GetLinearVelocity();
        float speedSquared = b2Dot(velocity, velocity);
        if (limited && speedSquared > maxSpeed * maxSpeed) {
            // Scaled to exactly maxSpeed with its direction kept: speed 40 with a maximum of 30 is
            // multiplied by 0.75.
            velocity *= maxSpeed / std::sqrt(speedSquared);
            body->SetLinearVelocity(velocity);
            speedSquared = maxSpeed * maxSpeed;
        }
        const float spin = body->GetAngularVelocity();
        // Rest time grows only while both linear and angular motion are under their tolerances.
        if (speedSquared > LINEAR_SLEEP_TOLERANCE * LINEAR_SLEEP_TOLERANCE ||
            spin * spin > ANGULAR_SLEEP_TOLERANCE * ANGULAR_SLEEP_TOLERANCE) {
            record->sleepTime = 0;
        } else {
            record->sleepTime += dt;
            resting = resting || record->sleepTime >= TIME_TO_SLEEP;
        }
    }
    // Groups are walked only when at least one body has rested long enough.
    if (resting)
        sleepRestingGroups();
}

// Box2D wakes every body of a touching group while one of them moves, so a
// group sleeps only as a whole: when all its awake bodies have rested.
void GameLua::Physics::sleepRestingGroups() {
    // A fresh pass number marks this walk, so marks from earlier walks need no clearing; 0 is
    // skipped on wrap-around.
    if (++m_sleepPass == 0)
        ++m_sleepPass;
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
        RenderObjectData* record = recordOf(body);
        // A body already reached in this pass, or one not rested long enough itself, starts no
        // walk.
        if (record->sleepPass == m_sleepPass || record->sleepTime < TIME_TO_SLEEP)
            continue;
        // Only a group whose awake bodies have all rested goes to sleep, and its rest counts go
        // back to 0.
        if (collectGroup(body)) {
            for (int i = 0; i < m_group.size(); ++i) {
                m_group[i]->SetAwake(false);
                recordOf(m_group[i])->sleepTime = 0;
            }
        }
    }
}

bool GameLua::Physics::collectGroup(b2Body* seed) {
    m_group.clear();
    m_stack.clear();
    m_stack.add(seed);
    // The seed is marked before the walk, so a contact leading back to it cannot push it again.
    recordOf(seed)->sleepPass = m_sleepPass;
    bool rests = true;
    auto visit = [this](b2Body* other) {
        // Static bodies end the walk, so two piles on one static ground are separate groups.
        if (other->GetType() == b2_staticBody)
            return;
        RenderObjectData* record = recordOf(other);
        if (record->sleepPass != m_sleepPass) {
            record->sleepPass = m_sleepPass;
            m_stack.add(other);
        }
    };
    while (m_stack.size() > 0) {
        b2Body* body = m_stack[m_stack.size() - 1];
        m_stack.remove(m_stack.size() - 1);
        // A sleeping body of the group wakes with it, and sleeps with it.
        if (body->IsAwake()) {
            m_group.add(body);
            // A body that has not rested does not stop the walk, so every member is still marked
            // and is not walked again in this pass.
            rests = rests && recordOf(body)->sleepTime >= TIME_TO_SLEEP;
        }
        for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next) {
            // Disabled contacts, such as one a projectile broke through, do not join bodies into a
            // group.
            if (edge->contact->IsTouching() && edge->contact->IsEnabled())
                visit(edge->other);
        }
        // Joints join bodies whether or not they touch.
        for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
            visit(edge->other);
    }
    return rests;
}

void GameLua::PhysicsDeleter::operator()(Physics* physics) const { delete physics; }

// Any previous Physics is deleted, and its world and bodies with it.
void GameLua::createWorld() { m_physics.reset(new Physics(this)); }

// Fixtures keep pointers to these records, so their bodies must be destroyed first.
void GameLua::deleteRecords() {
    for (lang::HashtableIterator<lang::String, RenderObjectData*> it(m_renderObjects); it.valid(); it.next())
        delete it.value();
    m_renderObjects.clear();
}

void GameLua::clearWorld() {
    // Raises a script error if called during a step.
    m_physics->checkUnlocked("clearWorld");
    b2World& world = m_physics->world;
    // Destroying a body destroys its joints.
    while (b2Body* body = world.GetBodyList())
        world.DestroyBody(body);
    deleteRecords();
    m_joints.clear();
    m_destroyLinks.clear();
    // The remembered contacts name fixtures just destroyed, so they are dropped too.
    m_physics->retypedContacts.clear();
}

void setQuietVelocity(GameLua::RenderObjectData& record, const b2Vec2& velocity) {
    b2Body* body = record.body;
    if (body->GetType() == b2_staticBody)
        return;
    if (body->IsAwake()) {
        body->SetLinearVelocity(velocity);
    } else {
        record.heldVelocity = math::float2(velocity.x, velocity.y);
        record.hasHeldVelocity = true;
    }
}

void setQuietAngularVelocity(GameLua::RenderObjectData& record, float velocity) {
    b2Body* body = record.body;
    if (body->GetType() == b2_staticBody)
        return;
    if (body->IsAwake()) {
        body->SetAngularVelocity(velocity);
    } else {
        record.heldAngularVelocity = velocity;
        record.hasHeldAngularVelocity = true;
    }
}

// Each flag is cleared once used, so a held velocity is applied only once.
void giveHeldVelocity(GameLua::RenderObjectData& record) {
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
    // The body is woken first; the held velocities then replace whatever it had.
    record.body->SetAwake(true);
    giveHeldVelocity(record);
}

void checkFinite(const char* method, std::initializer_list<float> values) {
    for (float value : values) {
        // isfinite rejects NaN and both infinities; the first bad value raises the error.
        if (!std::isfinite(value))
            scriptError(lang::Format("{0}: {1} is not a finite number", method, value));
    }
}

void checkRange(const char* method, const lang::String& name, const char* what, float value, float low, float high) {
    // NaN fails both comparisons and so raises the error, as does a value just outside the range,
    // such as 5.1 with a limit of 5.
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
    lua::LuaStackRestore restore(state);
    table.pushMember(key);
    // Only a real number type passes, and the stack is restored when restore leaves scope.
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
