/*
 * Drives the game's Lua object functions through PhysicsFixture and checks both sides of each
 * call. One side is the Box2D body in the physics world. The other is the script's objects.world
 * and objects.joints tables plus the game's render record for the object. Tests run Lua with run,
 * read results back as text with evaluate or errorOf, and look up bodies and records by name with
 * body and record. frame and runFor advance the simulation, which is where collision callbacks,
 * sleep and the scripts' update take effect. Parameterised suites cover masses, refused calls and
 * towers losing their bottom boxes.
 */
#include <GamePhysics.h>

#include "game_core/PhysicsFixture.h"
#include "support/RowName.h"

#include <lua/LuaException.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

using gamecore::GameLua;

namespace {

// Plain fixture for the single tests; every helper comes from PhysicsFixture.
class GameLuaObjects : public PhysicsFixture {};

// One row of the mass suite: a Lua creation call that makes an object named o, and the mass and
// body type it must end up with.
struct Mass {
    const char* name;
    const char* create;
    // Expected both in the Box2D body and in objects.world.o.mass, within 1e-5.
    float mass;
    // Whether the body must be b2_dynamicBody; in these rows density 0 gives a static body.
    bool dynamic;
};

class GameLuaMass : public PhysicsFixture, public testing::WithParamInterface<Mass> {};

// The three addVertex calls run first, so polygon rows find the triangle (0, 0), (2, 0), (0, 3) of
// area 3; the box and circle rows do not use the vertex list.
TEST_P(GameLuaMass, TheWorldTableHoldsTheBodysMass) {
    const Mass& row = GetParam();
    run(std::string("addVertex(0, 0) addVertex(2, 0) addVertex(0, 3) ") + row.create);
    // evaluate returns text, so the Lua number is parsed back before the comparison.
    EXPECT_NEAR(row.mass, std::stof(evaluate("objects.world.o.mass")), 1e-5);
    EXPECT_EQ(row.dynamic, body("o")->GetType() == b2_dynamicBody);
    EXPECT_NEAR(row.mass, body("o")->GetMass(), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    GameLua, GameLuaMass,
    testing::Values(
        Mass{"StaticBox", "createBox('o', 's', 1, 2, 2, 1, 0, 0.5, 0.1, true, false, 3)", 0, false},
        Mass{"BoxOfDensityOne", "createBox('o', 's', 1, 2, 2, 1, 1, 0.5, 0.1, true, false, 3)", 2, true},
        Mass{"DenseCircle", "createCircle('o', 's', 0, 0, 0.5, 4, 0.5, 0.1, false, 3)", 3.1415927f, true},
        Mass{"Triangle", "createPolygon('o', 's', 0, 0, 9, 9, 2, 0.5, 0.1, true, false, 3)", 6, true},
        // An octagon of radius 1, its area 2 * sqrt(2), the most vertices a polygon takes.
        Mass{"Octagon",
             "clearVertices() for i = 1, 8 do addVertex(_G.math.cos(i * _G.math.pi / 4), "
             "_G.math.sin(i * _G.math.pi / 4)) end createPolygon('o', 's', 0, 0, 9, 9, 1, 0.5, 0.1, true, false, 3)",
             2.8284271f, true},
        // Box2D 2.1 gave a dynamic body without area a mass of 1.
        Mass{"CircleWithoutRadius", "createCircle('o', 's', 0, 0, 0, 1, 0.5, 0.1, false, 3)", 1, true}),
    testsupport::RowName());

// The box is made with flags false, true; the record shows collides false and isKivo true. Angle
// and mass read 0 for this static box, and both velocities read 0.
TEST_F(GameLuaObjects, CreationWritesTheWorldTableAndTheRecord) {
    run("createBox('b', 'sprite', 1, 2, 3, 4, 0, 0.25, 0.5, false, true, 7.5)");
    // One concatenated string checks every field of objects.world.b in a single evaluate call.
    EXPECT_EQ("b sprite box 1 2 3 4 0 0 0.25 0.5 0 0 0 7.5",
              evaluate("objects.world.b.name .. ' ' .. objects.world.b.sprite .. ' ' .. objects.world.b.type .. ' ' .. "
                       "objects.world.b.x .. ' ' .. objects.world.b.y .. ' ' .. objects.world.b.width .. ' ' .. "
                       "objects.world.b.height .. ' ' .. objects.world.b.angle .. ' ' .. objects.world.b.density .. "
                       "' ' .. objects.world.b.friction .. ' ' .. objects.world.b.restitution .. ' ' .. "
                       "objects.world.b.mass .. ' ' .. objects.world.b.xVel .. ' ' .. objects.world.b.yVel .. ' ' .. "
                       "objects.world.b.z_order"));
    const GameLua::RenderObjectData& box = record("b");
    EXPECT_EQ("b", std::string(box.name.c_str()));
    EXPECT_EQ("sprite", std::string(box.spriteName.c_str()));
    // Boxes carry radius -1; circles carry their real radius.
    EXPECT_EQ(-1.0f, box.radius);
    EXPECT_FALSE(box.collides);
    EXPECT_TRUE(box.isKivo);
    EXPECT_FALSE(box.rolls);
    EXPECT_EQ(1.0f, box.renderX);
    // The stored physics snapshots already hold the creation position.
    EXPECT_EQ(2.0f, box.physicsState[1].y);
    EXPECT_EQ(7.5f, box.zOrder);
    EXPECT_EQ(1.0f, body("b")->GetAngularDamping()) << "boxes keep the common damping";
    // The fixture's user data holds the address of this very record, so the record must not move
    // while the body exists.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&box), body("b")->GetFixtureList()->GetUserData().pointer);

    // c passes true for its flag and d false; the flag sets passesImmovable, and c also rolls,
    // collides and gets angular damping 2.
    run("createCircle('c', '', 0, 0, 0.5, 1, 0, 0, true, 999.7) createCircle('d', '', 0, 5, 0.5, 1, 0, 0, false, 998.9)");
    EXPECT_TRUE(record("c").passesImmovable);
    EXPECT_TRUE(record("c").rolls);
    EXPECT_TRUE(record("c").collides);
    EXPECT_EQ(0.5f, record("c").radius);
    EXPECT_EQ(2.0f, body("c")->GetAngularDamping()) << "projectile circles spin down faster";
    EXPECT_FALSE(record("d").passesImmovable);
    EXPECT_EQ("0.5 circle", evaluate("objects.world.c.radius .. ' ' .. objects.world.c.type"));
}

// The vertex list survives createPolygon, so q reuses p's triangle: area 0.5 at density 1 gives
// mass 0.5. After clearVertices the 2 x 2 square gives mass 4.
TEST_F(GameLuaObjects, APolygonUsesTheWholeVertexListUntilItIsCleared) {
    run("clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1) "
        "createPolygon('p', '', 0, 0, 1, 1, 1, 0, 0, true, true, 0) "
        "createPolygon('q', '', 5, 0, 1, 1, 1, 0, 0, true, false, 0)");
    EXPECT_NEAR(0.5f, body("p")->GetMass(), 1e-6);
    EXPECT_NEAR(0.5f, body("q")->GetMass(), 1e-6) << "the same triangle again";
    // p has its second flag set, and that gives it damping 2.
    EXPECT_EQ(2.0f, body("p")->GetAngularDamping());
    run("clearVertices() addVertex(0, 0) addVertex(2, 0) addVertex(2, 2) addVertex(0, 2) "
        "createPolygon('r', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
    EXPECT_NEAR(4.0f, body("r")->GetMass(), 1e-6);
}

// a is replaced while a hinge (type 3) and a link (type 5) join it to b. The replacement destroys
// the old body and the hinge with it, but the link's table stays because it names objects.
TEST_F(GameLuaObjects, ANameInUseReplacesTheEarlierObject) {
    run("createBox('a', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) "
        "createBox('b', '', 3, 0, 1, 1, 1, 0, 0, true, false, 0) "
        "createJoint({type = 3, name = 'hinge', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createJoint({type = 5, name = 'link', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createBox('a', '', 9, 9, 1, 1, 1, 0, 0, true, false, 0)");
    b2World* world = body("b")->GetWorld();
    EXPECT_EQ(2, world->GetBodyCount()) << "no ghost of the first a";
    EXPECT_EQ(0, world->GetJointCount());
    EXPECT_EQ("nil table", evaluate("_G.tostring(objects.joints.hinge) .. ' ' .. _G.type(objects.joints.link)"))
        << "the hinge went with the body; the link names objects, not bodies";
    // The new a sits where the second createBox put it.
    EXPECT_EQ(9.0f, body("a")->GetPosition().x);
}

// An angle of -pi/2 comes back as 3pi/2 = 4.712389, and 7 as 7 - 2pi, about 0.717. The wrapped
// angle is written alike to the body, the render record, the snapshot and the script table.
TEST_F(GameLuaObjects, RotationsAreKeptWithinOneTurn) {
    run("createBox('o', '', 3, 4, 1, 1, 1, 0, 0, true, false, 0) setRotation('o', -_G.math.pi / 2)");
    EXPECT_NEAR(4.712389f, body("o")->GetAngle(), 1e-6);
    EXPECT_NEAR(4.712389f, record("o").renderAngle, 1e-6);
    EXPECT_EQ(record("o").renderAngle, std::stof(evaluate("objects.world.o.angle")));
    EXPECT_EQ(record("o").renderAngle, record("o").physicsState[0].angle);
    run("setRotation('o', 7)");
    EXPECT_NEAR(7 - 2 * 3.1415927f, std::stof(evaluate("getAngle('o')")), 1e-6);
    EXPECT_EQ(3.0f, body("o")->GetPosition().x) << "the body keeps its place";
}

// With o at (3, 4) turned a quarter turn, local (1, 0) maps to world (3, 5), and world (3, 5) maps
// back to local (1, 0). An unknown name gives 0, 0 and angle 0 and creates no table.
TEST_F(GameLuaObjects, PointsMoveBetweenWorldAndBody) {
    run("createBox('o', '', 3, 4, 1, 1, 1, 0, 0, true, false, 0) setRotation('o', _G.math.pi / 2) "
        "wx, wy = getWorldPoint('o', 1, 0) lx, ly = getLocalPoint('o', 3, 5) mx, my = getWorldPoint('none', 1, 2)");
    const float expected[] = {3, 5, 1, 0, 0, 0};
    const char* names[] = {"wx", "wy", "lx", "ly", "mx", "my"};
    // Each global is parsed and compared, and its name is printed when it fails.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(expected[i], std::stof(evaluate(names[i])), 1e-6) << names[i];
    EXPECT_EQ("0 nil", evaluate("getAngle('none') .. ' ' .. _G.tostring(objects.world.none)"));
    // A string where a number is needed raises the binding's type error naming the stack position.
    EXPECT_EQ("Excepted type NUMBER at stack position 3 but found STRING", errorOf("getLocalPoint('o', 1, '2')"));
}

// setPosition moves the body and keeps the angle set just before. Every stored snapshot and the
// render position are overwritten, so all of them agree with the new place.
TEST_F(GameLuaObjects, SetPositionMovesTheBodyAndWhatIsDrawn) {
    run("createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setRotation('o', 1) setPosition('o', 5, -2)");
    EXPECT_EQ(b2Vec2(5, -2), body("o")->GetPosition());
    EXPECT_EQ(1.0f, body("o")->GetAngle());
    EXPECT_EQ("5 -2", evaluate("objects.world.o.x .. ' ' .. objects.world.o.y"));
    for (const GameLua::PhysicsState& snapshot : record("o").physicsState)
        EXPECT_EQ(5.0f, snapshot.x);
    EXPECT_EQ(-2.0f, record("o").renderY);
    // Unknown names are ignored and create no table.
    run("setPosition('none', 1, 1) setRotation('none', 1)");
    EXPECT_EQ("nil", evaluate("_G.tostring(objects.world.none)"));
}

// Parameter 2 makes the body dynamic for a nonzero value (here 0.5) and static for 0. Parameter 1
// is truncated, so 1.9 and 1.7 both act as 1 and set drawnWithKivos.
TEST_F(GameLuaObjects, ParametersAndMaterials) {
    run("createBox('o', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)");
    run("setObjectParameter('o', 2, 0.5)");
    EXPECT_EQ(b2_dynamicBody, body("o")->GetType());
    EXPECT_EQ(1.0f, body("o")->GetMass()) << "a dynamic body without density weighs 1, as in Box2D 2.1";
    run("setObjectParameter('o', 2, 0)");
    EXPECT_EQ(b2_staticBody, body("o")->GetType());
    run("setObjectParameter('o', 1, 1.9)");
    EXPECT_TRUE(record("o").drawnWithKivos);
    run("setObjectParameter('o', 1, 0) setObjectParameter('o', 1.7, 1)");
    EXPECT_TRUE(record("o").drawnWithKivos) << "the parameter truncates to 1";
    // Parameter 3 is only shown to be accepted.
    run("setObjectParameter('o', 3, 1)");

    // Material names map to numbers: rock 2, snow 7, wood 1, light 3. Matching is exact, so
    // 'Wood', 'woods' and '' leave the material as it was.
    run("setMaterial('o', 'rock')");
    EXPECT_EQ(2, record("o").material);
    run("setMaterial('o', 'Wood') setMaterial('o', 'woods') setMaterial('o', '')");
    EXPECT_EQ(2, record("o").material);
    run("setMaterial('o', 'snow')");
    EXPECT_EQ(7, record("o").material);
    run("setMaterial('o', 'wood')");
    EXPECT_EQ(1, record("o").material);
    run("setMaterial('o', 'light')");
    EXPECT_EQ(3, record("o").material);

    // Unknown sprite and texture names leave null pointers and raise no error.
    run("setSprite('o', 'missing') setTexture('o', 'missing')");
    EXPECT_EQ(nullptr, record("o").sprite);
    EXPECT_EQ(nullptr, record("o").maskImage);
}

// The static wall ignores velocities, impulses and forces. The dynamic 2 x 1 box o has mass 2 and
// rotational inertia 2 * (4 + 1) / 12 = 10/12.
TEST_F(GameLuaObjects, VelocitiesAndForces) {
    run("createBox('wall', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) setVelocity('wall', 3, 4) "
        "setAngularVelocity('wall', 2) applyImpulse('wall', 1, 0, 0, 0) applyForce('wall', 1, 0, 0, 0)");
    EXPECT_EQ(b2Vec2(0, 0), body("wall")->GetLinearVelocity()) << "static bodies are left alone";
    EXPECT_EQ(0.0f, body("wall")->GetAngularVelocity());

    run("createBox('o', '', 5, 0, 2, 1, 1, 0, 0, true, false, 0) setVelocity('o', 3, 4) setAngularVelocity('o', 2)");
    EXPECT_EQ(b2Vec2(3, 4), body("o")->GetLinearVelocity());
    EXPECT_EQ(2.0f, body("o")->GetAngularVelocity());

    // An impulse at the centre changes the velocity by impulse / mass (2).
    run("setVelocity('o', 0, 0) setAngularVelocity('o', 0) applyImpulse('o', 4, 0, 5, 0)");
    EXPECT_EQ(b2Vec2(2, 0), body("o")->GetLinearVelocity());
    // For one step: 6 up through (1, 0) turns the box too.
    run("setVelocity('o', 0, 0) applyForce('o', 0, 6, 6, 0)");
    // One step of 1/30 s.
    frame(1.0f / 30);
    // Gravity 20 plus force 6 / mass 2 = 3 gives a vertical velocity of 23/30.
    EXPECT_NEAR((20 + 6 / 2.0f) / 30, body("o")->GetLinearVelocity().y, 1e-5);
    // Torque 1 * 6 = 6 over inertia 10/12 is 7.2; times 1/30 that is 0.24, divided by 1 + 1/30 for
    // angular damping 1.
    EXPECT_NEAR(6 / (10 / 12.0f) / 30 / (1 + 1 / 30.0f), body("o")->GetAngularVelocity(), 1e-5);
}

// Velocities given to a sleeping body are held, not applied: a frame leaves the body asleep and
// still. Waking it applies them once.
TEST_F(GameLuaObjects, AVelocitySetOnASleepingBodyWaitsForItToWake) {
    run("createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setSleeping('o', true) "
        "setVelocity('o', 3, 0) setAngularVelocity('o', 1)");
    EXPECT_FALSE(body("o")->IsAwake());
    frame(1.0f / 30);
    EXPECT_FALSE(body("o")->IsAwake()) << "still asleep after a frame";
    EXPECT_EQ(b2Vec2(0, 0), body("o")->GetLinearVelocity());
    run("setSleeping('o', false)");
    EXPECT_TRUE(body("o")->IsAwake());
    EXPECT_EQ(b2Vec2(3, 0), body("o")->GetLinearVelocity());
    EXPECT_EQ(1.0f, body("o")->GetAngularVelocity());
    frame(1.0f / 30);
    frame(1.0f / 30);
    // Two frames of gravity 20 give 2 * 20 / 30 vertically.
    EXPECT_NEAR(2 * 20.0f / 30, body("o")->GetLinearVelocity().y, 1e-4) << "given once: gravity acts after it";

    // Putting a body to sleep stops it, held velocities included.
    run("setSleeping('o', true) setVelocity('o', 5, 0) setSleeping('o', true) applyImpulse('o', 1, 0, 0, 0)");
    // The second setSleeping drops the held 5; an impulse of 1 on a body of mass 1 gives velocity
    // 1.
    EXPECT_EQ(b2Vec2(1, 0), body("o")->GetLinearVelocity());
}

// Removing an object drops every joint touching it. For a link whose end1 is the removed object,
// the destroy timer of end2 starts; a link where it was end2 starts nothing. ca names no
// destroyTimer, and a's timer reads 1 after c goes. An unknown name does nothing.
TEST_F(GameLuaObjects, RemovalStartsTheTimersOfLinksFromTheObject) {
    run("for _, n in _G.ipairs({'a', 'b', 'c'}) do createBox(n, '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) end "
        "createJoint({type = 5, name = 'ab', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
        "             destroyTimer = 1.5}) "
        "createJoint({type = 5, name = 'cb', end1 = 'c', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createJoint({type = 5, name = 'ca', end1 = 'c', end2 = 'a', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createJoint({type = 3, name = 'hinge', end1 = 'b', end2 = 'c', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "removeObject('b')");
    EXPECT_FALSE(record("a").hasDestroyTimer) << "b was only the link's end2";
    EXPECT_FALSE(record("c").hasDestroyTimer);
    EXPECT_EQ("nil nil nil table", evaluate("_G.tostring(objects.joints.ab) .. ' ' .. _G.tostring(objects.joints.cb) "
                                            ".. ' ' .. _G.tostring(objects.joints.hinge) .. ' ' .. "
                                            "_G.type(objects.joints.ca)"));
    EXPECT_EQ(nullptr, game().findObject("b"));
    EXPECT_EQ("table", evaluate("_G.type(objects.world.b)")) << "the script's table stays";

    run("removeObject('c')");
    EXPECT_TRUE(record("a").hasDestroyTimer);
    EXPECT_EQ(1.0f, record("a").destroyTimer);
    run("removeObject('nothing')");
}

// The bad destroyTimer raises the error before anything changes: the body, the hinge and the
// script tables all remain, and a later frame still steps.
TEST_F(GameLuaObjects, AFailedRemovalChangesNothing) {
    run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) createBox('b', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) "
        "createJoint({type = 3, name = 'hinge', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createJoint({type = 5, name = 'link', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "objects.joints.link.destroyTimer = 'soon'");
    EXPECT_EQ("Tried to get value destroyTimer from table, but type was STRING instead of NUMBER",
              errorOf("removeObject('a')"));
    EXPECT_NE(nullptr, body("a"));
    EXPECT_EQ(1, body("a")->GetWorld()->GetJointCount());
    frame(1.0f / 30);
    EXPECT_EQ("table", evaluate("_G.type(objects.joints.hinge)"));
}

// A call that must fail, with the exact error text it raises.
struct Refusal {
    const char* name;
    const char* call;
    const char* error;
};

class GameLuaRefusal : public PhysicsFixture, public testing::WithParamInterface<Refusal> {};

// Box2D aborts the process on these; the game makes them script errors.
TEST_P(GameLuaRefusal, RaisesAScriptErrorAndChangesNothing) {
    const Refusal& row = GetParam();
    run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) createBox('b', '', 3, 0, 1, 1, 1, 0, 0, true, false, 0)");
    b2World* world = body("a")->GetWorld();
    EXPECT_EQ(row.error, errorOf(row.call));
    EXPECT_EQ(2, world->GetBodyCount());
    EXPECT_EQ(0, world->GetJointCount());
    EXPECT_EQ("nil nil", evaluate("_G.tostring(objects.world.c) .. ' ' .. _G.tostring(objects.joints.j)"));
    frame(1.0f / 30);
}

INSTANTIATE_TEST_SUITE_P(
    GameLua, GameLuaRefusal,
    testing::Values(
        Refusal{
            "PolygonOfTwoVertices",
            "clearVertices() addVertex(0, 0) addVertex(1, 0) createPolygon('c', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)",
            "createPolygon c: 2 vertices, where 3 to 8 make a polygon"},
        Refusal{"PolygonOfNineVertices",
                "clearVertices() for i = 1, 9 do addVertex(_G.math.cos(i), _G.math.sin(i)) end "
                "createPolygon('c', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)",
                "createPolygon c: 9 vertices, where 3 to 8 make a polygon"},
        Refusal{"PolygonOnALine",
                "clearVertices() addVertex(0, 0) addVertex(1, 1) addVertex(2, 2) "
                "createPolygon('c', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)",
                "createPolygon c: the shape has no area"},
        Refusal{"PolygonOfOnePoint",
                "clearVertices() addVertex(1, 1) addVertex(1, 1) addVertex(1.001, 1) "
                "createPolygon('c', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)",
                "createPolygon c: the shape has no area"},
        Refusal{"DenseBoxWithoutWidth", "createBox('c', '', 0, 0, 0, 1, 1, 0, 0, true, false, 0)",
                "createBox c: the shape has no area"},
        Refusal{"StaticBoxOfNegativeHeight", "createBox('c', '', 0, 0, 1, -1, 0, 0, 0, true, false, 0)",
                "createBox c: the height -1 is outside 0 to 1000"},
        Refusal{"NegativeRadius", "createCircle('c', '', 0, 0, -1, 1, 0, 0, false, 0)",
                "createCircle c: the radius -1 is outside 0 to 1000"},
        Refusal{"NegativeDensity", "createBox('c', '', 0, 0, 1, 1, -1, 0, 0, true, false, 0)",
                "createBox c: the density -1 is outside 0 to 100000"},
        Refusal{"InfinitePosition", "createCircle('c', '', 1/0, 0, 1, 1, 0, 0, false, 0)",
                "createCircle c: the x inf is outside -10000 to 10000"},
        Refusal{"InfiniteVelocity", "setVelocity('a', 1/0, 0)",
                "setVelocity a: the velocity inf is outside -10000 to 10000"},
        Refusal{"NameWithANulByte", "createBox('c\\0d', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)",
                "Text at stack position 1 holds a NUL byte"},
        Refusal{"JointToItself",
                "createJoint({type = 2, name = 'j', end1 = 'a', end2 = 'a', x1 = 0, y1 = 0, x2 = 0, y2 = 0})",
                "createJoint j: a cannot be joined to itself"},
        Refusal{"JointToNothing",
                "createJoint({type = 3, name = 'j', end1 = 'a', end2 = 'c', x1 = 0, y1 = 0, x2 = 0, y2 = 0})",
                "createJoint j: there is no object c"},
        Refusal{"LimitsTheWrongWayRound",
                "createJoint({type = 3, name = 'j', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
                "             lowerLimit = 1, upperLimit = -1})",
                "createJoint j: the lower limit 1 is above the upper limit -1"},
        Refusal{"JointWithoutItsName",
                "createJoint({type = 3, end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0})",
                "Tried to get value name from table, but type was NIL instead of STRING"},
        Refusal{"JointWithoutATable", "createJoint('j')", "Excepted type TABLE at stack position 1 but found STRING"},
        Refusal{"DistanceWithoutItsWorldPoints",
                "createJoint({type = 1, coordType = 1, name = 'j', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, "
                "             x2 = 0, y2 = 0}, 0, 0, 0, 0, 1, 2, 3)",
                "Excepted type NUMBER at stack position 9 but found INVALID"}),
    testsupport::RowName());

// The bottom of a is at 0.505 and the floor's top at 0.5, so the first frame finds them touching
// and calls blockCollision. A call that would change bodies or joints from inside the callback
// fails; frame throws a LuaException starting with that refusal, and no body is made.
TEST_F(GameLuaObjects, CallbacksCannotChangeTheWorldAndTheProcessLivesOn) {
    run("createBox('floor', '', 0, 1, 10, 1, 0, 0, 0, true, false, 0) "
        "createBox('a', '', 0, 0, 1, 1.01, 1, 0, 0, true, false, 0) "
        "function blockCollision() createBox('c', '', 5, 5, 1, 1, 1, 0, 0, true, false, 0) end");
    std::string message;
    try {
        frame(1.0f / 30);
    } catch (const lua::LuaException& e) {
        message = e.getMessage().format().c_str();
    }
    EXPECT_EQ(0u, message.find("createBox is not allowed inside a collision callback")) << message;
    EXPECT_EQ(nullptr, body("c"));
    EXPECT_EQ(2, body("a")->GetWorld()->GetBodyCount());

    // For each change, a first moves away and steps with an empty callback, so that moving it back
    // meets the floor afresh and calls the callback that holds the change.
    for (const char* change :
         {"removeObject('a')", "setPosition('a', 1, 1)", "setRotation('a', 1)", "setObjectParameter('a', 2, 0)",
          "createJoint({type = 2, name = 'j', end1 = 'a', end2 = 'floor', x1 = 0, y1 = 0, x2 = 0, y2 = 0})"}) {
        run("function blockCollision() end setPosition('a', 5, 5)");
        frame(1.0f / 30);
        run(std::string("function blockCollision() ") + change + " end setPosition('a', 0, 0)");
        EXPECT_THROW(frame(1.0f / 30), lua::LuaException) << change;
        EXPECT_EQ(2, body("a")->GetWorld()->GetBodyCount()) << change;
    }
    // An empty callback at the end shows stepping works again.
    run("function blockCollision() end");
    frame(1.0f / 30);
}

// clearWorld destroys bodies, joints and records but leaves the script tables. Later calls naming
// the cleared objects raise nothing, and with nothing left nothing is awake.
TEST_F(GameLuaObjects, ClearingTheWorldLeavesNoBodyJointOrRecord) {
    run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) createBox('b', '', 3, 0, 1, 1, 1, 0, 0, true, false, 0) "
        "createJoint({type = 3, name = 'hinge', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createJoint({type = 5, name = 'link', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0})");
    b2World* world = body("a")->GetWorld();
    game().clearWorld();
    EXPECT_EQ(0, world->GetBodyCount());
    EXPECT_EQ(0, world->GetJointCount());
    EXPECT_EQ(nullptr, game().findObject("a"));
    EXPECT_EQ("table table", evaluate("_G.type(objects.world.a) .. ' ' .. _G.type(objects.joints.hinge)"))
        << "the script tables are the scripts' to rebuild";
    run("removeObject('a') destroyJoint('link') checkJointLimits('hinge')");
    frame(1.0f / 30);
    EXPECT_EQ("false", evaluate("hasAwakeObjects"));
}

