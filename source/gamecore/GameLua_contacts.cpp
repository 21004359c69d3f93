/*
 * Turns physics contacts into script state changes and script callbacks. ShouldCollide filters
 * pairs through objectsCollide using an immovable-material test. BeginContact, which does nothing
 * while a level loads, resolves both fixtures to their records and pushes the world, game and
 * block tables and both names onto the script stack. It then marks both objects as changed and
 * picks one of three rules: two kivos, a kivo against another object, or two non-kivo objects.
 * Each rule computes an impact from momenta, may lower strength values in the script tables, and
 * calls a script function with four arguments.
 */
#include "GamePhysics.h"

#include <lua/LuaStackRestore.h>
#include <lua/LuaStackTable.h>
#include <lua/LuaState.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace gamecore {

namespace {

// Scales momentum differences into the impact values that are compared against defence and
// strength.
constexpr float IMPACT_SCALE = 0.1f;
constexpr float LEGACY_BREAK_FACTOR = 17.5f;
// Points added to the blocks score for each whole unit of damage dealt in blockHit.
constexpr float SCORE_PER_DAMAGE = 10.0f;

bool isImmovable(const GameLua::RenderObjectData& record) {
    return record.worldEntry.getString("material") == "immovable";
}

// The body's momentum, scaled.
b2Vec2 momentum(const b2Body* body, float scale = 1) { return (scale * body->GetMass()) * body->GetLinearVelocity(); }

// An object of a contact and its name, pushed once onto the script stack: the
// key of its tables and an argument of the script's callback.
struct ContactObject {
    // slot depends on name being declared before it, so top() is read after the name has been
    // pushed; later calls copy it with push(slot) instead of looking it up again.
    ContactObject(lua::LuaState* state, GameLua::RenderObjectData& object)
        : record(object), name(state, *object.scriptName), slot(state->top()) {}

    GameLua::RenderObjectData& record;
    lua::LuaStackName name;
    int slot;
};

// What the rules of one contact work on: the interpreter, the names they
// use, and the game's table on the script stack.
struct ContactScope {
    lua::LuaState* state;
    const ScriptNames& names;
    const lua::LuaStackTable& game;
};

// Calls the game's script function with the two objects' names, the impact
// and the last argument.
template <class Last>
void callScript(const ContactScope& scope, const lua::LuaKeptName& function, const ContactObject& a,
                const ContactObject& b, float impact, Last last) {
    lua::LuaState* state = scope.state;
    // Pushes the function from the game table. The four arguments follow, and call(4, 0) discards
    // any results.
    scope.game.push(function);
    state->push(a.slot);
    state->push(b.slot);
    state->pushNumber(impact);
    // A bool last argument is pushed as a boolean and anything else as a number, chosen at compile
    // time.
    if constexpr (std::is_same_v<Last, bool>)
        state->pushBoolean(last);
    else
        state->pushNumber(last);
    state->call(4, 0);
}

void projectileHit(const ContactScope& scope, b2Contact* contact, const ContactObject& kivoObject,
                   const ContactObject& blockObject, const lua::LuaStackTable& world,
                   const lua::LuaStackTable& blocks) {
    lua::LuaState* state = scope.state;
    const ScriptNames& names = scope.names;
    GameLua::RenderObjectData& kivo = kivoObject.record;
    const GameLua::RenderObjectData& block = blockObject.record;
    const lang::String material = lua::LuaStackTable(state, block.worldEntry).getString(names.material);
    const lua::LuaStackTable kivoEntry(state, kivo.worldEntry);
    const lua::LuaStackTable factors =
        blocks.getTable(names.damageFactors).getTable(kivoEntry.getString(names.damageFactors));
    // Multipliers are looked up by the block's material in the table named by the kivo's
    // damageFactors entry, and default to 1 when absent.
    const float damageMultiplier = factors.getTable(names.damageMultiplier).numberOr(material, 1);
    const float velocityMultiplier = factors.getTable(names.velocityMultiplier).numberOr(material, 1);
    const bool legacy = kivoEntry.isBoolean(names.useLegacyCollisionPath);

    b2Body* body = kivo.body;
    const b2Vec2 velocity = body->GetLinearVelocity();
    const float mass = body->GetMass();
    // Example: a kivo of mass 2 moving at (10,0) with multiplier 1.5, against a block at rest, has
    // momentum (30,0), which gives an impact of 3.
    const float impact = (momentum(body, damageMultiplier) - momentum(block.body)).Length() * IMPACT_SCALE;

    float damage = 0;
    lua::LuaStackTable target = world.getTable(blockObject.name);
    float strength = 0;
    // Objects with no strength number take no damage. damage stays 0, but the script is still
    // called.
    if (target.readNumber(names.strength, strength)) {
        const float defence = target.numberOr(names.defence, 0);
        damage = impact - defence;
        if (damage > 0) {
            const float left = strength - damage;
            target.setNumber(names.strength, left);
            // A negative left means the block is broken through, and the reported damage is capped
            // at the strength it had.
            if (left < 0) {
                // The projectile breaks through and keeps part of its speed;
                // without impact or mass there is nothing to scale it by.
                if (legacy) {
                    // Example: impact 5, mass 2 and left -0.4 give 17.5*0.4/10 = 0.7, so the kivo
                    // keeps 70% of its velocity.
                    const float scale =
                        impact * mass > 0 ? std::min(1.0f, LEGACY_BREAK_FACTOR * -left / (impact * mass)) : 1;
                    if (body->GetType() != b2_staticBody)
                        body->SetLinearVelocity(scale * velocity);
                } else {
                    // Example: impact 5, strength 3 and multiplier 1 give (5-3)/5 = 0.4. The
                    // velocity is stored as pending, with its flag set, instead of being set on
                    // the body here.
                    const float scale =
                        impact > 0 ? std::min(1.0f, velocityMultiplier * (impact - strength) / impact) : 1;
                    kivo.pendingVelocity = math::float2(scale * velocity.x, scale * velocity.y);
                    kivo.hasPendingVelocity = true;
                }
                // Disabling the contact keeps the solver from resolving this collision, so the
                // kivo is not pushed back by the broken block.
                contact->SetEnabled(false);
                damage = strength;
            }
        }
    }
    // Flooring reports whole damage points to the script.
    callScript(scope, names.kivoCollision, kivoObject, blockObject, impact, std::floor(damage));
}

void blockHit(const ContactScope& scope, const ContactObject& a, const ContactObject& b) {
    lua::LuaState* state = scope.state;
    const ScriptNames& names = scope.names;
    // One impact, computed from the relative momentum, is applied to both objects.
    const float impact = (momentum(a.record.body) - momentum(b.record.body)).Length() * IMPACT_SCALE;
    lua::LuaStackTable score = scope.game.getTable(names.scoreTable).getTable(names.blocks);
    const float points = score.getNumber(names.score);

    float total = 0;
    bool damaged = false;
    // Objects without a strength number still set the damaged flag for the callback but add
    // nothing to the score total.
    for (const ContactObject* block : {&a, &b}) {
        lua::LuaStackTable entry(state, block->record.worldEntry);
        float strength = 0;
        if (!entry.readNumber(names.strength, strength)) {
            damaged = true;
            continue;
        }
        const float defence = entry.numberOr(names.defence, 0);
        // An impact below the defence leaves this object untouched.
        if (impact < defence)
            continue;
        const float left = strength - (impact - defence);
        entry.setNumber(names.strength, left);
        // Example: strength 4, impact 6 and defence 1 give left -1, so 4 is counted rather than 5.
        total += left < 0 ? strength : impact - defence;
        damaged = true;
    }
    callScript(scope, names.blockCollision, a, b, impact, damaged);
    // The score changes only when some damage was dealt, and the total is floored once after both
    // objects are summed.
    if (total > 0)
        score.setNumber(names.score, points + std::floor(total) * SCORE_PER_DAMAGE);
}

} // namespace

