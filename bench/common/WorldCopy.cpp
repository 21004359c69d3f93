/*
 * Records the game's first shot and replays it on a bare Box2D copy of the world. ShotRecorder
 * sits between the world and the game's contact listener. For each step it keeps the places before
 * any script change, the contacts left disabled, the removed bodies and every body's final state.
 * WorldCopy builds the same bodies, fixtures and joints oldest first, the order in which the
 * recorder numbers them. It then steps with the game's springs and rest rules, compares its places
 * with the record and replays the recorded changes.
 */
#include "WorldCopy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include <lua/LuaState.h>

using gamecore::GameLua;
using gamecore::GameObject;
using gamecore::objectsCollide;
using gamecore::physicsListener;
using gamecore::physicsWorld;
using gamecore::recordOf;
using gamecore::tuneSpring;

// Only distance joints whose settings give a frequency above 0 are kept; every other joint, and
// any spring with frequency 0, is never tuned.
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

// Runs a Lua chunk that scans objects.joints for an entry that has a frequency and joins the two
// bodies' names in either order, then reads back the two globals it sets. With no match both stay
// 0; with several matches, the last one pairs visits wins.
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

// The bodies of the world in the order a copy makes them: oldest first
// (Box2D lists them newest first).
std::vector<b2Body*> bodiesInCopyOrder(b2World& world) {
    std::vector<b2Body*> bodies;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        bodies.push_back(b);
    std::reverse(bodies.begin(), bodies.end());
    return bodies;
}

} // namespace

// heard does not use its object argument and reaches the recorder through this pointer; a second
// recorder would take the pointer over.
ShotRecorder* ShotRecorder::sm_listening = nullptr;

// Bodies are numbered oldest first and their fixtures in list order as they come, the order in
// which WorldCopy makes its bodies and objects; a body or fixture made later gets no number.
ShotRecorder::ShotRecorder(GameObject& game) : m_world(physicsWorld(game)), m_game(physicsListener(game)) {
    for (b2Body* b : bodiesInCopyOrder(m_world)) {
        const int number = static_cast<int>(m_bodies.size());
        m_bodies[b] = number;
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            const int fixture = static_cast<int>(m_fixtures.size());
            m_fixtures[f] = fixture;
        }
    }
    // Takes over both of the world's listeners; every contact call is passed on to the game's
    // listener held in m_game.
    m_world.SetContactListener(this);
    m_world.SetDestructionListener(this);
    sm_listening = this;
    lua::LuaState::setDispatchObserver(heard);
    m_record.emplace_back();
}

ShotRecorder::~ShotRecorder() {
    lua::LuaState::setDispatchObserver(nullptr);
    sm_listening = nullptr;
    m_world.SetContactListener(&m_game);
    m_world.SetDestructionListener(nullptr);
}

void ShotRecorder::endStep() {
    // If no script moved or removed a body in this step, the places are taken now, from the world
    // as the step left it.
    takePlaces();
    std::vector<BodyState>& states = m_record.back().bodies;
    states.resize(m_bodies.size());
    for (b2Body* b = m_world.GetBodyList(); b; b = b->GetNext()) {
        // A body the game made during the shot has no copy: the traces tell.
        const auto found = m_bodies.find(b);
        if (found != m_bodies.end())
            states[found->second] = BodyState{b->GetType(),           b->GetPosition(),        b->GetAngle(),
                                              b->GetLinearVelocity(), b->GetAngularVelocity(), b->IsAwake(),
                                              b->IsBullet()};
    }
    m_record.emplace_back();
}

void ShotRecorder::takePlaces() {
    std::vector<Place>& places = m_record.back().places;
    // Only the first caller in a step takes the places. For example, if a script moves body 3 and
    // body 5 is removed later, both find the places taken at the move, before either change.
    if (!places.empty())
        return;
    places.resize(m_bodies.size(), Place{false, b2Vec2_zero, 0});
    for (b2Body* b = m_world.GetBodyList(); b; b = b->GetNext()) {
        const auto found = m_bodies.find(b);
        if (found != m_bodies.end())
            places[found->second] = Place{true, b->GetPosition(), b->GetAngle()};
    }
}

