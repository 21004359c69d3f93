/*
 * Tests how createJoint, setJointParameters, checkJointLimits and destroyJoint in the Lua bridge
 * build and change Box2D joints, together with the objects.joints tables that mirror them. The
 * GameLuaJoints fixture starts each test with a static body a and a dynamic body b. It finds the
 * newest joint through b's joint list, reads a joint table's fields back as text, and measures a
 * spring's swing period from sampled heights. The tests map type numbers to kinds: 1 distance, 2
 * weld, 3 hinge, 4 slider, 5 link, and 7 a kind that keeps only its table.
 */
#include "game_core/PhysicsFixture.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using gamecore::GameLua;

namespace {

class GameLuaJoints : public PhysicsFixture {
protected:
    // Static a at (0, 0), dynamic b at (3, 4).
    GameLuaJoints() {
        run("createBox('a', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) "
            "createBox('b', '', 3, 4, 1, 1, 1, 0, 0, true, false, 0)");
    }

    // The physics joint on b that the last createJoint made.
    template <class J>
    J* joint() {
        // Box2D adds each new joint to the front of a body's joint list, so the first edge is the
        // joint made last; nullptr means b has no joint.
        b2JointEdge* edge = body("b")->GetJointList();
        // The cast does not check the kind, so the caller must name the kind the last createJoint
        // made.
        return edge ? static_cast<J*>(edge->joint) : nullptr;
    }

    // The period of a body bouncing on a spring: the mean time between its
    // passes down through the height where it comes to rest.
    float springPeriod(b2Body* weight) {
        std::vector<float> ys;
        // Samples y after each of 90 steps of 1/30 s; the last sample serves as the rest height.
        for (int i = 0; i < 90; ++i) {
            runFor(1.0f / 30);
            ys.push_back(weight->GetPosition().y);
        }
        const float rest = ys.back();
        std::vector<float> crossings;
        // Only the first 30 samples, one second, are searched for crossings where y rises through
        // the rest height. Each crossing time is interpolated linearly between the two samples
        // around it: samples 1.8 and 2.2 around a rest of 2.0 at i = 5 give (4 + 0.5) / 30 = 0.15
        // s.
        for (size_t i = 1; i < 30; ++i) {
            if (ys[i - 1] < rest && ys[i] >= rest)
                crossings.push_back((i - 1 + (rest - ys[i - 1]) / (ys[i] - ys[i - 1])) / 30.0f);
        }
        // Fewer than two crossings return 0, which matches no expected period.
        if (crossings.size() < 2)
            return 0;
        // The mean period is the span from the first crossing to the last, divided by the number
        // of gaps between them.
        return (crossings.back() - crossings.front()) / (crossings.size() - 1);
    }

