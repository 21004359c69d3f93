/*
 * Builds and edits the Box2D bodies behind a level's scripted objects, and mirrors each one as an
 * entry in the Lua "world" table. Each create call runs prepareObject and its shape checks first.
 * Only then does newRecord drop any earlier object of the same name, so a script error leaves the
 * old object in place. makeBody builds the body with the record as its fixture's user data, and
 * addObject files the record in m_renderObjects and fills the Lua entry. The setters look the
 * record up by name, ignore missing names, and keep the body, the entry, the render values and
 * both physicsState slots in step.
 */
#include "GamePhysics.h"

#include "GameLimits.h"

#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <lang/Debug.h>
#include <lang/Math.h>
#include <lua/LuaState.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace gamecore {

namespace {

// Box2D 2.1 gave a dynamic body without mass a mass of 1, so that it falls;
// 2.4 leaves it floating.
void giveMassIfNone(b2Body* body) {
    // Only a dynamic body still weighing nothing after its fixtures are counted gets the unit
    // mass, centred on the body's origin and with no rotational inertia.
    if (body->GetType() == b2_dynamicBody && body->GetMass() == 0) {
        b2MassData unit;
        unit.mass = 1;
        unit.center.SetZero();
        unit.I = 0;
        body->SetMassData(&unit);
    }
}

// Every new body gets this damping; createPolygonLua and createCircleLua raise projectiles to the
// second value after creation, while createBoxLua does not.
constexpr float BODY_ANGULAR_DAMPING = 1.0f;
constexpr float PROJECTILE_ANGULAR_DAMPING = 2.0f;
// Circles at this z-order pass through immovable material.
constexpr int PASSES_IMMOVABLE_Z_ORDER = 999;

// Projectiles, or the level's own objects, but the one named name (which a
// new object of the name replaces).
int objectsOfKind(const lang::Hashtable<lang::String, GameLua::RenderObjectData*>& objects, bool projectiles,
                  const lang::String& name) {
    int count = 0;
    for (lang::HashtableIterator<lang::String, GameLua::RenderObjectData*> it(objects); it.valid(); it.next())
        count += it.value()->isKivo == projectiles && it.key() != name;
    return count;
}

b2Body* makeBody(b2World& world, GameLua::RenderObjectData* record, const b2Shape& shape, float x, float y,
                 float density, float friction, float restitution) {
    b2BodyDef def;
    // Density 0 makes a static body, and any positive density a dynamic one; prepareObject has
    // already refused negative values.
    def.type = density == 0 ? b2_staticBody : b2_dynamicBody;
    def.position.Set(x, y);
    def.angularDamping = BODY_ANGULAR_DAMPING;
    b2Body* body = world.CreateBody(&def);

    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.density = density;
    fixture.friction = friction;
    fixture.restitution = restitution;
    // The record pointer is stored in the fixture's user data so the object can be found again
    // from the fixture.
    fixture.userData.pointer = reinterpret_cast<uintptr_t>(record);
    body->CreateFixture(&fixture);
    // Runs after CreateFixture, because the fixture's density is what gives the body its mass.
    giveMassIfNone(body);
    return body;
}

// Whether Box2D can make a polygon of the points: at least three of them
// apart by more than its welding distance, and not all on one line.
bool polygonHasArea(const lang::Array<math::float2>& points) {
    const float weld = 0.5f * b2_linearSlop;
    // This cannot overflow: createPolygonLua refuses more than b2_maxPolygonVertices points before
    // calling, and only kept points are stored.
    b2Vec2 unique[b2_maxPolygonVertices];
    int count = 0;
    for (int i = 0; i < points.size(); ++i) {
        b2Vec2 p(points[i].x, points[i].y);
        bool fresh = true;
        // A point is kept only if it lies at least the weld distance from every point kept so far,
        // so near-duplicates count once.
        for (int j = 0; j < count && fresh; ++j)
            fresh = b2DistanceSquared(p, unique[j]) >= weld * weld;
        if (fresh)
            unique[count++] = p;
    }
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            for (int k = j + 1; k < count; ++k) {
                // The cross product is twice the triangle's signed area. For (0,0), (1,0) and
                // (0,1) it is 1, so any such triple proves the points are not all on one line.
                if (std::fabs(b2Cross(unique[j] - unique[i], unique[k] - unique[i])) > 4 * b2_epsilon)
                    return true;
            }
        }
    }
    return false;
}

