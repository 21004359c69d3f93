#include "GamePhysics.h"

#include "Particles.h"
#include <gamecore/GameHost.h>

#include <audio/AudioOutput.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <lang/Math.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaStackTable.h>
#include <lua/LuaState.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gamecore {

namespace {

constexpr float STEP = 1.0f / 30.0f;
constexpr float CATCH_UP = 2.0f / 30.0f;
// The reciprocal of the step as the game has always rounded it.
constexpr float STEPS_PER_SECOND = 29.999998f;
// A dynamic body below this depth has fallen out of the level.
constexpr float FALLEN_DEPTH = 20.0f;
constexpr float MOVING_SPEED_SQUARED = 9.0f;
constexpr float MOVING_SPIN = 0.1f;
constexpr float ROLLING_VOLUME_FACTOR = 0.0025f;

// The rolling sounds' materials, in the order the sounds are played.
enum RollingSound { ROLLING_WOOD, ROLLING_ROCK, ROLLING_LIGHT, ROLLING_SNOW, ROLLING_COUNT };

int rollingSoundOf(int material) {
    switch (material) {
    case 1:
        return ROLLING_WOOD;
    case 2:
        return ROLLING_ROCK;
    case 3:
        return ROLLING_LIGHT;
    case 7:
        return ROLLING_SNOW;
    default:
        return -1;
    }
}

float interpolate(float from, float to, float alpha) { return (1 - alpha) * from + alpha * to; }

} // namespace

void GameLua::update(float dt) {
    // Between two frames: no script is halfway through its update.
    m_completions.run();
    restartAudioOutput();
    // The game's table stays on the script stack for the whole frame: a
    // handle's field write takes a registry lookup per field.
    lua::LuaStackRestore restore(m_state);
    lua::LuaStackTable game(m_state, *this);
    publishInput(game);
    float rollingVolumes[ROLLING_COUNT] = {};
    if (m_physicsEnabled) {
        stepPhysics(game, dt);
        exportBodies(game, dt, rollingVolumes);
        mirrorJoints();
    }
    playRollingSounds(rollingVolumes);
    const ScriptNames& names = m_physics->names;
    game.push(names.update);
    m_state->pushNumber(dt);
    m_state->push(-1);
    m_state->call(2, 0);
    if (m_physicsEnabled)
        advanceParticles(dt, true);
    if (game.getBoolean(names.enableMenuParticles))
        advanceParticles(dt, false);
}

void GameLua::publishInput(lua::LuaStackTable& game) {
    // The touches table needs no registry reference at all.
    lua::LuaStackRestore restore(m_state);
    const ScriptNames& names = m_physics->names;
    game.setNumber(names.screenWidth, static_cast<float>(m_context->width()));
    game.setNumber(names.screenHeight, static_cast<float>(m_context->height()));

    const float zoom = m_host->zoom();
    const float lastZoom = m_host->lastZoom();
    if (zoom != lastZoom) {
        const double eased = static_cast<double>(game.getNumber(names.zoomLevel)) + (zoom - lastZoom) * 0.5;
        game.setNumber(names.zoomLevel, static_cast<float>(eased));
    }

    const int count = m_host->touchCount();
    lua::LuaStackTable touches = game.newTable(names.touches, count);
    for (int i = 0; i < count; ++i) {
        const GameHost::Touch touch = m_host->touch(i);
        char key[16];
        std::snprintf(key, sizeof key, "%d", touch.id);
        lua::LuaStackRestore restoreTouch(m_state);
        lua::LuaStackTable position = touches.newTable(key, 2);
        position.setNumber(names.x, static_cast<float>(touch.x));
        position.setNumber(names.y, static_cast<float>(touch.y));
    }
    game.setNumber(names.touchcount, static_cast<float>(count));
}

