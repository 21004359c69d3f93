/*
 * Turns Box2D contacts between the game's objects into script-side damage and script calls.
 * ShouldCollide leaves the choice to objectsCollide, with immovable material as its test.
 * BeginContact is reached through the Physics listener. It marks both objects in the
 * changed-objects table, then takes one of three paths: two kivo objects only report an impact, a
 * kivo against a block runs projectileHit, and two blocks run blockHit. The last two lower the
 * script 'strength' numbers in place, and blockHit also adds to the blocks score.
 */
#include "GamePhysics.h"

#include <lua/LuaStackRestore.h>
#include <lua/LuaStackTable.h>
#include <lua/LuaState.h>

#include <algorithm>
#include <cmath>

namespace core {

namespace {

// Scales every momentum-based impact here: a 2 kg body at 5 units/s against a resting one gives an
// impact of 1.
constexpr float IMPACT_SCALE = 0.1f;
// Used only on the legacy break-through path, to weigh how far strength was overshot against
// impact times mass.
constexpr float LEGACY_BREAK_FACTOR = 17.5f;
// Points added to the blocks score for each whole unit of damage dealt in blockHit.
constexpr float SCORE_PER_DAMAGE = 10.0f;

// The predicate objectsCollide is given; true only when the world entry's material is exactly
// 'immovable'.
bool isImmovable(const GameLua::RenderObjectData& record) {
    return record.worldEntry.getString("material") == "immovable";
}

// The body's momentum, scaled.
b2Vec2 momentum(const b2Body* body, float scale = 1) { return (scale * body->GetMass()) * body->GetLinearVelocity(); }

} // namespace

bool GameLua::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const RenderObjectData* a = recordOf(fixtureA);
    const RenderObjectData* b = recordOf(fixtureB);
    // Fixtures without a record always collide, so the game's rules only filter pairs of its own
    // objects.
    if (!a || !b)
        return true;
    return objectsCollide(*a, *b, isImmovable);
}

void GameLua::BeginContact(b2Contact* contact) {
    // Contacts that begin while a level loads are ignored entirely: they deal no damage and mark
    // nothing changed.
    if (m_levelLoading)
        return;
    RenderObjectData* a = recordOf(contact->GetFixtureA());
    RenderObjectData* b = recordOf(contact->GetFixtureB());
    if (!a || !b)
        return;
    // The tables the rules use stay on the script stack until the callback
    // is over: no registry reference is taken for any of them.
    lua::LuaStackRestore restore(m_state);
    const lua::LuaStackTable world = lua::LuaStackTable(m_state, m_objectsTable).getTable("world");
    const lua::LuaStackTable game(m_state, *this);
    const lua::LuaStackTable blocks = game.getTable("blockTable");
    // Either object may already be gone from the script world table; then nothing is marked and no
    // script call is made.
    if (!world.isTable(a->name) || !world.isTable(b->name))
        return;
    // Both names are flagged before a path is chosen, so a contact that deals no damage still
    // marks its objects as changed.
    lua::LuaStackTable changed(m_state, m_changedObjects);
    changed.setBoolean(a->name, true);
    changed.setBoolean(b->name, true);

    if (a->isKivo && b->isKivo) {
        const b2Vec2 vA = a->body->GetLinearVelocity();
        const b2Vec2 vB = b->body->GetLinearVelocity();
        const float speedA = vA.LengthSquared();
        const float speedB = vB.LengthSquared();
        // Squared speeds are compared, so the root is taken only once.
        const b2Body* faster = speedA > speedB ? a->body : b->body;
        // Only the faster body counts: with masses 1 and 3 at speeds 4 and 2, the impact is 0.1 *
        // 1 * 4 = 0.4.
        const float impact = IMPACT_SCALE * faster->GetMass() * std::sqrt(std::max(speedA, speedB));
        // Kivo objects deal no damage to each other, so the damage argument is 0.
        call("kivoCollision", a->name, b->name, impact, 0.0f);
    } else if (a->isKivo || b->isKivo) {
        // The kivo object goes first whichever fixture it is on.
        projectileHit(contact, a->isKivo ? *a : *b, a->isKivo ? *b : *a, world, blocks);
    } else {
        blockHit(*a, *b, game);
    }
}