// The error raised in the callback is held until the world step ends. far touches nothing and
// still falls during that step, and removeBlocks is not called afterwards.
TEST_F(GameLuaObjects, AScriptErrorInACallbackSurfacesOnceTheStepIsDone) {
    run("createBox('floor', '', 0, 1, 10, 1, 0, 0, 0, true, false, 0) "
        "createBox('a', '', 0, 0, 1, 1.01, 1, 0, 0, true, false, 0) "
        "createBox('far', '', 20, 0, 1, 1, 1, 0, 0, true, false, 0) "
        "function blockCollision() _G.error('boom') end");
    // far's height before the step, to show the step finished.
    const float y = body("far")->GetPosition().y;
    std::string message;
    try {
        frame(1.0f / 30);
    } catch (const lua::LuaException& e) {
        message = e.getMessage().format().c_str();
    }
    EXPECT_EQ(0u, message.find("boom")) << message;
    EXPECT_GT(body("far")->GetPosition().y, y) << "the step went on to its end";
    EXPECT_EQ("", takeCalls()) << "no removeBlocks after the failed step";
}

struct Leaving {
    const char* name;
    // Run once the towers sleep; it makes every box of the list "bottom"
    // leave the world now or in a coming frame.
    const char* script;
};

// Columns of 1 x 1 boxes side by side, the last one short by some boxes.
struct Tower {
    const char* name;
    int columns;
    int height;
    // How many boxes fewer the last column holds than height.
    int lastShort;
};