void GameLua::stepPhysics(const lua::LuaStackTable& game, float dt) {
    m_stepAccumulator += dt;
    while (m_stepAccumulator >= STEP) {
        tuneSprings();
        m_physics->step(STEP);
        m_stepAccumulator -= STEP;
        // What changes from here on is for the next call. The step's table
        // is handed over from the stack, without a handle of its own.
        {
            lua::LuaStackRestore restore(m_state);
            game.push(m_physics->names.removeBlocks);
            lua::LuaState::pushTable(m_state->lua(), &m_changedObjects);
            m_changedObjects.renew(m_mirroredObjects);
            m_state->call(1, 0);
        }

        // Only the last two steps of a frame are kept for drawing.
        const bool snapshot = m_stepAccumulator <= CATCH_UP;
        if (snapshot)
            m_stateSlot = 1 - m_stateSlot;
        // One pass over the objects, in the world's list (every body is an
        // object's): what is done to one touches no other.
        for (b2Body* body = m_physics->world.GetBodyList(); body; body = body->GetNext()) {
            RenderObjectData& record = *recordOf(body);
            if (record.hasPendingVelocity) {
                setQuietVelocity(record, b2Vec2(record.pendingVelocity.x, record.pendingVelocity.y));
                record.hasPendingVelocity = false;
            }
            if (!body->IsAwake())
                continue;
            // Bodies the step woke get what was set while they slept.
            giveHeldVelocity(record);
            if (snapshot) {
                const b2Transform& transform = body->GetTransform();
                record.physicsState[m_stateSlot] = PhysicsState{transform.p.x, transform.p.y, transform.q.GetAngle()};
                if (record.isKivo && body->GetMass() != 0)
                    body->SetBullet(true);
            }
        }
    }
    m_physics->world.ClearForces();
}

void GameLua::exportBodies(lua::LuaStackTable& game, float dt, float* rollingVolumes) {
    const float alpha = m_stepAccumulator * STEPS_PER_SECOND;
    bool moving = false;
    bool awake = false;
    bool movingAtAll = false;
    lua::LuaStackRestore restore(m_state);
    const ScriptNames& names = m_physics->names;
    lua::LuaStackTable changed(m_state, m_changedObjects);
    // Holds each exported object's world entry in turn.
    lua::LuaStackTable entry(m_state, m_objectsTable);
    m_mirroredObjects = 0;
    // One pass over the objects, in the world's list (every body is an
    // object's): what is done to one touches no other.
    for (b2Body* body = m_physics->world.GetBodyList(); body; body = body->GetNext()) {
        RenderObjectData& record = *recordOf(body);
        const bool awakeNow = body->IsAwake();
        if (awakeNow) {
            const PhysicsState& current = record.physicsState[m_stateSlot];
            const PhysicsState& previous = record.physicsState[1 - m_stateSlot];
            record.renderX = interpolate(previous.x, current.x, alpha);
            record.renderY = interpolate(previous.y, current.y, alpha);
            float from = previous.angle;
            // Across the wrap at pi the short way round, a full turn nearer.
            if (!(std::fabs(current.angle - from) < lang::Math::PI))
                from += current.angle > from ? 2 * lang::Math::PI : -2 * lang::Math::PI;
            record.renderAngle = interpolate(from, current.angle, alpha);
        }
        if (record.hasDestroyTimer) {
            record.destroyTimer -= dt;
            if (record.destroyTimer <= 0) {
                lua::LuaStackRestore restoreWorld(m_state);
                lua::LuaStackTable(m_state, m_objectsTable)
                    .getTable(names.world)
                    .getTable(*record.scriptName)
                    .setNumber(names.strength, 0);
                changed.setBoolean(*record.scriptName, true);
            }
        }

        if (!awakeNow && !record.wasAwake)
            continue;
        changed.setBoolean(*record.scriptName, true);
        ++m_mirroredObjects;
        entry.replace(record.worldEntry);
        entry.setNumber(names.x, record.renderX);
        entry.setNumber(names.y, record.renderY);
        const float mass = body->GetMass();
        if (mass > 0 && (record.renderY > FALLEN_DEPTH || record.renderX < static_cast<float>(m_levelLimitLeft) ||
                         record.renderX > static_cast<float>(m_levelLimitRight)))
            entry.setBoolean(names.frozen, true);
        const b2Vec2 velocity = body->GetLinearVelocity();
        const float spin = body->GetAngularVelocity();
        const float speedSquared = velocity.x * velocity.x + velocity.y * velocity.y;
        movingAtAll = movingAtAll || (speedSquared > 0 && !record.isKivo);
        moving = moving || speedSquared > MOVING_SPEED_SQUARED || spin > MOVING_SPIN;
        if (record.isKivo) {
            entry.setNumber(names.xVel, velocity.x);
            entry.setNumber(names.yVel, velocity.y);
            entry.setNumber(names.angle, record.renderAngle);
        } else if (record.rolls) {
            const int sound = rollingSoundOf(record.material);
            if (sound >= 0) {
                const float volume = std::min(1.0f, record.radius * mass * ROLLING_VOLUME_FACTOR * std::fabs(spin));
                rollingVolumes[sound] = std::max(rollingVolumes[sound], volume);
            }
        }
        awake = true;
        record.wasAwake = awakeNow;
    }
    game.setBoolean(names.hasMovingObjects, moving);
    game.setBoolean(names.hasAwakeObjects, awake);
    game.setBoolean(names.hasMovingObjectsZeroTolerance, movingAtAll);
}