// scriptError never returns here, so callers need no code after the call.
[[noreturn]] void noArea(const char* method, const lang::String& name) {
    scriptError(lang::Format("{0} {1}: the shape has no area", method, name));
}

b2PolygonShape boxShape(float width, float height) {
    b2PolygonShape shape;
    // SetAsBox takes half extents, so a box 2 wide and 4 high is set as 1 by 2, centred on the
    // body's origin.
    shape.SetAsBox(width * 0.5f, height * 0.5f);
    return shape;
}

b2PolygonShape polygonShape(const lang::Array<math::float2>& vertices) {
    b2PolygonShape shape;
    // The float2 array is read as b2Vec2 values, both being pairs of floats.
    shape.Set(reinterpret_cast<const b2Vec2*>(vertices.begin()), vertices.size());
    return shape;
}

b2CircleShape circleShape(float radius) {
    b2CircleShape shape;
    // The circle stays centred on the body's origin.
    shape.m_radius = radius;
    return shape;
}

// Box2D asserts on a moving body whose mass or turning inertia about its
// centre of mass its floats cannot hold; a shape without area weighs 1.
void checkMass(const char* method, const lang::String& name, const b2Shape& shape, float density) {
    // A static body carries no mass to check.
    if (density == 0)
        return;
    b2MassData mass;
    shape.ComputeMass(&mass, density);
    // A shape that computes no mass is let through, since the body then gets the unit mass.
    if (mass.mass == 0)
        return;
    // The negated comparison makes a NaN mass fail as well.
    if (!(mass.mass >= GameLimits::MIN_MASS))
        scriptError(lang::Format("{0} {1}: the mass {2} is below {3}", method, name, mass.mass, GameLimits::MIN_MASS));
    const float central = mass.I - mass.mass * b2Dot(mass.center, mass.center);
    if (!(central > 1e-5f * mass.I))
        scriptError(
            lang::Format("{0} {1}: the shape is too thin for its distance from the body's origin", method, name));
}

// An impulse, or a force over a second, and what it adds to the body's
// speed, along its path and about its centre: Box2D's solver overflows its
// floats on speeds far beyond the limit.
void checkPush(const char* method, const lang::String& name, const b2Body& body, const b2Vec2& amount,
               const b2Vec2& point) {
    // The point of application is held to the same bounds as object positions.
    checkWithin(method, name, "x", point.x, GameLimits::MAX_COORDINATE);
    checkWithin(method, name, "y", point.y, GameLimits::MAX_COORDINATE);
    const double mass = body.GetMass();
    const b2Vec2 centre = body.GetLocalCenter();
    // GetInertia is taken about the body's origin, so the same parallel axis step gives the
    // inertia about the centre of mass.
    const double inertia = body.GetInertia() - mass * b2Dot(centre, centre);
    const b2Vec2 arm = point - body.GetWorldCenter();
    const double ax = amount.x;
    const double ay = amount.y;
    // The change in linear speed is |amount|/mass, for example an impulse of (3,4) on mass 5 adds
    // 1. The sums are done in doubles so large amounts do not overflow while squaring.
    const double linear = std::sqrt(ax * ax + ay * ay) / mass;
    // The change in spin is the arm crossed with the amount, over the central inertia. An impulse
    // of (0,10) with an arm of (2,0) on inertia 4 gives 20/4 = 5. A body with no central inertia
    // counts as 0 here.
    const double angular = inertia > 0 ? std::fabs(arm.x * ay - arm.y * ax) / inertia : 0;
    // The negated comparison also rejects NaN from non-finite amounts.
    if (!(std::max(linear, angular) <= GameLimits::MAX_SPEED)) {
        const lang::String where = lang::Format("{0} {1}", method, name).format();
        scriptError(lang::Format("{0}: ({1}, {2}) changes the speed by more than {3}", where, amount.x, amount.y,
                                 GameLimits::MAX_SPEED));
    }
}

