/*
 * Creates, changes and removes physics joints at a script's request, and mirrors each one as an
 * entry under its name in the objects table's "joints". Every number read from a joint table goes
 * through the shared range table, at creation and when parameters are changed later. Distance,
 * weld, hinge and slider joints get a Box2D joint and are kept in m_joints. Destroy links keep
 * only their entry and a record in m_destroyLinks. A name is unique across both lists, because
 * creation drops any record of the same name.
 */
#include "GamePhysics.h"

#include "GameLimits.h"

#include <lang/Math.h>
#include <lua/LuaState.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace gamecore {

namespace {

// Fallbacks for keys a joint table leaves out.
constexpr float DEFAULT_FREQUENCY = 4.0f;
constexpr float DEFAULT_DAMPING_RATIO = 0.5f;
constexpr float DEFAULT_MAX_TORQUE = 10000.0f;
constexpr float DEFAULT_PRISMATIC_UPPER_LIMIT = 5.0f;
constexpr float DEFAULT_DESTROY_TIMER = 1.0f;

// The table gives the type as a number, which createJointLua compares against these values.
enum JointType {
    JOINTTYPE_DISTANCE = 1,
    JOINTTYPE_WELD = 2,
    JOINTTYPE_REVOLUTE = 3,
    JOINTTYPE_PRISMATIC = 4,
    JOINTTYPE_DESTROY_LINK = 5,
};

// The range of every number a joint's table gives, whichever method reads it.
struct ParameterRange {
    const char* key;
    float low;
    float high;
};

// Keys not listed here, such as destroyTimer, pass unchecked.
const ParameterRange PARAMETER_RANGES[] = {
    {"x1", -GameLimits::MAX_COORDINATE, GameLimits::MAX_COORDINATE},
    {"y1", -GameLimits::MAX_COORDINATE, GameLimits::MAX_COORDINATE},
    {"x2", -GameLimits::MAX_COORDINATE, GameLimits::MAX_COORDINATE},
    {"y2", -GameLimits::MAX_COORDINATE, GameLimits::MAX_COORDINATE},
    {"worldAxisX", -GameLimits::MAX_COORDINATE, GameLimits::MAX_COORDINATE},
    {"worldAxisY", -GameLimits::MAX_COORDINATE, GameLimits::MAX_COORDINATE},
    {"lowerLimit", -GameLimits::MAX_COORDINATE, GameLimits::MAX_COORDINATE},
    {"upperLimit", -GameLimits::MAX_COORDINATE, GameLimits::MAX_COORDINATE},
    {"frequency", 0, GameLimits::MAX_FREQUENCY},
    {"dampingRatio", 0, GameLimits::MAX_DAMPING_RATIO},
    {"motorSpeed", -GameLimits::MAX_SPEED, GameLimits::MAX_SPEED},
    {"maxTorque", 0, GameLimits::MAX_MOTOR_TORQUE},
};

// Scans the whole table and checks the value against every matching entry; an unknown key is
// returned as it was given.
float checkParameter(const char* method, const lang::String& name, const char* key, float value) {
    for (const ParameterRange& range : PARAMETER_RANGES) {
        if (std::strcmp(range.key, key) == 0)
            checkRange(method, name, key, value, range.low, range.high);
    }
    return value;
}

// The number under the key, or the fallback, within its range.
float parameterOr(lua::LuaState* state, const lua::LuaTable& def, const lang::String& name, const char* key,
                  float fallback) {
    // The fallback goes through the same check as a given value.
    return checkParameter("createJoint", name, key, numberOr(state, def, key, fallback));
}

// The motor and limit keys that hinges and sliders share.
struct MotorSettings {
    bool motor;
    float motorSpeed;
    // For a slider this holds the maximum motor force.
    float maxTorque;
    bool limit;
    float lowerLimit;
    float upperLimit;
};

void checkLimits(const char* method, const lang::String& name, float lower, float upper) {
    // Equal limits pass, so lower 1 and upper 1 are accepted.
    if (lower > upper)
        scriptError(
            lang::Format("{0} {1}: the lower limit {2} is above the upper limit {3}", method, name, lower, upper));
}

// Hinges default to a free joint, sliders to a motor between limits.
MotorSettings readMotor(lua::LuaState* state, const lua::LuaTable& def, const lang::String& name, bool slider) {
    // A hinge defaults to lower 0 and upper pi, and a slider to lower 0 and upper 5. The check
    // runs after the defaults are filled in, so a hinge given only a lower limit of 4 is rejected
    // because 4 is above pi.
    MotorSettings s;
    s.motor = booleanOr(def, "motor", slider);
    s.motorSpeed = parameterOr(state, def, name, "motorSpeed", 0);
    s.maxTorque = parameterOr(state, def, name, "maxTorque", DEFAULT_MAX_TORQUE);
    s.limit = booleanOr(def, "limit", slider);
    s.lowerLimit = parameterOr(state, def, name, "lowerLimit", 0);
    s.upperLimit = parameterOr(state, def, name, "upperLimit", slider ? DEFAULT_PRISMATIC_UPPER_LIMIT : lang::Math::PI);
    checkLimits("createJoint", name, s.lowerLimit, s.upperLimit);
    return s;
}

void writeMotor(lua::LuaTable& entry, const MotorSettings& s) {
    entry.setBoolean("motor", s.motor);
    entry.setNumber("motorSpeed", s.motorSpeed);
    entry.setNumber("maxTorque", s.maxTorque);
    entry.setBoolean("limit", s.limit);
    entry.setNumber("lowerLimit", s.lowerLimit);
    entry.setNumber("upperLimit", s.upperLimit);
}

// A hinge's motor gives torque and its limits are angles; a slider's gives
// force and its limits are translations.
void setMaxMotor(b2RevoluteJoint* joint, float value) { joint->SetMaxMotorTorque(value); }
// Overloads chosen by type in the templates below, so one template body serves both joint kinds.
void setMaxMotor(b2PrismaticJoint* joint, float value) { joint->SetMaxMotorForce(value); }
void setMaxMotor(b2RevoluteJointDef& jd, float value) { jd.maxMotorTorque = value; }
void setMaxMotor(b2PrismaticJointDef& jd, float value) { jd.maxMotorForce = value; }

void setLimits(b2RevoluteJointDef& jd, float lower, float upper) {
    jd.lowerAngle = lower;
    jd.upperAngle = upper;
}

void setLimits(b2PrismaticJointDef& jd, float lower, float upper) {
    jd.lowerTranslation = lower;
    jd.upperTranslation = upper;
}

// "createJoint" on a hinge or a slider: the settings into the joint's
// definition and its table entry.
template <class D>
void applyMotorSettings(D& jd, lua::LuaTable& entry, const MotorSettings& s) {
    // Fills the Box2D definition before the joint exists and copies the same values into the
    // script entry.
    jd.enableMotor = s.motor;
    jd.motorSpeed = s.motorSpeed;
    setMaxMotor(jd, s.maxTorque);
    jd.enableLimit = s.limit;
    setLimits(jd, s.lowerLimit, s.upperLimit);
    writeMotor(entry, s);
}

// A number "setJointParameters" was given under the key, if any.
bool numberParameter(lua::LuaState* state, const lua::LuaTable& params, const lang::String& name, const char* key,
                     float& value) {
    // Leaves value untouched when the key is absent, which lets setJointParameters pass the
    // record's own fields directly.
    if (!hasNumber(state, params, key))
        return false;
    value = checkParameter("setJointParameters", name, key, params.getNumber(key));
    return true;
}

// "setJointParameters" on a hinge or a slider: each key present with its type
// is applied and written back.
template <class J>
void applyMotorParameters(lua::LuaState* state, const lua::LuaTable& params, lua::LuaTable& entry, J* joint,
                          const lang::String& name) {
    // Keys present with the wrong type are skipped rather than rejected.
    float value;
    if (params.isBoolean("motor")) {
        const bool on = params.getBoolean("motor");
        joint->EnableMotor(on);
        entry.setBoolean("motor", on);
    }
    if (numberParameter(state, params, name, "motorSpeed", value)) {
        joint->SetMotorSpeed(value);
        entry.setNumber("motorSpeed", value);
    }
    if (numberParameter(state, params, name, "maxTorque", value)) {
        setMaxMotor(joint, value);
        entry.setNumber("maxTorque", value);
    }
    if (params.isBoolean("limit")) {
        const bool on = params.getBoolean("limit");
        joint->EnableLimit(on);
        entry.setBoolean("limit", on);
    }
    // The lower limit is checked against the joint's current upper limit and applied before the
    // new upper one. With limits 0 to 1 and both lower 2 and upper 3 given, checkLimits sees lower
    // 2 against upper 1.
    if (numberParameter(state, params, name, "lowerLimit", value)) {
        checkLimits("setJointParameters", name, value, joint->GetUpperLimit());
        joint->SetLimits(value, joint->GetUpperLimit());
        entry.setNumber("lowerLimit", value);
    }
    if (numberParameter(state, params, name, "upperLimit", value)) {
        checkLimits("setJointParameters", name, joint->GetLowerLimit(), value);
        joint->SetLimits(joint->GetLowerLimit(), value);
        entry.setNumber("upperLimit", value);
    }
}

// A spring keeps its length free; without one the joint is a rigid rod.
// Box2D 2.4's defaults would make it a slack rope instead.
void setSpringLengths(b2DistanceJoint* joint, float frequency) {
    // A frequency of 0 or below fixes both lengths at the joint's current length at the moment of
    // the call.
    if (frequency > 0) {
        joint->SetMinLength(0);
        joint->SetMaxLength(FLT_MAX);
    } else {
        joint->SetMinLength(joint->GetLength());
        joint->SetMaxLength(joint->GetLength());
    }
}

// Only distance joints with a positive frequency are tuned before each step.
bool isSpring(const GameLua::jointData& record) {
    return record.joint && record.joint->GetType() == e_distanceJoint && record.frequency > 0;
}

// A joint between two objects as "createJoint" asks for it. game is the game
// object's interpreter state, call the state of the call itself.
struct JointRequest {
    // def, name and entry are references, so a request must not outlive the values createJointLua
    // builds them from.
    lua::LuaState* game;
    lua::LuaState* call;
    const lua::LuaTable& def;
    const lang::String& name;
    int coordType;
    b2Body* a;
    b2Body* b;
    bool collide;
    float x1, y1, x2, y2;
    lua::LuaTable& entry;
};

void writeAnchors(lua::LuaTable& entry, float ax, float ay, float bx, float by) {
    entry.setNumber("x1", ax);
    entry.setNumber("x2", bx);
    entry.setNumber("y1", ay);
    entry.setNumber("y2", by);
}

// coordType 0 anchors at the body centres, 1 at world points passed as call arguments 6 to 9, and
// 2 at local points from the table. For any other coordType the default anchors stay and the
// length is 1. Types 0 and 1 write the world anchors to the entry, the rest write the table
// values. collideConnected is written as the number 1 or 0 here, but as a boolean for the other
// types.
b2Joint* createDistanceJoint(const JointRequest& r, b2World& world, GameLua::jointData& record) {
    record.frequency = parameterOr(r.game, r.def, r.name, "frequency", DEFAULT_FREQUENCY);
    record.dampingRatio = parameterOr(r.game, r.def, r.name, "dampingRatio", DEFAULT_DAMPING_RATIO);
    b2DistanceJointDef jd;
    jd.bodyA = r.a;
    jd.bodyB = r.b;
    jd.collideConnected = r.collide;
    b2Vec2 worldA = r.a->GetPosition();
    b2Vec2 worldB = r.b->GetPosition();
    if (r.coordType == 1) {
        // These come from the call's own stack, not from the joint table.
        worldA.Set(checkParameter("createJoint", r.name, "x1", r.call->toNumber(6)),
                   checkParameter("createJoint", r.name, "y1", r.call->toNumber(7)));
        worldB.Set(checkParameter("createJoint", r.name, "x2", r.call->toNumber(8)),
                   checkParameter("createJoint", r.name, "y2", r.call->toNumber(9)));
        // As the game always did: the body's rotation is not applied.
        jd.localAnchorA = worldA - r.a->GetPosition();
        // A body at (2, 0) turned a quarter turn, with anchor (3, 0), gets local anchor (1, 0).
        // Box2D's true local point would be (0, -1).
        jd.localAnchorB = worldB - r.b->GetPosition();
    } else if (r.coordType == 2) {
        jd.localAnchorA.Set(r.x1, r.y1);
        jd.localAnchorB.Set(r.x2, r.y2);
        worldA = r.a->GetWorldPoint(jd.localAnchorA);
        worldB = r.b->GetWorldPoint(jd.localAnchorB);
    }
    // The rest length is the distance between the two world anchors when the joint is made.
    jd.length = r.coordType >= 0 && r.coordType <= 2 ? (worldB - worldA).Length() : 1.0f;
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(world.CreateJoint(&jd));
    // The lengths are set on the created joint, since they depend on its length.
    setSpringLengths(joint, record.frequency);
    if (r.coordType == 0 || r.coordType == 1)
        writeAnchors(r.entry, worldA.x, worldA.y, worldB.x, worldB.y);
    else
        writeAnchors(r.entry, r.x1, r.y1, r.x2, r.y2);
    r.entry.setNumber("frequency", record.frequency);
    r.entry.setNumber("dampingRatio", record.dampingRatio);
    r.entry.setNumber("collideConnected", r.collide ? 1.0f : 0.0f);
    return joint;
}

// The joint of the definition, its anchors in the table as they were given.
b2Joint* createWithGivenAnchors(const JointRequest& r, b2World& world, b2JointDef& jd) {
    // The entry gets x1 to y2 as the table gave them, not the anchor the definition was
    // initialised with.
    jd.collideConnected = r.collide;
    b2Joint* joint = world.CreateJoint(&jd);
    writeAnchors(r.entry, r.x1, r.y1, r.x2, r.y2);
    return joint;
}

b2Joint* createWeldJoint(const JointRequest& r, b2World& world) {
    b2WeldJointDef jd;
    // x1, y1 is local to the first body and x2, y2 to the second; the weld point is the middle of
    // the two in world space, so (0, 0) and (2, 0) give (1, 0).
    const b2Vec2 anchor = 0.5f * (r.a->GetWorldPoint(b2Vec2(r.x1, r.y1)) + r.b->GetWorldPoint(b2Vec2(r.x2, r.y2)));
    jd.Initialize(r.a, r.b, anchor);
    b2Joint* joint = createWithGivenAnchors(r, world, jd);
    r.entry.setBoolean("collideConnected", r.collide);
    return joint;
}

b2Joint* createRevoluteJoint(const JointRequest& r, b2World& world) {
    const MotorSettings s = readMotor(r.game, r.def, r.name, false);
    const bool backAndForth = booleanOr(r.def, "backAndForth", false);
    b2RevoluteJointDef jd;
    // The pivot comes only from the first body's point; x2, y2 are only written to the entry.
    jd.Initialize(r.a, r.b, r.a->GetWorldPoint(b2Vec2(r.x1, r.y1)));
    applyMotorSettings(jd, r.entry, s);
    r.entry.setBoolean("backAndForth", backAndForth);
    b2Joint* joint = createWithGivenAnchors(r, world, jd);
    r.entry.setBoolean("collideConnected", r.collide);
    return joint;
}

b2Joint* createPrismaticJoint(const JointRequest& r, b2World& world) {
    const MotorSettings s = readMotor(r.game, r.def, r.name, true);
    // Both axis components are range-checked like any other parameter.
    const b2Vec2 axis(parameterOr(r.game, r.def, r.name, "worldAxisX", 0),
                      parameterOr(r.game, r.def, r.name, "worldAxisY", 0));
    // Stored only in the entry; sliders default to true and hinges to false.
    const bool backAndForth = booleanOr(r.def, "backAndForth", true);
    b2PrismaticJointDef jd;
    jd.Initialize(r.a, r.b, r.a->GetWorldPoint(b2Vec2(r.x1, r.y1)), axis);
    applyMotorSettings(jd, r.entry, s);
    b2Joint* joint = createWithGivenAnchors(r, world, jd);
    r.entry.setNumber("worldAxisX", axis.x);
    r.entry.setNumber("worldAxisY", axis.y);
    r.entry.setBoolean("collideConnected", r.collide);
    r.entry.setBoolean("backAndForth", backAndForth);
    return joint;
}

} // namespace