// Every Tower is combined with every Leaving.
class GameLuaLeaving : public PhysicsFixture, public testing::WithParamInterface<std::tuple<Tower, Leaving>> {};

// Towers on a static floor whose top is at y = 10, and a box far off, all
// made asleep as the game makes its towers, so that no contact among them
// was ever found touching; and a "removeBlocks" that removes, as the game's
// does, the objects it is told of that have no strength left. Box r of
// column c is named "b<c>_<r>", the bottom one r = 1.
TEST_P(GameLuaLeaving, EveryBoxOnATowerWhoseBottomLeavesComesDownWithinASecond) {
    const Tower& tower = std::get<0>(GetParam());
    const Leaving& leaving = std::get<1>(GetParam());
    // Columns are numbered from 1 and only the last one is short; for example, column 50 of the
    // wall holds 100 - 2 = 98.
    const auto heightOf = [&tower](int column) {
        return column == tower.columns ? tower.height - tower.lastShort : tower.height;
    };
    // removeBlocks gets a table keyed by object names and removes only those whose strength has
    // reached 0, clearing their script entries too. The floor is 200 wide, centred at y 10.5 with
    // height 1, so its top is at 10.
    run("function removeBlocks(changed) "
        "  for name in _G.pairs(changed) do "
        "    local w = objects.world[name] "
        "    if _G.type(w) == 'table' and w.strength == 0 then removeObject(name) objects.world[name] = nil end "
        "  end "
        "end "
        "createBox('floor', '', 0, 10.5, 200, 1, 0, 0.6, 0, true, false, 0) "
        "createBox('far', '', 80, 9.5, 1, 1, 1, 0.6, 0, true, false, 0) setSleeping('far', true) "
        "bottom = {}");
    // Box r of column c is centred at (c - 0.5, 10.5 - r): r = 1 rests on the floor at 9.5, and
    // each next box sits one higher. Each column's bottom name goes into bottom.
    for (int c = 1; c <= tower.columns; ++c) {
        run("local c, height = " + std::to_string(c) + ", " + std::to_string(heightOf(c)) +
            " for r = 1, height do "
            "  local name = 'b' .. c .. '_' .. r "
            "  createBox(name, '', c - 0.5, 10.5 - r, 1, 1, 1, 0.6, 0, true, false, 0) setSleeping(name, true) "
            "end "
            "bottom[c] = 'b' .. c .. '_1'");
    }
    // Half a second of frames must leave every body asleep, the floor and far included.
    runFor(0.5f);
    for (b2Body* b = gamecore::physicsWorld(game()).GetBodyList(); b; b = b->GetNext())
        ASSERT_FALSE(b->IsAwake()) << "the towers rest";

    run(leaving.script);
    // One second for the boxes above to come down.
    runFor(1);
    // A box left in the air would not have moved at all.
    for (int c = 1; c <= tower.columns; ++c) {
        EXPECT_EQ(nullptr, game().findObject(("b" + std::to_string(c) + "_1").c_str()));
        for (int r = 2; r <= heightOf(c); ++r) {
            const std::string name = "b" + std::to_string(c) + "_" + std::to_string(r);
            // Box r starts at 10.5 - r, and y grows downward; beyond 11 - r means it fell by more
            // than half a box.
            ASSERT_GT(body(name.c_str())->GetPosition().y, 11 - r) << name << " came down by half a box or more";
        }
    }
    // The top of column 1 is checked through its script table too.
    const std::string top = "b1_" + std::to_string(heightOf(1));
    EXPECT_GT(std::stof(evaluate("objects.world." + top + ".y")), 11 - heightOf(1)) << "and is mirrored there";
}