// Reports whether any record in the list has the name at either end.
bool involves(const lang::Array<GameLua::jointData>& list, const lang::String& name) {
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].end1 == name || list[i].end2 == name)
            return true;
    }
    return false;
}

// Removes the records whose end1 or end2 is the name, and their tables.
void dropRecords(lang::Array<GameLua::jointData>& list, const lang::String& name, lua::LuaTable& joints) {
    // i advances only when nothing was removed, because a removal shifts the next record into
    // place i.
    for (int i = 0; i < list.size();) {
        if (list[i].end1 == name || list[i].end2 == name) {
            joints.remove(list[i].jointName);
            list.remove(i);
        } else {
            ++i;
        }
    }
}

} // namespace

// Callers treat a null result as "no such object" and return quietly.
GameLua::RenderObjectData* GameLua::findObject(const lang::String& name) const { return m_renderObjects.get(name); }

b2Body* GameLua::getBody(const lang::String& name) const {
    RenderObjectData* record = findObject(name);
    return record ? record->body : nullptr;
}

lua::LuaTable GameLua::prepareObject(const char* method, const lang::String& name, bool isKivo, float x, float y,
                                     float density, float friction, float restitution) {
    // The lock check comes before any other check, so a locked world is reported first.
    m_physics->checkUnlocked(method);
    // Counted only near a cap: a count at every object would make building a
    // level quadratic.
    const int cap = isKivo ? GameLimits::MAX_PROJECTILES : GameLimits::MAX_OBJECTS;
    // The full count runs only once the table's total reaches the cap. For example, with a cap of
    // 100, 60 projectiles and 40 level objects trigger the count, and a new level object then
    // finds 40 of its kind and passes.
    if (m_renderObjects.size() >= cap && objectsOfKind(m_renderObjects, isKivo, name) >= cap) {
        scriptError(isKivo ? lang::Format("{0} {1}: at most {2} projectiles are in play at once", method, name, cap)
                           : lang::Format("{0} {1}: a level holds at most {2} objects", method, name, cap));
    }
    checkWithin(method, name, "x", x, GameLimits::MAX_COORDINATE);
    checkWithin(method, name, "y", y, GameLimits::MAX_COORDINATE);
    checkRange(method, name, "density", density, 0, GameLimits::MAX_DENSITY);
    checkRange(method, name, "friction", friction, 0, GameLimits::MAX_FRICTION);
    checkRange(method, name, "restitution", restitution, 0, GameLimits::MAX_FRICTION);
    // Returns the Lua "world" table that addObject files the new entry in.
    return m_objectsTable.getTable("world");
}

void GameLua::createBoxLua(lang::String name, lang::String sprite, float x, float y, float width, float height,
                           float density, float friction, float restitution, bool collides, bool isKivo, float zOrder) {
    // All checks run before newRecord, so a failing call changes nothing.
    lua::LuaTable world = prepareObject("createBox", name, isKivo, x, y, density, friction, restitution);
    checkRange("createBox", name, "width", width, 0, GameLimits::MAX_SIZE);
    checkRange("createBox", name, "height", height, 0, GameLimits::MAX_SIZE);
    // Box2D asserts on less area; twice its epsilon allows for its own rounding.
    if (density > 0 && !(width * height > 2 * b2_epsilon))
        noArea("createBox", name);
    // checkMass sees a box of the same size as the one createBox builds.
    checkMass("createBox", name, boxShape(width, height), density);

    // newRecord comes first so the record pointer can go into the fixture's user data.
    RenderObjectData* record = newRecord(name);
    record->body = createBox(record, name, x, y, width, height, density, friction, restitution);
    record->collides = collides;
    record->isKivo = isKivo;
    // addObject files the record, fills the common fields and marks the name changed; only the
    // box's own sizes are added here.
    lua::LuaTable entry = addObject(record, name, sprite, "box", x, y, zOrder, world);
    entry.setNumber("width", width);
    entry.setNumber("height", height);
}