// A missing body is reported with the joint's name, so the message names the joint and the missing
// object.
b2Body* GameLua::jointBody(const lang::String& joint, const lang::String& object) const {
    b2Body* body = getBody(object);
    if (!body)
        scriptError(lang::Format("createJoint {0}: there is no object {1}", joint, object));
    return body;
}

// Takes the joint table as argument 1. coordType is rounded to the nearest integer, so 1.6 gives
// 2, and it is 0 when absent.
int GameLua::createJointLua(lua::LuaState* state) {
    const lua::LuaTable def = state->toTable(1);
    const float type = def.getNumber("type");
    const lang::String name = def.getString("name");
    const lang::String end1 = def.getString("end1");
    const lang::String end2 = def.getString("end2");
    const int coordType =
        hasNumber(m_state, def, "coordType")
            ? lang::Math::saturatedInt(std::floor(static_cast<double>(def.getNumber("coordType")) + 0.5))
            : 0;
    // A joint of a used name replaces the old one, as objects do.
    const jointData* old = findJoint(name);
    // Both lists count toward the limit, but reusing an existing name adds no joint, so it is not
    // counted.
    if (!old && m_joints.size() + m_destroyLinks.size() >= GameLimits::MAX_JOINTS)
        scriptError(lang::Format("createJoint {0}: a level holds at most {1} joints", name, GameLimits::MAX_JOINTS));
    // Replacing a physical joint destroys it, which needs an unlocked world.
    if (old && old->joint)
        m_physics->checkUnlocked("createJoint");

    lua::LuaTable entry(m_state);
    entry.setString("name", name);
    entry.setString("end1", end1);
    entry.setString("end2", end2);
    entry.setNumber("type", type);
    entry.setNumber("coordType", static_cast<float>(coordType));
    jointData record;
    record.jointName = name;
    record.end1 = end1;
    record.end2 = end2;
    record.coordType = coordType;

    // Read for every type, destroy links included, and checked only for the physical types.
    const float x1 = def.getNumber("x1");
    const float x2 = def.getNumber("x2");
    const float y1 = def.getNumber("y1");
    const float y2 = def.getNumber("y2");
    lua::LuaTable joints = m_objectsTable.getTable("joints");

    // Any type outside 1 to 5 still stores a record without a Box2D joint and writes its entry.
    if (type >= JOINTTYPE_DISTANCE && type <= JOINTTYPE_PRISMATIC) {
        m_physics->checkUnlocked("createJoint");
        checkParameter("createJoint", name, "x1", x1);
        checkParameter("createJoint", name, "y1", y1);
        checkParameter("createJoint", name, "x2", x2);
        checkParameter("createJoint", name, "y2", y2);
        b2Body* a = jointBody(name, end1);
        b2Body* b = jointBody(name, end2);
        // Rejected before any Box2D definition is built.
        if (a == b)
            scriptError(lang::Format("createJoint {0}: {1} cannot be joined to itself", name, end1));
        const JointRequest request = {
            m_state, state, def, name, coordType, a, b, booleanOr(def, "collideConnected", false),
            x1,      y1,    x2,  y2,   entry};
        b2World& world = m_physics->world;
        if (type == JOINTTYPE_DISTANCE)
            record.joint = createDistanceJoint(request, world, record);
        else if (type == JOINTTYPE_WELD)
            record.joint = createWeldJoint(request, world);
        else if (type == JOINTTYPE_REVOLUTE)
            record.joint = createRevoluteJoint(request, world);
        else
            record.joint = createPrismaticJoint(request, world);
    } else if (type == JOINTTYPE_DESTROY_LINK) {
        writeAnchors(entry, x1, y1, x2, y2);
        entry.setNumber("destroyTimer", numberOr(m_state, def, "destroyTimer", DEFAULT_DESTROY_TIMER));
    }

    // The old record of the same name is dropped only after the new joint has been built; its
    // Box2D joint is destroyed with it.
    dropJoint(name);
    (type == JOINTTYPE_DESTROY_LINK ? m_destroyLinks : m_joints).add(record);
    // Replaces any earlier entry of the same name in the script's joints table.
    joints.setTable(name, entry);
    return 0;
}