void GameLua::mirrorJoints() {
    if (m_joints.size() == 0)
        return;
    lua::LuaStackRestore restore(m_state);
    const ScriptNames& names = m_physics->names;
    const lua::LuaStackTable joints = lua::LuaStackTable(m_state, m_objectsTable).getTable(names.joints);
    for (int i = 0; i < m_joints.size(); ++i) {
        const jointData& record = m_joints[i];
        if (!record.joint || record.coordType == 2)
            continue;
        const b2Vec2 a = record.joint->GetAnchorA();
        const b2Vec2 b = record.joint->GetAnchorB();
        lua::LuaStackRestore entryRestore(m_state);
        lua::LuaStackTable entry = joints.getTable(record.jointName);
        entry.setNumber(names.x1, a.x);
        entry.setNumber(names.y1, a.y);
        entry.setNumber(names.x2, b.x);
        entry.setNumber(names.y2, b.y);
    }
}

void GameLua::restartAudioOutput() {
    if (!m_host->audioActive() || !m_resources || !isTable("settings"))
        return;
    lua::LuaTable settings = getTable("settings");
    if (!settings.isBoolean("audioEnabled") || !settings.getBoolean("audioEnabled"))
        return;
    audio::AudioOutput* output = m_resources->getAudioOutput();
    if (output && !output->isStarted())
        m_resources->startAudioOutput();
}

void GameLua::playRollingSounds(const float* volumes) {
    static const char* const CLIPS[ROLLING_COUNT] = {"wood_rolling", "rock_rolling", "light_rolling",
                                                     "snowball_rolling"};
    // Without an audio output the frame goes on silently instead of failing
    // every frame.
    audio::AudioOutput* output = m_resources ? m_resources->getAudioOutput() : nullptr;
    if (!output)
        return;
    for (int i = 0; i < ROLLING_COUNT; ++i) {
        if (volumes[i] > 0) {
            if (m_resources->isAudioPlaying(CLIPS[i]))
                output->setClipVolume(m_rollingClips[i], volumes[i]);
            else
                m_rollingClips[i] = m_resources->playAudio(CLIPS[i], volumes[i], true, 2);
        } else {
            m_resources->stopAudio(CLIPS[i]);
        }
    }
}

void GameLua::advanceParticles(float dt, bool inGame) { m_particles->update(dt, inGame); }

} // namespace gamecore