void GameLua::createPolygonLua(lang::String name, lang::String sprite, float x, float y, float width, float height,
                               float density, float friction, float restitution, bool collides, bool isKivo,
                               float zOrder) {
    lua::LuaTable world = prepareObject("createPolygon", name, isKivo, x, y, density, friction, restitution);
    // The vertices are those added with addVertex since the last clearVertices.
    if (m_vertices.size() < 3 || m_vertices.size() > b2_maxPolygonVertices)
        scriptError(
            lang::Format("createPolygon {0}: {1,#} vertices, where 3 to 8 make a polygon", name, m_vertices.size()));
    for (int i = 0; i < m_vertices.size(); ++i) {
        // Vertices are offsets from the body's position, so they are held to the size limit rather
        // than the coordinate limit.
        checkWithin("createPolygon", name, "vertex x", m_vertices[i].x, GameLimits::MAX_SIZE);
        checkWithin("createPolygon", name, "vertex y", m_vertices[i].y, GameLimits::MAX_SIZE);
    }
    if (!polygonHasArea(m_vertices))
        noArea("createPolygon", name);
    checkMass("createPolygon", name, polygonShape(m_vertices), density);

    RenderObjectData* record = newRecord(name);
    // createPolygon builds the shape from m_vertices and ignores width and height, which are only
    // stored in the Lua entry.
    record->body = createPolygon(record, name, x, y, width, height, density, friction, restitution);
    record->collides = collides;
    record->isKivo = isKivo;
    if (isKivo)
        record->body->SetAngularDamping(PROJECTILE_ANGULAR_DAMPING);
    lua::LuaTable entry = addObject(record, name, sprite, "polygon", x, y, zOrder, world);
    entry.setNumber("width", width);
    entry.setNumber("height", height);
    // An empty sprite name also leaves the sprite null, so it is reported too.
    if (!record->sprite)
        lang::Debug::printf("Sprite not found: %s\n", sprite.c_str());
}

void GameLua::createCircleLua(lang::String name, lang::String sprite, float x, float y, float radius, float density,
                              float friction, float restitution, bool isKivo, float zOrder) {
    lua::LuaTable world = prepareObject("createCircle", name, isKivo, x, y, density, friction, restitution);
    checkRange("createCircle", name, "radius", radius, 0, GameLimits::MAX_SIZE);
    checkMass("createCircle", name, circleShape(radius), density);

    RenderObjectData* record = newRecord(name);
    record->body = createCircle(record, name, x, y, radius, density, friction, restitution);
    record->radius = radius;
    // Circles take no collides argument and always collide.
    record->collides = true;
    record->isKivo = isKivo;
    record->rolls = true;
    // Only a z-order that converts to 999 marks the circle as passing immovable material.
    record->passesImmovable = lang::Math::saturatedInt(zOrder) == PASSES_IMMOVABLE_Z_ORDER;
    if (isKivo)
        record->body->SetAngularDamping(PROJECTILE_ANGULAR_DAMPING);
    lua::LuaTable entry = addObject(record, name, sprite, "circle", x, y, zOrder, world);
    entry.setNumber("radius", radius);
}

b2Body* GameLua::createBox(RenderObjectData* record, lang::String, float x, float y, float width, float height,
                           float density, float friction, float restitution) {
    return makeBody(m_physics->world, record, boxShape(width, height), x, y, density, friction, restitution);
}

b2Body* GameLua::createPolygon(RenderObjectData* record, lang::String, float x, float y, float, float, float density,
                               float friction, float restitution) {
    // The shape is taken from m_vertices, so the vertices must not change between the checks in
    // createPolygonLua and this call.
    return makeBody(m_physics->world, record, polygonShape(m_vertices), x, y, density, friction, restitution);
}

b2Body* GameLua::createCircle(RenderObjectData* record, lang::String, float x, float y, float radius, float density,
                              float friction, float restitution) {
    return makeBody(m_physics->world, record, circleShape(radius), x, y, density, friction, restitution);
}