// Only m_joints is searched, so destroy links, unknown names and records without a Box2D joint are
// ignored. Weld joints take no parameters.
int GameLua::setJointParameters(lua::LuaState* state) {
    const lua::LuaTable params = state->toTable(1);
    const lang::String name = params.getString("name");
    jointData* record = nullptr;
    for (int i = 0; i < m_joints.size() && !record; ++i) {
        if (m_joints[i].jointName == name)
            record = &m_joints[i];
    }
    if (!record || !record->joint)
        return 0;
    lua::LuaTable entry = m_objectsTable.getTable("joints").getTable(name);
    switch (record->joint->GetType()) {
    case e_revoluteJoint:
        applyMotorParameters(m_state, params, entry, static_cast<b2RevoluteJoint*>(record->joint), name);
        break;
    case e_prismaticJoint:
        applyMotorParameters(m_state, params, entry, static_cast<b2PrismaticJoint*>(record->joint), name);
        break;
    case e_distanceJoint:
        // The new frequency goes straight into the record, and the lengths are reset from it.
        // Setting frequency 0 makes a rigid rod at the length the joint has at that moment.
        if (numberParameter(m_state, params, name, "frequency", record->frequency)) {
            setSpringLengths(static_cast<b2DistanceJoint*>(record->joint), record->frequency);
            entry.setNumber("frequency", record->frequency);
        }
        if (numberParameter(m_state, params, name, "dampingRatio", record->dampingRatio))
            entry.setNumber("dampingRatio", record->dampingRatio);
        break;
    default:
        break;
    }
    return 0;
}

