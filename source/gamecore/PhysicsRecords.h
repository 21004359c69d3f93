#pragma once

// The game object's records of its physics objects and joints, without Box2D:
// the physics files see them through GamePhysics.h, the drawing reads them.

#include "GameLua.h"

#include <game/SpriteRef.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lua/LuaStackTable.h>
#include <lua/LuaTable.h>
#include <math/float2.h>

#include <optional>

class b2Body;
class b2Joint;

namespace gr {
class Image;
}

namespace gamecore {

// One physics snapshot of an object: body origin and angle in (-pi, pi].
struct GameLua::PhysicsState {
    float x;
    float y;
    float angle;
};

// One named physics object. The world owns the body, m_renderObjects the
// record; the record keeps its sprite and its mask image alive, whatever
// the scripts release.
struct GameLua::RenderObjectData {
    PhysicsState physicsState[2] = {};
    int material = 0;
    lua::LuaTable worldEntry;
    math::float2 pendingVelocity = math::float2(0, 0);
    lang::String name;
    // The name kept by the interpreter, for the tables the frame step and the
    // contact rules write under it.
    std::optional<lua::LuaKeptName> scriptName;
    lang::String spriteName;
    b2Body* body = nullptr;
    game::SpriteRef sprite;
    lang::Ptr<gr::Image> maskImage;
    float radius = -1;
    float renderX = 0;
    float renderY = 0;
    float renderAngle = 0;
    float zOrder = 0;
    bool hasPendingVelocity = false;
    bool wasAwake = false;
    bool collides = false;
    bool isKivo = false;
    bool rolls = false;
    bool drawnWithKivos = false;
    bool passesImmovable = false;
    bool hasDestroyTimer = false;
    float destroyTimer = 0;

    // Kept by the physics layer. Velocities set while the body sleeps,
    // given to it when it wakes:
    math::float2 heldVelocity = math::float2(0, 0);
    float heldAngularVelocity = 0;
    bool hasHeldVelocity = false;
    bool hasHeldAngularVelocity = false;
    // Seconds the body has stayed under the game's sleep thresholds, and
    // the last pass of the rest rules that visited it.
    float sleepTime = 0;
    unsigned pass = 0;
};

// One joint or destroy link. The world owns the joint (none for links).
struct GameLua::jointData {
    lang::String jointName;
    lang::String end1;
    lang::String end2;
    b2Joint* joint = nullptr;
    int coordType = 0;
    // A distance joint's spring; 0 Hz is a rigid rod.
    float frequency = 0;
    float dampingRatio = 0;
};

} // namespace gamecore