GameLua::RenderObjectData* GameLua::newRecord(const lang::String& name) {
    // The name's earlier object goes first: its body would collide on unseen.
    dropObject(name, false);
    // The record stays unfiled until addObject puts it in m_renderObjects; dropObject deletes it
    // later.
    return new RenderObjectData;
}

// Flags the name in the Lua m_changedObjects table.
void GameLua::noteChanged(const lang::String& name) { m_changedObjects.setBoolean(name, true); }

lua::LuaTable GameLua::addObject(RenderObjectData* record, const lang::String& name, const lang::String& sprite,
                                 const char* type, float x, float y, float zOrder, lua::LuaTable& world) {
    // This replaces any record under the name; newRecord has already dropped and deleted the
    // earlier one.
    m_renderObjects[name] = record;

    b2Body* body = record->body;
    // makeBody gives the body exactly one fixture, so the first fixture holds the object's
    // density, friction and restitution.
    const b2Fixture* fixture = body->GetFixtureList();
    lua::LuaTable entry(m_state);
    entry.setString("name", name);
    entry.setString("sprite", sprite);
    entry.setString("type", type);
    entry.setNumber("x", x);
    entry.setNumber("y", y);
    entry.setNumber("angle", 0);
    entry.setNumber("density", fixture->GetDensity());
    entry.setNumber("friction", fixture->GetFriction());
    entry.setNumber("restitution", fixture->GetRestitution());
    // The reported mass includes the unit mass given to a dynamic body that had none.
    entry.setNumber("mass", body->GetMass());
    entry.setNumber("xVel", 0);
    entry.setNumber("yVel", 0);
    entry.setNumber("z_order", zOrder);
    world.setTable(name, entry);

    record->name = name;
    // scriptName is built from the record's own copy of the name.
    record->scriptName.emplace(m_state, record->name.c_str());
    record->worldEntry = entry;
    record->spriteName = sprite;
    record->sprite = sprite.length() > 0 ? findSprite(sprite) : nullptr;
    record->physicsState[0] = record->physicsState[1] = PhysicsState{x, y, 0};
    record->renderX = x;
    record->renderY = y;
    record->zOrder = zOrder;
    noteChanged(name);
    return entry;
}

void GameLua::clearVertices() { m_vertices.clear(); }

void GameLua::addVertex(float x, float y) { m_vertices.add(math::float2(x, y)); }