INSTANTIATE_TEST_SUITE_P(
    GameLua, GameLuaLeaving,
    testing::Combine(
        testing::Values(Tower{"Two", 1, 2, 0}, Tower{"Four", 1, 4, 0}, Tower{"Six", 1, 6, 0}, Tower{"Forty", 1, 40, 0},
                        // 5,000 objects, the cap, with the floor and the far box.
                        Tower{"WallAtTheObjectCap", 50, 100, 2}),
        testing::Values(
            Leaving{"RemovedByAScript", "for _, n in _G.ipairs(bottom) do removeObject(n) end"},
            Leaving{"RemovedDuringTheScriptsUpdate",
                    "function update() for _, n in _G.ipairs(bottom) do removeObject(n) end function update() end end"},
            // The hit breaks the whole bottom row, and takes the ball with it.
            Leaving{"BrokenByAProjectile",
                    "blockTable.damageFactors.ball = {damageMultiplier = {}, velocityMultiplier = {}} "
                    "for _, w in _G.pairs(objects.world) do w.material = 'ice' end "
                    "objects.world.b1_1.strength = 1 "
                    "createCircle('ball', '', -3, 9.5, 0.3, 5, 0, 0, true, 0) setVelocity('ball', 20, 0) "
                    "objects.world.ball.damageFactors = 'ball' "
                    "local hit = kivoCollision "
                    "function kivoCollision(k, o, impact, damage) "
                    "  if (objects.world[o].strength or 0) < 0 then "
                    "    for _, n in _G.ipairs(bottom) do objects.world[n].strength = 0 end "
                    "    objects.world[k].strength = 0 "
                    "  end "
                    "  hit(k, o, impact, damage) "
                    "end"},
            Leaving{"DestroyedByALinksTimer",
                    "for i, n in _G.ipairs(bottom) do "
                    "  createJoint({type = 5, name = 'link' .. i, end1 = 'far', end2 = n, x1 = 0, y1 = 0, x2 = 0, "
                    "               y2 = 0, destroyTimer = 0.2}) "
                    "end "
                    "removeObject('far')"},
            Leaving{"ReplacedUnderItsName", "for _, n in _G.ipairs(bottom) do "
                                            "  createBox(n, '', -20, 0, 1, 1, 1, 0.6, 0, true, false, 0) "
                                            "  removeObject(n) "
                                            "end"})),
    [](const testing::TestParamInfo<GameLuaLeaving::ParamType>& row) {
        // Test names join the tower's name and the leaving's name, for example
        // Four_RemovedByAScript.
        return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
    });

} // namespace
