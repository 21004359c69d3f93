#include "WorldCopy.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include <lua/LuaState.h>

using core::GameLua;
using core::GameObject;
using core::objectsCollide;
using core::recordOf;
using core::tuneSpring;

Springs::Springs(b2World& world, const SpringOf& springOf) {
    for (b2Joint* j = world.GetJointList(); j; j = j->GetNext()) {
        if (j->GetType() != e_distanceJoint)
            continue;
        const SpringSettings settings = springOf(j);
        if (settings.frequency > 0)
            m_springs.push_back(Spring{static_cast<b2DistanceJoint*>(j), settings});
    }
}

void Springs::tune() {
    for (const Spring& s : m_springs)
        tuneSpring(s.joint, s.settings.frequency, s.settings.dampingRatio);
}

SpringSettings gameSpring(GameObject& game, b2Joint* joint) {
    const std::string a = recordOf(joint->GetBodyA())->name.c_str();
    const std::string b = recordOf(joint->GetBodyB())->name.c_str();
    const std::string source = "benchFrequency, benchDamping = 0, 0 "
                               "for _, j in pairs(objects.joints) do "
                               "  if j.frequency and ((j.end1 == '" +
                               a + "' and j.end2 == '" + b +
                               "') or "
                               "                      (j.end1 == '" +
                               b + "' and j.end2 == '" + a +
                               "')) then "
                               "    benchFrequency, benchDamping = j.frequency, j.dampingRatio "
                               "  end "
                               "end";
    game.getState()->compile(source.data(), static_cast<int>(source.size()), "bench", &game);
    return SpringSettings{game.getNumber("benchFrequency"), game.getNumber("benchDamping")};
}

namespace {

// The fixtures of the world in the order a copy makes them: bodies oldest
// first, each body's fixtures in its list.
std::vector<b2Fixture*> fixturesInCopyOrder(b2World& world) {
    std::vector<b2Body*> bodies;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        bodies.push_back(b);
    std::vector<b2Fixture*> fixtures;
    for (auto b = bodies.rbegin(); b != bodies.rend(); ++b)
        for (b2Fixture* f = (*b)->GetFixtureList(); f; f = f->GetNext())
            fixtures.push_back(f);
    return fixtures;
}

} // namespace

GameWorldStep::GameWorldStep(GameObject& game, b2World& world)
    : m_world(world), m_springs(world, [&game](b2Joint* j) { return gameSpring(game, j); }) {
    const std::vector<b2Fixture*> fixtures = fixturesInCopyOrder(world);
    for (size_t i = 0; i < fixtures.size(); ++i)
        m_numbers[fixtures[i]] = static_cast<int>(i);
}

void GameWorldStep::step(float dt) {
    m_springs.tune();
    m_world.Step(dt, 10, 10);
    m_rest.apply(m_world, dt, GameLua::sm_maxTranslation, core::restStateOf);
}

std::vector<std::pair<int, int>> GameWorldStep::disabledContacts() const {
    // Box2D enables a contact again only when it next updates it. Box2D
    // orders a contact's fixtures by its proxies, which a copy numbers anew.
    std::vector<std::pair<int, int>> disabled;
    for (const b2Contact* c = m_world.GetContactList(); c; c = c->GetNext()) {
        if (c->IsTouching() && !c->IsEnabled())
            disabled.push_back(std::minmax(m_numbers.at(c->GetFixtureA()), m_numbers.at(c->GetFixtureB())));
    }
    return disabled;
}

WorldCopy::WorldCopy(b2World& source, const SpringOf& springOf, DisabledContacts disabled)
    : m_world(source.GetGravity()), m_disabled(std::move(disabled)) {
    m_world.SetContactFilter(this);
    m_world.SetContactListener(this);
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
                                       record.sleepTime, record.pass});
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
    // The copy's joints, like its bodies, are listed as the source's are.
    std::map<const b2Joint*, SpringSettings> springs;
    for (b2Joint *j = source.GetJointList(), *c = m_world.GetJointList(); j && c; j = j->GetNext(), c = c->GetNext())
        springs[c] = springOf(j);
    m_springs = Springs(m_world, [&springs](b2Joint* j) { return springs[j]; });
}

WorldCopy::~WorldCopy() = default;

void WorldCopy::step(float dt) {
    m_springs.tune();
    m_world.Step(dt, 10, 10);
    m_rest.apply(m_world, dt, GameLua::sm_maxTranslation,
                 [](b2Body* body) -> Object& { return objectOf(body->GetFixtureList()); });
    ++m_steps;
}

bool WorldCopy::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    return objectsCollide(objectOf(a), objectOf(b), [](const Object& o) { return o.immovable; });
}

void WorldCopy::BeginContact(b2Contact* contact) {
    if (m_steps >= m_disabled.size())
        return;
    const std::pair<int, int> pair =
        std::minmax(static_cast<int>(&objectOf(contact->GetFixtureA()) - m_objects.data()),
                    static_cast<int>(&objectOf(contact->GetFixtureB()) - m_objects.data()));
    for (const std::pair<int, int>& d : m_disabled[m_steps]) {
        if (d == pair)
            contact->SetEnabled(false);
    }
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
        def.collideConnected = j->GetCollideConnected();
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
        def.collideConnected = j->GetCollideConnected();
        m_world.CreateJoint(&def);
        break;
    }
    case e_distanceJoint: {
        auto* d = static_cast<b2DistanceJoint*>(j);
        b2DistanceJointDef def;
        def.Initialize(a, b, d->GetAnchorA(), d->GetAnchorB());
        def.length = d->GetLength();
        def.minLength = d->GetMinLength();
        def.maxLength = d->GetMaxLength();
        def.stiffness = d->GetStiffness();
        def.damping = d->GetDamping();
        def.collideConnected = j->GetCollideConnected();
        m_world.CreateJoint(&def);
        break;
    }
    default: {
        b2WeldJointDef def;
        def.Initialize(a, b, j->GetAnchorA());
        def.collideConnected = j->GetCollideConnected();
        m_world.CreateJoint(&def);
        break;
    }
    }
}