void GameLua::applyImpulse(lang::String name, float ix, float iy, float px, float py) {
    RenderObjectData* record = findObject(name);
    // Missing objects and non-dynamic bodies are ignored without an error.
    if (!record || record->body->GetType() != b2_dynamicBody)
        return;
    // The check runs before wake, so a refused push leaves the body's sleep state as it was.
    checkPush("applyImpulse", name, *record->body, b2Vec2(ix, iy), b2Vec2(px, py));
    wake(*record);
    // The final true makes Box2D wake the body as well.
    record->body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void GameLua::applyForce(lang::String name, float fx, float fy, float px, float py) {
    RenderObjectData* record = findObject(name);
    if (!record || record->body->GetType() != b2_dynamicBody)
        return;
    checkPush("applyForce", name, *record->body, b2Vec2(fx, fy), b2Vec2(px, py));
    wake(*record);
    record->body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void GameLua::setPosition(lang::String name, float x, float y) {
    RenderObjectData* record = findObject(name);
    if (!record)
        return;
    // A missing object returns quietly, but a locked world is an error.
    m_physics->checkUnlocked("setPosition");
    checkWithin("setPosition", name, "x", x, GameLimits::MAX_COORDINATE);
    checkWithin("setPosition", name, "y", y, GameLimits::MAX_COORDINATE);
    lua::LuaTable entry = m_objectsTable.getTable("world").getTable(name);
    // The sweep angle, not the transform's: joints measure their angles with it.
    record->body->SetTransform(b2Vec2(x, y), record->body->GetAngle());
    entry.setNumber("x", x);
    entry.setNumber("y", y);
    noteChanged(name);
    record->renderX = x;
    record->renderY = y;
    // Both slots take the new place, so neither keeps the old position.
    for (PhysicsState& state : record->physicsState) {
        state.x = x;
        state.y = y;
    }
}

void GameLua::setRotation(lang::String name, float angle) {
    RenderObjectData* record = findObject(name);
    if (!record)
        return;
    m_physics->checkUnlocked("setRotation");
    // Checked first, since fmod of an infinity gives NaN.
    checkFinite("setRotation", {angle});
    lua::LuaTable entry = m_objectsTable.getTable("world").getTable(name);
    const float turn = 2 * lang::Math::PI;
    // Brings the angle into [0, 2π): -π/2 gives -π/2 from fmod, and adding the turn makes it 3π/2.
    float a = std::fmod(angle, turn);
    if (a < 0)
        a += turn;
    record->body->SetTransform(record->body->GetPosition(), a);
    entry.setNumber("angle", a);
    noteChanged(name);
    record->renderAngle = a;
    for (PhysicsState& state : record->physicsState)
        state.angle = a;
}

void GameLua::setVelocity(lang::String name, float vx, float vy) {
    RenderObjectData* record = findObject(name);
    if (!record)
        return;
    checkWithin("setVelocity", name, "velocity", vx, GameLimits::MAX_SPEED);
    checkWithin("setVelocity", name, "velocity", vy, GameLimits::MAX_SPEED);
    setQuietVelocity(*record, b2Vec2(vx, vy));
}

void GameLua::setAngularVelocity(lang::String name, float w) {
    RenderObjectData* record = findObject(name);
    if (!record)
        return;
    checkWithin("setAngularVelocity", name, "angular velocity", w, GameLimits::MAX_SPEED);
    setQuietAngularVelocity(*record, w);
}

void GameLua::setSleeping(lang::String name, bool sleeping) {
    RenderObjectData* record = findObject(name);
    if (!record)
        return;
    if (sleeping) {
        // Falling asleep stops the body, velocities held for it included.
        record->body->SetAwake(false);
        record->hasHeldVelocity = false;
        record->hasHeldAngularVelocity = false;
        // sleepTime is reset along with the held velocities.
        record->sleepTime = 0;
    } else {
        wake(*record);
    }
}

void GameLua::setSprite(lang::String name, lang::String sprite) {
    if (RenderObjectData* record = findObject(name))
        record->sprite = findSprite(sprite);
}

void GameLua::setTexture(lang::String name, lang::String sheet) {
    if (RenderObjectData* record = findObject(name))
        record->maskImage = findSheetImage(sheet);
}

void GameLua::setMaterial(lang::String name, lang::String material) {
    // Matching is exact; a name not in the table leaves the material unchanged.
    static const std::pair<const char*, int> MATERIALS[] = {{"wood", 1}, {"rock", 2}, {"light", 3}, {"snow", 7}};
    RenderObjectData* record = findObject(name);
    if (!record)
        return;
    for (const auto& m : MATERIALS) {
        if (material == m.first)
            record->material = m.second;
    }
}

void GameLua::setObjectParameter(lang::String name, float parameter, float value) {
    RenderObjectData* record = findObject(name);
    if (!record)
        return;
    // Parameter 1 sets drawnWithKivos when the value converts to 1. Parameter 2 makes the body
    // dynamic for any nonzero value and static for 0. Other parameters are ignored.
    switch (lang::Math::saturatedInt(parameter)) {
    case 1:
        record->drawnWithKivos = lang::Math::saturatedInt(value) == 1;
        break;
    case 2: {
        const b2BodyType type = value != 0 ? b2_dynamicBody : b2_staticBody;
        b2Body* body = record->body;
        // With no change of type, the lock check and the contact bookkeeping are skipped.
        if (body->GetType() == type)
            break;
        m_physics->checkUnlocked("setObjectParameter");
        // Contacts are remembered before SetType, because Box2D destroys a body's contacts when
        // its type changes.
        m_physics->rememberContactsOf(body);
        body->SetType(type);
        // A body turned dynamic gets its mass recomputed; if it has none, it gets the unit mass.
        giveMassIfNone(body);
        // A static body stops, velocities held for it included.
        if (type == b2_staticBody)
            record->hasHeldVelocity = record->hasHeldAngularVelocity = false;
        break;
    }
    default:
        break;
    }
}

float GameLua::getAngle(lang::String name) {
    RenderObjectData* record = findObject(name);
    // This is the render angle, not the body's; a missing object reads 0.
    return record ? record->renderAngle : 0;
}

int GameLua::getWorldPoint(lua::LuaState* state) { return pushBodyPoint(state, false); }

int GameLua::getLocalPoint(lua::LuaState* state) { return pushBodyPoint(state, true); }

// The Lua arguments are the name at 1 and the point at 2 and 3. It pushes x and y and returns 2. A
// missing body yields (0,0). With local set, a world point is converted into the body's frame.
int GameLua::pushBodyPoint(lua::LuaState* state, bool local) {
    const lang::String name(state->toString(1));
    const b2Vec2 point(state->toNumber(2), state->toNumber(3));
    b2Vec2 result(0, 0);
    if (b2Body* body = getBody(name))
        result = local ? body->GetLocalPoint(point) : body->GetWorldPoint(point);
    state->pushNumber(result.x);
    state->pushNumber(result.y);
    return 2;
}

void GameLua::removeObject(lang::String name) { dropObject(name, true); }

void GameLua::dropObject(const lang::String& name, bool removal) {
    RenderObjectData* record = findObject(name);
    // A name with no object still clears its joint records, without the lock check.
    if (record)
        m_physics->checkUnlocked("removeObject");
    // Whatever can fail is read before anything changes: a failure half way
    // would leave joint records whose joints went with the body.
    const bool links = removal && involves(m_destroyLinks, name);
    lua::LuaTable joints;
    if (links || involves(m_joints, name))
        joints = m_objectsTable.getTable("joints");
    struct Timer {
        RenderObjectData* object;
        float seconds;
    };
    lang::Array<Timer> timers;
    // For each destroy link from this object to another that exists, it notes the other object and
    // the link's destroyTimer before the joint tables are removed.
    for (int i = 0; links && i < m_destroyLinks.size(); ++i) {
        const jointData& link = m_destroyLinks[i];
        // A link ending at the removed object itself yields no other object, so the other object
        // is never the deleted record.
        RenderObjectData* other = link.end2 == name ? nullptr : findObject(link.end2);
        if (link.end1 == name && other)
            timers.add(Timer{other, joints.getTable(link.jointName).getNumber("destroyTimer")});
    }

    if (record) {
        // Contacts are forgotten and joined bodies woken while the body and its joints still
        // exist; DestroyBody then removes them.
        m_physics->forgetContactsOf(record->body->GetFixtureList());
        m_physics->rest.wakeJoined(record->body, restStateOf, [](b2Body* body) { wake(*recordOf(body)); });
        m_physics->world.DestroyBody(record->body);
        m_renderObjects.remove(name);
        delete record;
    }
    // The timers are set only after the body is gone, on objects that remain.
    for (int i = 0; i < timers.size(); ++i) {
        timers[i].object->hasDestroyTimer = true;
        timers[i].object->destroyTimer = timers[i].seconds;
    }
    if (links)
        dropRecords(m_destroyLinks, name, joints);
    // Joint records naming the object are dropped on both removal and replacement.
    dropRecords(m_joints, name, joints);
}

game::Sprite* GameLua::findSprite(const lang::String& name) {
    // Without resources every sprite lookup gives null.
    return m_resources ? m_resources->getSprite(name) : nullptr;
}

gr::Image* GameLua::findSheetImage(const lang::String& sheet) {
    game::SpriteSheet* found = m_resources ? m_resources->getSpriteSheet(sheet) : nullptr;
    return found ? found->getImage() : nullptr;
}

// A record without a body does not count as massless.
bool GameLua::massless(const RenderObjectData& record) const { return record.body && record.body->GetMass() == 0; }

} // namespace gamecore