    // The named fields of objects.joints[name], as text.
    std::string fields(const std::string& name, const std::vector<std::string>& keys) {
        std::string text;
        // Each pair reads key=value, with the value as evaluate renders it and pairs separated by
        // single spaces, so a missing field reads nil.
        for (const std::string& key : keys)
            text += (text.empty() ? "" : " ") + key + "=" + evaluate("objects.joints['" + name + "']." + key);
        return text;
    }
};

TEST_F(GameLuaJoints, AHingeWritesBackItsDefaults) {
    run("createJoint({type = 3, name = 'h', end1 = 'a', end2 = 'b', x1 = 1, y1 = 0, x2 = 0, y2 = 0})");
    // A hinge made without the optional fields has them written back into its table, with π in
    // float precision as the upper limit.
    EXPECT_EQ("limit=false lowerLimit=0 upperLimit=3.1415927 motor=false motorSpeed=0 maxTorque=10000 "
              "backAndForth=false collideConnected=false x1=1 y1=0 x2=0 y2=0 coordType=0 type=3",
              fields("h", {"limit", "lowerLimit", "upperLimit", "motor", "motorSpeed", "maxTorque", "backAndForth",
                           "collideConnected", "x1", "y1", "x2", "y2", "coordType", "type"}));
    b2RevoluteJoint* hinge = joint<b2RevoluteJoint>();
    ASSERT_NE(nullptr, hinge);
    EXPECT_EQ(b2Vec2(1, 0), hinge->GetAnchorA()) << "at a's local point (1, 0)";
    EXPECT_FALSE(hinge->IsLimitEnabled());
    EXPECT_EQ(10000.0f, hinge->GetMaxMotorTorque());
}

TEST_F(GameLuaJoints, ASliderWritesBackItsDefaults) {
    run("createJoint({type = 4, name = 's', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0})");
    // A slider's defaults differ from a hinge's: limit, motor and backAndForth are all on, with
    // limits from 0 to 5.
    EXPECT_EQ("limit=true lowerLimit=0 upperLimit=5 motor=true motorSpeed=0 maxTorque=10000 backAndForth=true "
              "worldAxisX=0 worldAxisY=0 collideConnected=false",
              fields("s", {"limit", "lowerLimit", "upperLimit", "motor", "motorSpeed", "maxTorque", "backAndForth",
                           "worldAxisX", "worldAxisY", "collideConnected"}));
    b2PrismaticJoint* slider = joint<b2PrismaticJoint>();
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ(10000.0f, slider->GetMaxMotorForce());
    // Running 0.2 s with these defaults shows that stepping the slider does not throw.
    runFor(0.2f);
}

TEST_F(GameLuaJoints, EqualLimitsLockTheJointInPlace) {
    run("createJoint({type = 3, name = 'h', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, limit = true, "
        "             lowerLimit = 0.5, upperLimit = 0.5})");
    b2RevoluteJoint* hinge = joint<b2RevoluteJoint>();
    ASSERT_NE(nullptr, hinge);
    EXPECT_EQ(0.5f, hinge->GetLowerLimit());
    EXPECT_EQ(0.5f, hinge->GetUpperLimit());
}

TEST_F(GameLuaJoints, AWeldJoinsAtTheMidpointOfItsAnchors) {
    // a's anchor (1, 0) lies at (1, 0) in the world and b's (0, -2) at (3, 2), so the weld sits at
    // their midpoint, (2, 1).
    run("createJoint({type = 2, name = 'w', end1 = 'a', end2 = 'b', x1 = 1, y1 = 0, x2 = 0, y2 = -2, "
        "             collideConnected = true})");
    EXPECT_EQ("x1=1 y1=0 x2=0 y2=-2 collideConnected=true", fields("w", {"x1", "y1", "x2", "y2", "collideConnected"}));
    ASSERT_NE(nullptr, joint<b2WeldJoint>());
    EXPECT_EQ(b2Vec2(2, 1), joint<b2WeldJoint>()->GetAnchorA());
}

TEST_F(GameLuaJoints, ASpringBetweenOriginsTakesTheirDistance) {
    // Without a coordType, the given points are replaced by the bodies' origins, so the length is
    // the distance from (0, 0) to (3, 4), which is 5. Here collideConnected reads 0 rather than
    // false.
    run("createJoint({type = 1, name = 'd', end1 = 'a', end2 = 'b', x1 = 9, y1 = 9, x2 = 9, y2 = 9})");
    EXPECT_EQ("x1=0 y1=0 x2=3 y2=4 frequency=4 dampingRatio=0.5 collideConnected=0",
              fields("d", {"x1", "y1", "x2", "y2", "frequency", "dampingRatio", "collideConnected"}));
    EXPECT_EQ(5.0f, joint<b2DistanceJoint>()->GetLength());
}

// One row: the coordType written into the script, any arguments after the table, the mode read
// back, the joint's length and the anchors written back.
struct CoordType {
    const char* name;
    const char* coordType;
    const char* extra;
    int rounded;
    float length;
    const char* anchors;
};

class GameLuaDistanceAnchors : public GameLuaJoints, public testing::WithParamInterface<CoordType> {};

TEST_P(GameLuaDistanceAnchors, FollowTheCoordinateMode) {
    const CoordType& row = GetParam();
    // coordType is rounded to a whole number: 0.4 gives 0, 1.5 gives 2 and -0.6 gives -1, and a
    // string counts as 0.
    run(std::string("createJoint({type = 1, name = 'd', end1 = 'a', end2 = 'b', coordType = ") + row.coordType +
        ", x1 = 1, y1 = 0, x2 = 0, y2 = 1}" + row.extra + ")");
    EXPECT_EQ(std::to_string(row.rounded), evaluate("objects.joints.d.coordType"));
    EXPECT_NEAR(row.length, joint<b2DistanceJoint>()->GetLength(), 1e-5);
    EXPECT_EQ(row.anchors, fields("d", {"x1", "y1", "x2", "y2"}));
}

INSTANTIATE_TEST_SUITE_P(
    GameLua, GameLuaDistanceAnchors,
    testing::Values(CoordType{"ZeroPointFourIsOrigins", "0.4", "", 0, 5, "x1=0 y1=0 x2=3 y2=4"},
                    CoordType{"WorldPointsFromTheArguments", "1", ", 0, 0, 0, 0, 0, 1, 3, 5", 1, 5,
                              "x1=0 y1=1 x2=3 y2=5"},
                    CoordType{"OnePointFiveIsBodyPoints", "1.5", "", 2, std::sqrt(4.0f + 25.0f), "x1=1 y1=0 x2=0 y2=1"},
                    CoordType{"MinusZeroPointSixIsNoMode", "-0.6", "", -1, 1, "x1=1 y1=0 x2=0 y2=1"},
                    CoordType{"NotANumberIsOrigins", "'2'", "", 0, 5, "x1=0 y1=0 x2=3 y2=4"}),
    testsupport::RowName());

TEST_F(GameLuaJoints, WorldPointsGiveLocalAnchorsWithoutTheBodysRotation) {
    // b, turned a quarter turn, sits at (3, 4). The world point (4, 4) lies 1 to its right, and
    // the local anchor stays (1, 0) rather than being rotated into b's frame.
    run("setRotation('b', _G.math.pi / 2) "
        "createJoint({type = 1, name = 'd', end1 = 'a', end2 = 'b', coordType = 1, x1 = 0, y1 = 0, x2 = 0, y2 = 0}, "
        "            0, 0, 0, 0, 0, 0, 4, 4)");
    EXPECT_EQ(b2Vec2(1, 0), joint<b2DistanceJoint>()->GetLocalAnchorB());
}

// Box2D's spring is implicit: at a step of h it turns by atan(omega h) per
// step, so at 30 steps a second 4 Hz swings with a period of 0.30 s, as it
// did in Box2D 2.1, and 2 Hz with 0.53 s.
float discretePeriod(float frequency) {
    // For 4 Hz, ωh = 2π × 4 / 30 ≈ 0.838 and atan gives about 0.698. Then 2π / 0.698 ≈ 9.0 steps,
    // times 1/30 s, is 0.300 s; for 2 Hz the same steps give about 15.8 steps, or 0.53 s.
    const float h = 1.0f / 30;
    return 2 * b2_pi / std::atan(2 * b2_pi * frequency * h) * h;
}

TEST_F(GameLuaJoints, ASpringOfFourHertzSwingsAtItsFrequency) {
    // The weight hangs straight below: its rotation stays out of it.
    run("createCircle('w', '', 0, 2, 0.25, 1, 0, 0, false, 0) "
        "createJoint({type = 1, name = 'spring', end1 = 'a', end2 = 'w', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
        "             dampingRatio = 0})");
    ASSERT_NEAR(0.300f, discretePeriod(4), 0.001f);
    // No frequency is given, so the spring uses the 4 Hz that a distance joint writes back by
    // default.
    EXPECT_NEAR(discretePeriod(4), springPeriod(body("w")), 0.015f);
}

TEST_F(GameLuaJoints, ASpringKeepsItsFrequencyWhateverTheBodyWeighs) {
    // A circle of radius 1 and density 5 is far heavier than the weight above, yet at 2 Hz the
    // period stays the discrete one, about 0.53 s.
    run("createCircle('w', '', 0, 2, 1, 5, 0, 0, false, 0) "
        "createJoint({type = 1, name = 'spring', end1 = 'a', end2 = 'w', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
        "             dampingRatio = 0, frequency = 2})");
    EXPECT_NEAR(discretePeriod(2), springPeriod(body("w")), 0.02f);
}

TEST_F(GameLuaJoints, ASpringsStiffnessCountsTheTurnOfItsBodies) {
    // A 2 x 2 box of mass 4 and inertia 8 / 3 hangs by its right edge: felt
    // there along the spring, it weighs 1 / (1 / 4 + 1 / (8 / 3)) = 1.6.
    run("createBox('box', '', 5, 0, 2, 2, 1, 0, 0, true, false, 0) "
        "createJoint({type = 1, name = 'spring', coordType = 1, end1 = 'a', end2 = 'box', x1 = 0, y1 = 0, "
        "             x2 = 0, y2 = 0, frequency = 4, dampingRatio = 0.5}, 0, 0, 0, 0, 6, -2, 6, 0)");
    // The world points (6, -2) and (6, 0) hang the spring vertically from the middle of the box's
    // right edge, so the box's turn adds to what the spring feels.
    frame(1.0f / 30);
    const b2DistanceJoint* spring = static_cast<b2DistanceJoint*>(body("box")->GetJointList()->joint);
    const float omega = 2 * b2_pi * 4;
    // With ω = 2π × 4 ≈ 25.13, the stiffness is 1.6 ω² ≈ 1011 and the damping 2 × 1.6 × 0.5 × ω ≈
    // 40.2.
    EXPECT_NEAR(1.6f * omega * omega, spring->GetStiffness(), 0.5f);
    EXPECT_NEAR(2 * 1.6f * 0.5f * omega, spring->GetDamping(), 0.01f);
}

TEST_F(GameLuaJoints, ARigidRodKeepsItsLengthUnderLoad) {
    // A heavy pendulum, swinging from the side.
    run("createBox('bob', '', 3, 0, 1, 1, 50, 0, 0, true, false, 0) "
        "createJoint({type = 1, name = 'rod', end1 = 'a', end2 = 'bob', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
        "             frequency = 0})");
    float longest = 0;
    float shortest = 100;
    // Over 60 frames of 1/30 s, the bob's distance from a's origin is tracked at both extremes;
    // with a density of 50 the load is heavy, yet the rod must hold it at 3.
    for (int i = 0; i < 60; ++i) {
        runFor(1.0f / 30);
        const float length = body("bob")->GetPosition().Length();
        longest = std::max(longest, length);
        shortest = std::min(shortest, length);
    }
    EXPECT_NEAR(3.0f, longest, 0.01f);
    EXPECT_NEAR(3.0f, shortest, 0.01f);
    // The bob starts level with a, at y 0, and swings down into positive y.
    EXPECT_GT(body("bob")->GetPosition().y, 1.0f) << "it swung";
}

TEST_F(GameLuaJoints, ParametersChangeTheJointAndItsTable) {
    run("createJoint({type = 3, name = 'h', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "setJointParameters({name = 'h', motor = true, motorSpeed = 2, maxTorque = 50, limit = true, "
        "                    lowerLimit = -1, upperLimit = 1.5, backAndForth = 'ignored'}) "
        "setJointParameters({name = 'h', limit = 1, motorSpeed = '3'})");
    // setJointParameters skips fields of the wrong type: limit = 1 and motorSpeed = '3' leave the
    // limit on and the speed at 2, and backAndForth = 'ignored' leaves it false.
    b2RevoluteJoint* hinge = joint<b2RevoluteJoint>();
    EXPECT_TRUE(hinge->IsMotorEnabled());
    EXPECT_EQ(2.0f, hinge->GetMotorSpeed());
    EXPECT_EQ(50.0f, hinge->GetMaxMotorTorque());
    EXPECT_TRUE(hinge->IsLimitEnabled());
    EXPECT_EQ(-1.0f, hinge->GetLowerLimit());
    EXPECT_EQ(1.5f, hinge->GetUpperLimit());
    EXPECT_EQ("motor=true motorSpeed=2 maxTorque=50 limit=true lowerLimit=-1 upperLimit=1.5 backAndForth=false",
              fields("h", {"motor", "motorSpeed", "maxTorque", "limit", "lowerLimit", "upperLimit", "backAndForth"}));
    // A lower limit above the upper limit is refused with an error naming the joint, and the hinge
    // keeps its old lower limit.
    EXPECT_EQ("setJointParameters h: the lower limit 2 is above the upper limit 1.5",
              errorOf("setJointParameters({name = 'h', lowerLimit = 2})"));
    EXPECT_EQ(-1.0f, hinge->GetLowerLimit());
    // An unknown joint name is passed over without an error.
    run("setJointParameters({name = 'nothing', motor = false})");
}

TEST_F(GameLuaJoints, ASpringBecomesARodAtZeroHertz) {
    run("createJoint({type = 1, name = 'd', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "setJointParameters({name = 'd', frequency = 0, dampingRatio = 0.1})");
    // At 0 Hz, the distance joint's minimum and maximum lengths both equal its length of 5, which
    // makes it a rod. A frequency above zero frees them again, to below 0.01 and above 1e30.
    b2DistanceJoint* rod = joint<b2DistanceJoint>();
    EXPECT_EQ(5.0f, rod->GetMinLength());
    EXPECT_EQ(5.0f, rod->GetMaxLength());
    EXPECT_EQ("frequency=0 dampingRatio=0.1", fields("d", {"frequency", "dampingRatio"}));
    run("setJointParameters({name = 'd', frequency = 3})");
    EXPECT_LT(rod->GetMinLength(), 0.01f);
    EXPECT_GT(rod->GetMaxLength(), 1e30f);
}

TEST_F(GameLuaJoints, MotorsTurnBackAtTheirLimits) {
    run("createJoint({type = 3, name = 'h', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
        "             limit = true, motor = true, motorSpeed = 2}) "
        "setRotation('b', 3.2) checkJointLimits('h')");
    // b, turned to 3.2 rad, lies past the default upper limit π, so with the motor on
    // checkJointLimits turns a speed of 2 into -2. With the motor off nothing changes, and a speed
    // of 0 stays 0.
    b2RevoluteJoint* hinge = joint<b2RevoluteJoint>();
    EXPECT_EQ(-2.0f, hinge->GetMotorSpeed());
    run("setJointParameters({name = 'h', motor = false, motorSpeed = 2}) checkJointLimits('h')");
    EXPECT_EQ(2.0f, hinge->GetMotorSpeed()) << "only with the motor on";
    run("setJointParameters({name = 'h', motor = true, motorSpeed = 0}) checkJointLimits('h')");
    EXPECT_EQ(0.0f, hinge->GetMotorSpeed());

    run("destroyJoint('h') "
        "createJoint({type = 4, name = 's', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
        "             worldAxisX = 1, limit = false, motorSpeed = -1, lowerLimit = 0.5}) "
        "checkJointLimits('s')");
    // The slider runs along world x with b below the lower limit of 0.5, so the speed -1 turns to
    // 1 even with the limit off. Later the upper limit -1 lies below b's place, so 1 turns back to
    // -1.
    b2PrismaticJoint* slider = joint<b2PrismaticJoint>();
    EXPECT_EQ(1.0f, slider->GetMotorSpeed()) << "below the lower limit, limit off";
    run("checkJointLimits('s')");
    EXPECT_EQ(1.0f, slider->GetMotorSpeed()) << "a positive speed turns only at an enabled upper limit";
    run("setJointParameters({name = 's', limit = true, upperLimit = -1, lowerLimit = -2}) checkJointLimits('s')");
    EXPECT_EQ(-1.0f, slider->GetMotorSpeed());
}

TEST_F(GameLuaJoints, DestroyingAJointOrALink) {
    run("createBox('c', '', 9, 0, 1, 1, 1, 0, 0, true, false, 0) "
        "createJoint({type = 3, name = 'h', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createJoint({type = 5, name = 'link', end1 = 'b', end2 = 'c', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createJoint({type = 7, name = 'odd', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "destroyJoint('h') destroyJoint('link') destroyJoint('nothing')");
    EXPECT_EQ(nullptr, joint<b2Joint>());
    EXPECT_EQ("nil nil table", evaluate("_G.tostring(objects.joints.h) .. ' ' .. _G.tostring(objects.joints.link) .. "
                                        "' ' .. _G.type(objects.joints.odd)"));
    // Removing b, an end of the kindless joint, removes its table. c gets no destroy timer because
    // the link from b to c was destroyed first.
    run("removeObject('b')");
    EXPECT_FALSE(record("c").hasDestroyTimer) << "the link is gone";
    EXPECT_EQ("nil", evaluate("_G.tostring(objects.joints.odd)")) << "a joint of no kind goes with its object";
}

// Two joints of one name used to leave a record behind when a level event
// destroyed one, and every frame then failed on its missing table.
TEST_F(GameLuaJoints, AJointOfAUsedNameReplacesTheOldOne) {
    // Each createJoint with a name already in use destroys the earlier joint, so four calls leave
    // two joints in the world, and the tables hold the later types, 1 and 4.
    run("createJoint({type = 3, name = 'j', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createJoint({type = 1, name = 'j', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createJoint({type = 5, name = 'k', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
        "createJoint({type = 4, name = 'k', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0})");
    b2World* world = body("b")->GetWorld();
    EXPECT_EQ(2, world->GetJointCount());
    EXPECT_EQ("1 4", evaluate("objects.joints.j.type .. ' ' .. objects.joints.k.type"));
    frame(1.0f / 30);

    run("destroyJoint('j') destroyJoint('k')");
    EXPECT_EQ(0, world->GetJointCount());
    EXPECT_EQ("nil nil", evaluate("_G.tostring(objects.joints.j) .. ' ' .. _G.tostring(objects.joints.k)"));
    frame(1.0f / 30);
    // Removing a would start b's destroy timer if a link from a to b were still named k;
    // destroying k removed that link.
    run("removeObject('a')");
    EXPECT_FALSE(record("b").hasDestroyTimer) << "the link went with its name";
}

TEST_F(GameLuaJoints, AJointOfNoKindKeepsItsTableOnly) {
    // A joint whose type is no known kind, and whose end2 names no body, still gets a table. It
    // holds the name, both ends, the type and coordType 0, but no anchors.
    run("createJoint({type = 7, name = 'odd', end1 = 'a', end2 = 'missing', x1 = 0, y1 = 0, x2 = 0, y2 = 0})");
    EXPECT_EQ("name=odd end1=a end2=missing type=7 coordType=0 x1=nil",
              fields("odd", {"name", "end1", "end2", "type", "coordType", "x1"}));
    // setJointParameters, checkJointLimits and a frame all pass over such a joint, and
    // destroyJoint then removes its table.
    run("setJointParameters({name = 'odd', motor = true}) checkJointLimits('odd')");
    frame(1.0f / 30);
    run("destroyJoint('odd')");
    EXPECT_EQ("nil", evaluate("_G.tostring(objects.joints.odd)"));
}

} // namespace