void GameLua::projectileHit(b2Contact* contact, RenderObjectData& kivo, const RenderObjectData& block,
                            const lua::LuaStackTable& world, const lua::LuaStackTable& blocks) {
    const lang::String material = lua::LuaStackTable(m_state, block.worldEntry).getString("material");
    const lua::LuaStackTable kivoEntry(m_state, kivo.worldEntry);
    // The kivo's own 'damageFactors' string picks a row of blockTable.damageFactors; each
    // multiplier falls back to 1 when the row has no entry for the block's material.
    const lua::LuaStackTable factors = blocks.getTable("damageFactors").getTable(kivoEntry.getString("damageFactors"));
    const float damageMultiplier = factors.getTable("damageMultiplier").numberOr(material, 1);
    const float velocityMultiplier = factors.getTable("velocityMultiplier").numberOr(material, 1);
    const bool legacy = kivoEntry.isBoolean("useLegacyCollisionPath");

    b2Body* body = kivo.body;
    const b2Vec2 velocity = body->GetLinearVelocity();
    const float mass = body->GetMass();
    // Only the kivo's momentum is scaled: mass 2 at (10,0) with multiplier 1.5 against a resting
    // block gives (30,0), so the impact is 3.
    const float impact = (momentum(body, damageMultiplier) - momentum(block.body)).Length() * IMPACT_SCALE;

    float damage = 0;
    lua::LuaStackTable target = world.getTable(block.name);
    const lua::LuaStackName strengthName(m_state, "strength");
    // A block without a numeric strength takes no damage, yet the script still hears of the hit,
    // with damage 0.
    if (target.hasNumber(strengthName)) {
        const float defence = target.numberOr("defence", 0);
        damage = impact - defence;
        if (damage > 0) {
            const float strength = target.getNumber(strengthName);
            const float left = strength - damage;
            target.setNumber(strengthName, left);
            // Negative strength left means the block broke, and the kivo passes on through it.
            if (left < 0) {
                // The projectile breaks through and keeps part of its speed;
                // without impact or mass there is nothing to scale it by.
                if (legacy) {
                    // With impact 10, mass 5 and strength 9 (no defence), left is -1 and the scale
                    // is min(1, 17.5 * 1 / 50) = 0.35.
                    const float scale =
                        impact * mass > 0 ? std::min(1.0f, LEGACY_BREAK_FACTOR * -left / (impact * mass)) : 1;
                    // The legacy path changes the velocity at once, inside the callback, and skips
                    // static bodies.
                    if (body->GetType() != b2_staticBody)
                        body->SetLinearVelocity(scale * velocity);
                } else {
                    // Defence plays no part here: impact 10, strength 9 and velocity multiplier 2
                    // give min(1, 2 * 1 / 10) = 0.2.
                    const float scale =
                        impact > 0 ? std::min(1.0f, velocityMultiplier * (impact - strength) / impact) : 1;
                    // This path only stores the velocity on the record and raises its flag; the
                    // body's own velocity is not changed here.
                    kivo.pendingVelocity = math::float2(scale * velocity.x, scale * velocity.y);
                    kivo.hasPendingVelocity = true;
                }
                // Disabling the contact stops Box2D from resolving it, so the broken block does
                // not stop the projectile.
                contact->SetEnabled(false);
                // The reported damage is capped at the strength the block had.
                damage = strength;
            }
        }
    }
    // The damage is floored for the script, so 2.7 is reported as 2; the impact goes unrounded.
    call("kivoCollision", kivo.name, block.name, impact, std::floor(damage));
}

void GameLua::blockHit(const RenderObjectData& a, const RenderObjectData& b, const lua::LuaStackTable& game) {
    // Both blocks take the same impact, from the difference of their unscaled momenta.
    const float impact = (momentum(a.body) - momentum(b.body)).Length() * IMPACT_SCALE;
    lua::LuaStackTable score = game.getTable("scoreTable").getTable("blocks");
    const float points = score.getNumber("score");

    float total = 0;
    bool damaged = false;
    const lua::LuaStackName strengthName(m_state, "strength");
    const lua::LuaStackName defenceName(m_state, "defence");
    for (const RenderObjectData* block : {&a, &b}) {
        lua::LuaStackTable entry(m_state, block->worldEntry);
        // A block with no numeric strength counts as damaged, but loses nothing and adds nothing
        // to the total.
        if (!entry.hasNumber(strengthName)) {
            damaged = true;
            continue;
        }
        const float defence = entry.numberOr(defenceName, 0);
        // An impact below defence spares the block; an impact equal to it deals zero damage but
        // still sets damaged.
        if (impact < defence)
            continue;
        const float strength = entry.getNumber(strengthName);
        const float left = strength - (impact - defence);
        entry.setNumber(strengthName, left);
        // A broken block adds only the strength it had: impact 5, defence 1 and strength 3 leave
        // -1 and add 3, not 4.
        total += left < 0 ? strength : impact - defence;
        damaged = true;
    }
    call("blockCollision", a.name, b.name, impact, damaged);
    // The score rises only when damage was dealt: a total of 2.6 floors to 2 and adds 20 points.
    if (total > 0)
        score.setNumber("score", points + std::floor(total) * SCORE_PER_DAMAGE);
}

} // namespace core