bool GameLua::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const RenderObjectData* a = recordOf(fixtureA);
    const RenderObjectData* b = recordOf(fixtureB);
    // Fixtures without a record collide by default.
    if (!a || !b)
        return true;
    return objectsCollide(*a, *b, isImmovable);
}

void GameLua::BeginContact(b2Contact* contact) {
    // Contacts while a level loads produce no script effects.
    if (m_levelLoading)
        return;
    RenderObjectData* a = recordOf(contact->GetFixtureA());
    RenderObjectData* b = recordOf(contact->GetFixtureB());
    if (!a || !b)
        return;
    // The tables the rules use and the objects' names stay on the script
    // stack until the callback is over: no registry reference is taken for
    // any of them, and each name is looked up in the interpreter's string
    // table once.
    lua::LuaStackRestore restore(m_state);
    const ScriptNames& names = m_physics->names;
    const lua::LuaStackTable world = lua::LuaStackTable(m_state, m_objectsTable).getTable(names.world);
    const lua::LuaStackTable game(m_state, *this);
    const lua::LuaStackTable blocks = game.getTable(names.blockTable);
    const ContactObject objectA(m_state, *a);
    const ContactObject objectB(m_state, *b);
    // Both objects need an entry in the world table; otherwise nothing is marked and no script is
    // called.
    if (!world.isTable(objectA.name) || !world.isTable(objectB.name))
        return;
    lua::LuaStackTable changed(m_state, m_changedObjects);
    changed.setBoolean(objectA.name, true);
    changed.setBoolean(objectB.name, true);

    const ContactScope scope{m_state, names, game};
    if (a->isKivo && b->isKivo) {
        const b2Vec2 vA = a->body->GetLinearVelocity();
        const b2Vec2 vB = b->body->GetLinearVelocity();
        const float speedA = vA.LengthSquared();
        const float speedB = vB.LengthSquared();
        // Impact uses only the faster kivo's mass and speed. For example, mass 2 at speed 5 gives
        // 1. Squared speeds are compared so the root is taken only once.
        const b2Body* faster = speedA > speedB ? a->body : b->body;
        const float impact = IMPACT_SCALE * faster->GetMass() * std::sqrt(std::max(speedA, speedB));
        callScript(scope, names.kivoCollision, objectA, objectB, impact, 0.0f);
    } else if (a->isKivo || b->isKivo) {
        // The kivo is always passed first, whichever fixture it came from.
        projectileHit(scope, contact, a->isKivo ? objectA : objectB, a->isKivo ? objectB : objectA, world, blocks);
    } else {
        blockHit(scope, objectA, objectB);
    }
}

} // namespace gamecore