// The game's step is over when a script calls in, and only these methods
// move a body. Every call comes after the step: the frame steps first.
void ShotRecorder::heard(void*, const char* method) {
    if (std::strcmp(method, "setPosition") == 0 || std::strcmp(method, "setRotation") == 0)
        sm_listening->takePlaces();
}

// Box2D enables a contact again only when it next updates it, so a
// contact the game's damage switched off stays off for the step. Box2D
// orders a contact's fixtures by its proxies, which a copy numbers anew.
void ShotRecorder::BeginContact(b2Contact* contact) {
    // The game's handler runs first, so a contact its damage disables is already off when it is
    // checked. The pair is stored smaller number first, which is how WorldCopy looks it up.
    m_game.BeginContact(contact);
    if (!contact->IsEnabled())
        m_record.back().disabled.push_back(
            std::minmax(m_fixtures.at(contact->GetFixtureA()), m_fixtures.at(contact->GetFixtureB())));
}

void ShotRecorder::EndContact(b2Contact* contact) { m_game.EndContact(contact); }

void ShotRecorder::PreSolve(b2Contact* contact, const b2Manifold* oldManifold) {
    m_game.PreSolve(contact, oldManifold);
}

void ShotRecorder::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
    m_game.PostSolve(contact, impulse);
}

// Box2D says goodbye to each fixture of a body it destroys.
void ShotRecorder::SayGoodbye(b2Fixture* fixture) {
    const auto found = m_bodies.find(fixture->GetBody());
    if (found == m_bodies.end())
        return;
    takePlaces();
    std::vector<int>& removed = m_record.back().removed;
    // A body with three fixtures is written once, not three times.
    if (removed.empty() || removed.back() != found->second)
        removed.push_back(found->second);
}

WorldCopy::WorldCopy(b2World& source, const SpringOf& springOf, ShotRecord record)
    : m_world(source.GetGravity()), m_record(std::move(record)) {
    m_world.SetContactFilter(this);
    m_world.SetContactListener(this);
    const std::vector<b2Body*> sources = bodiesInCopyOrder(source);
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
            // Each object copies the game's collision flags, sleep time and pass. It is immovable
            // when its world entry's material is the string immovable.
            const GameLua::RenderObjectData& object = *recordOf(f);
            const lua::LuaTable& entry = object.worldEntry;
            m_objects.push_back(Object{object.collides, object.passesImmovable,
                                       entry.isString("material") && entry.getString("material") == "immovable",
                                       object.sleepTime, object.pass});
            b2FixtureDef fixture;
            fixture.shape = f->GetShape();
            fixture.density = f->GetDensity();
            fixture.friction = f->GetFriction();
            fixture.restitution = f->GetRestitution();
            // The fixture points at the object just added, whose index equals that fixture's
            // number in the recorder.
            fixture.userData.pointer = reinterpret_cast<uintptr_t>(&m_objects.back());
            copy->CreateFixture(&fixture);
        }
        bodies[b] = copy;
        m_bodies.push_back(copy);
    }
    std::vector<b2Joint*> joints;
    for (b2Joint* j = source.GetJointList(); j; j = j->GetNext())
        joints.push_back(j);
    std::reverse(joints.begin(), joints.end());
    for (b2Joint* j : joints)
        copyJoint(j, bodies[j->GetBodyA()], bodies[j->GetBodyB()]);
    // The copy's joints, like its bodies, are listed as the source's are.
    std::map<const b2Joint*, SpringSettings> springs;
    // Keyed by the copy's joint, since Springs looks joints up in the copy's world.
    for (b2Joint *j = source.GetJointList(), *c = m_world.GetJointList(); j && c; j = j->GetNext(), c = c->GetNext())
        springs[c] = springOf(j);
    // The lambda reads the local map only while the Springs constructor runs. A joint missing from
    // the map gets zero settings and is never tuned.
    m_springs = Springs(m_world, [&springs](b2Joint* j) { return springs[j]; });
}

WorldCopy::~WorldCopy() = default;