// Reverses a motor that has reached the limit it is moving toward; a hinge at speed 2 at or past
// its upper limit gets speed -2. Hinges need both their limit and motor enabled.
void GameLua::checkJointLimits(lang::String name) {
    for (int i = 0; i < m_joints.size(); ++i) {
        const jointData& record = m_joints[i];
        if (record.jointName != name || !record.joint)
            continue;
        if (record.joint->GetType() == e_revoluteJoint) {
            b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(record.joint);
            if (!joint->IsLimitEnabled() || !joint->IsMotorEnabled())
                continue;
            const float speed = joint->GetMotorSpeed();
            const float angle = joint->GetJointAngle();
            if ((speed > 0 && angle >= joint->GetUpperLimit()) || (speed < 0 && angle <= joint->GetLowerLimit()))
                joint->SetMotorSpeed(-speed);
        } else if (record.joint->GetType() == e_prismaticJoint) {
            b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(record.joint);
            const float speed = joint->GetMotorSpeed();
            const float translation = joint->GetJointTranslation();
            if (joint->IsLimitEnabled() && joint->IsMotorEnabled() && speed > 0) {
                if (translation >= joint->GetUpperLimit())
                    joint->SetMotorSpeed(-speed);
            } else if (speed < 0 && translation <= joint->GetLowerLimit()) {
                joint->SetMotorSpeed(-speed);
            }
        }
    }
}

