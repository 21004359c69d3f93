#include "WorldCopy.h"

#include <algorithm>
#include <cstdint>
#include <map>

using core::GameLua;
using core::recordOf;

WorldCopy::WorldCopy(b2World& source) : m_world(source.GetGravity()) {
    m_world.SetContactFilter(this);
    // Box2D lists bodies and joints newest first.
    std::vector<b2Body*> sources;
    for (b2Body* b = source.GetBodyList(); b; b = b->GetNext())
        sources.push_back(b);
    std::reverse(sources.begin(), sources.end());
    // The fixtures point at their objects: the list must not move.
    size_t fixtures = 0;
    for (b2Body* b : sources)
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            ++fixtures;
    m_objects.reserve(fixtures);
    std::map<const b2Body*, b2Body*> bodies;
    for (b2Body* b : sources) {
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.linearDamping = b->GetLinearDamping();
        def.angularDamping = b->GetAngularDamping();
        def.awake = b->IsAwake();
        def.bullet = b->IsBullet();
        b2Body* copy = m_world.CreateBody(&def);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            const GameLua::RenderObjectData& record = *recordOf(f);
            const lua::LuaTable& entry = record.worldEntry;
            m_objects.push_back(Object{record.collides, record.passesImmovable,
                                       entry.isString("material") && entry.getString("material") == "immovable",
                                       record.sleepTime, record.sleepPass});
            b2FixtureDef fixture;
            fixture.shape = f->GetShape();
            fixture.density = f->GetDensity();
            fixture.friction = f->GetFriction();
            fixture.restitution = f->GetRestitution();
            fixture.userData.pointer = reinterpret_cast<uintptr_t>(&m_objects.back());
            copy->CreateFixture(&fixture);
        }
        bodies[b] = copy;
    }
    std::vector<b2Joint*> joints;
    for (b2Joint* j = source.GetJointList(); j; j = j->GetNext())
        joints.push_back(j);
    std::reverse(joints.begin(), joints.end());
    for (b2Joint* j : joints)
        copyJoint(j, bodies[j->GetBodyA()], bodies[j->GetBodyB()]);
}

WorldCopy::~WorldCopy() = default;

void WorldCopy::step(float dt) {
    m_world.Step(dt, 10, 10);
    m_rest.apply(m_world, dt, GameLua::sm_maxTranslation,
                 [](b2Body* body) -> Object& { return objectOf(body->GetFixtureList()); });
}

bool WorldCopy::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    return objectsCollide(objectOf(a), objectOf(b), [](const Object& o) { return o.immovable; });
}

void WorldCopy::copyJoint(b2Joint* j, b2Body* a, b2Body* b) {
    switch (j->GetType()) {
    case e_revoluteJoint: {
        auto* r = static_cast<b2RevoluteJoint*>(j);
        b2RevoluteJointDef def;
        def.Initialize(a, b, r->GetAnchorA());
        def.enableLimit = r->IsLimitEnabled();
        def.lowerAngle = r->GetLowerLimit();
        def.upperAngle = r->GetUpperLimit();
        def.enableMotor = r->IsMotorEnabled();
        def.motorSpeed = r->GetMotorSpeed();
        def.maxMotorTorque = r->GetMaxMotorTorque();
        m_world.CreateJoint(&def);
        break;
    }
    case e_prismaticJoint: {
        auto* p = static_cast<b2PrismaticJoint*>(j);
        b2PrismaticJointDef def;
        def.Initialize(a, b, p->GetAnchorA(), a->GetWorldVector(p->GetLocalAxisA()));
        def.enableLimit = p->IsLimitEnabled();
        def.lowerTranslation = p->GetLowerLimit();
        def.upperTranslation = p->GetUpperLimit();
        def.enableMotor = p->IsMotorEnabled();
        def.motorSpeed = p->GetMotorSpeed();
        def.maxMotorForce = p->GetMaxMotorForce();
        m_world.CreateJoint(&def);
        break;
    }
    case e_distanceJoint: {
        auto* d = static_cast<b2DistanceJoint*>(j);
        b2DistanceJointDef def;
        def.Initialize(a, b, d->GetAnchorA(), d->GetAnchorB());
        def.stiffness = d->GetStiffness();
        def.damping = d->GetDamping();
        m_world.CreateJoint(&def);
        break;
    }
    default: {
        b2WeldJointDef def;
        def.Initialize(a, b, j->GetAnchorA());
        m_world.CreateJoint(&def);
        break;
    }
    }
}