void WorldCopy::step(float dt) {
    // Springs are tuned before the step and the rest rules run after it. This way the places are
    // compared at the same point where ShotRecorder takes them: after both, and before any
    // recorded change.
    m_springs.tune();
    m_world.Step(dt, 10, 10);
    m_rest.apply(m_world, dt, GameLua::sm_maxTranslation, stateOf);
    // Past the end of the record the copy only steps, with no comparison and no replay.
    if (m_steps < m_record.size()) {
        if (m_apartAt < 0 && !samePlaces(m_record[m_steps].places))
            m_apartAt = static_cast<int>(m_steps);
        replay(m_record[m_steps]);
    }
    ++m_steps;
}

// To the last bit: both worlds made the same bodies in the same order and
// stepped them alike.
bool WorldCopy::samePlaces(const std::vector<Place>& places) const {
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        const b2Body* body = m_bodies[i];
        // A record shorter than the copy's body list counts those bodies as absent.
        const Place& place = i < places.size() ? places[i] : Place{false, b2Vec2_zero, 0};
        // Presence must agree: a removed copy body passes against an absent place, and any other
        // mismatch fails.
        if (!body != !place.present)
            return false;
        if (body && (body->GetPosition() != place.position || body->GetAngle() != place.angle))
            return false;
    }
    return true;
}

// As the game did it: its scripts remove bodies, which wakes what rested on
// them; then whatever it changed of a body differs from what the step left.
void WorldCopy::replay(const StepRecord& step) {
    // Removals come first, in recorded order. Bodies joined to or resting on each removed body are
    // woken with their sleep time reset. The body is then destroyed and its slot set to null, so
    // later steps skip it.
    for (int number : step.removed) {
        b2Body* body = m_bodies[number];
        m_rest.wakeJoined(body, stateOf, [](b2Body* b) {
            b->SetAwake(true);
            stateOf(b).sleepTime = 0;
        });
        m_world.DestroyBody(body);
        m_bodies[number] = nullptr;
    }
    // Each setter runs only when a value differs. Box2D's velocity setters wake a body given a
    // nonzero speed, and SetTransform updates its broad-phase proxies, so calling them every time
    // would change bodies the game left alone.
    for (size_t i = 0; i < step.bodies.size(); ++i) {
        b2Body* body = m_bodies[i];
        if (!body)
            continue;
        const BodyState& state = step.bodies[i];
        if (body->GetType() != state.type)
            body->SetType(state.type);
        if (body->GetPosition() != state.position || body->GetAngle() != state.angle)
            body->SetTransform(state.position, state.angle);
        if (body->IsAwake() != state.awake) {
            body->SetAwake(state.awake);
            // A change of awake state restarts the object's sleep timer, just as the removals
            // above do.
            stateOf(body).sleepTime = 0;
        }
        if (body->GetLinearVelocity() != state.velocity)
            body->SetLinearVelocity(state.velocity);
        if (body->GetAngularVelocity() != state.spin)
            body->SetAngularVelocity(state.spin);
        if (body->IsBullet() != state.bullet)
            body->SetBullet(state.bullet);
    }
}

bool WorldCopy::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    return objectsCollide(objectOf(a), objectOf(b), [](const Object& o) { return o.immovable; });
}

void WorldCopy::BeginContact(b2Contact* contact) {
    if (m_steps >= m_record.size())
        return;
    // The fixtures' numbers are their objects' indices in m_objects, the same numbers the recorder
    // gave them.
    const std::pair<int, int> pair =
        std::minmax(static_cast<int>(&objectOf(contact->GetFixtureA()) - m_objects.data()),
                    static_cast<int>(&objectOf(contact->GetFixtureB()) - m_objects.data()));
    for (const std::pair<int, int>& d : m_record[m_steps].disabled) {
        if (d == pair)
            contact->SetEnabled(false);
    }
}

void WorldCopy::copyJoint(b2Joint* j, b2Body* a, b2Body* b) {
    // Revolute, prismatic and distance joints keep their limits, motors and lengths. Any other
    // type becomes a weld joint at anchor A, with only collideConnected copied. Initialize reads
    // the copy bodies' transforms, which still equal the source's.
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