// Unknown names are ignored. Only a record with a Box2D joint needs the world unlocked.
void GameLua::destroyJointLua(lang::String name) {
    const jointData* record = findJoint(name);
    if (!record)
        return;
    if (record->joint)
        m_physics->checkUnlocked("destroyJoint");
    m_objectsTable.getTable("joints").remove(name);
    dropJoint(name);
}

// Searches m_joints first, then m_destroyLinks. The pointer stays valid only until either array
// changes.
const GameLua::jointData* GameLua::findJoint(const lang::String& name) const {
    for (const lang::Array<jointData>* list : {&m_joints, &m_destroyLinks}) {
        for (int i = 0; i < list->size(); ++i) {
            if ((*list)[i].jointName == name)
                return &(*list)[i];
        }
    }
    return nullptr;
}

// Removes only the first match; names are unique, so there is at most one. Its Box2D joint is
// destroyed before the record goes.
void GameLua::dropJoint(const lang::String& name) {
    for (lang::Array<jointData>* list : {&m_joints, &m_destroyLinks}) {
        for (int i = 0; i < list->size(); ++i) {
            if ((*list)[i].jointName != name)
                continue;
            if (b2Joint* joint = (*list)[i].joint)
                m_physics->world.DestroyJoint(joint);
            list->remove(i);
            return;
        }
    }
}

// Passes each spring's stored frequency and damping ratio to tuneSpring; other joints are skipped.
void GameLua::tuneSprings() {
    for (int i = 0; i < m_joints.size(); ++i) {
        if (isSpring(m_joints[i]))
            tuneSpring(static_cast<b2DistanceJoint*>(m_joints[i].joint), m_joints[i].frequency,
                       m_joints[i].dampingRatio);
    }
}

} // namespace gamecore
