/*
 * Tests the limits that script calls into the Box2D world enforce. GameLuaExtremes runs each
 * Extreme row's call in a death-test child process. There, outcome compares the script error with
 * the row's expected start, steps the world, checks that every body stays finite, and reports
 * through the exit code, so a Box2D abort fails only that row. GameLuaCaps fills a level up to one
 * cap and expects the exact error for the next call. It then runs a call that must still work at
 * the cap, followed by one frame.
 */
#include <GameLimits.h>

#include "game_core/PhysicsFixture.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using gamecore::GameLua;

namespace {

// A script call with a number Box2D would choke on, or one at the edge of
// what the game allows, and the start of the script error it raises ("" for
// a body or joint that works).
struct Extreme {
    // Row name used by testsupport::RowName for the generated test name.
    const char* name;
    // Lua run after the fixture's setup; it may call the hinge() and dress() helpers the
    // constructor defines.
    const char* call;
    // Expected start of the error text, compared as a prefix. "" demands that the call raise no
    // error at all.
    const char* error;
};

// A static ground and a dynamic box b resting on it; a hinge h joins them
// when a row asks for one.
class GameLuaExtremes : public PhysicsFixture, public testing::WithParamInterface<Extreme> {
protected:
    // Every row starts from this world. The helpers below are only defined here and run only when
    // a row's call invokes them.
    GameLuaExtremes() {
        // dress() gives every entry in objects.world the material 'm' and the damage factors 'd',
        // registered just before with empty multiplier tables, so that a projectile's contact has
        // data to read. hinge() builds the motorised type 3 joint 'h' that the setJointParameters
        // rows change.
        run("createBox('ground', '', 0, 5, 100, 1, 0, 0.5, 0, true, false, 0) "
            "createBox('b', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0) "
            "function hinge() "
            "    createJoint({type = 3, name = 'h', end1 = 'ground', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
            "                 motor = true}) "
            "end "
            "blockTable.damageFactors.d = {damageMultiplier = {}, velocityMultiplier = {}} "
            "function dress() "
            "    for _, w in _G.pairs(objects.world) do w.material = 'm' w.damageFactors = 'd' end "
            "end");
    }

    // Runs the row, then two seconds of the world; exits 0 when the row gave
    // what it should and the world stayed finite, 1 otherwise.
    [[noreturn]] void outcome(const Extreme& row) {
        // outcomeOf runs the call and yields the script error text, with "" meaning none, as the
        // checks below rely on.
        const std::string error = outcomeOf(row.call);
        // The first test requires error to start with row.error, so "setPosition b: the x 1e+06 is
        // outside" matches a message that goes on with the range. With row.error "" that prefix
        // test always passes, so the second test is what demands an empty error: a row expecting
        // "" that gets "x" has empty() false against !*"" true, and exits 1.
        if (error.compare(0, std::string(row.error).size(), row.error) != 0 || (error.empty() != !*row.error)) {
            // Nothing matches against stderr, so this line only shows in the failure output what
            // the script actually said.
            std::fprintf(stderr, "script error: \"%s\"\n", error.c_str());
            // _Exit ends the child at once, without destructors or atexit handlers, and its code
            // is what EXPECT_EXIT checks.
            std::_Exit(1);
        }
        // Rejected rows step too: whatever a rejected call may have left in the world must not
        // turn into non-finite numbers during the simulation. An accepted row's values must also
        // survive the solver, not just the checks.
        runFor(2);
        // Walks the whole body list of ground's world, so b, any projectile k and whatever the row
        // built are all checked, not just the named bodies.
        for (const b2Body* b = body("ground")->GetWorld()->GetBodyList(); b; b = b->GetNext()) {
            // b2Vec2::IsValid fails on NaN or infinite components, which is how an overflow in the
            // solver shows.
            if (!b->GetPosition().IsValid() || !b->GetLinearVelocity().IsValid()) {
                std::fprintf(stderr, "a body left the numbers\n");
                std::_Exit(1);
            }
        }
        // outcome must not return, because a death-test statement that finishes without dying
        // counts as a failure.
        std::_Exit(0);
    }
};

// Debian's Box2D aborts the process on a failed assertion: each row runs in
// a process of its own, so that an abort fails the row, not the suite.
TEST_P(GameLuaExtremes, AreAScriptErrorOrAWorkingBody) {
    // The threadsafe style re-runs the test binary for the child instead of only forking. The
    // child then runs just this row from a fresh start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty regex accepts any stderr, so only the exit code decides the row.
    EXPECT_EXIT(outcome(GetParam()), testing::ExitedWithCode(0), "");
}

// A projectile k flying at the speed limit into what the row made at x, and
// what the contact rules read.
#define PROJECTILE(x, y) \
    "createCircle('k', '', " #x ", " #y ", 0.5, 1, 0, 0, true, 0) setVelocity('k', 10000, 0) dress() "

// Rejected rows push one argument past its range, and the message prints it in %g form (1e6
// becomes "1e+06"). Accepted rows sit right at a bound and often add PROJECTILE aimed at what they
// made. In HeavyBoxAtTheEdge, k starts at x 9000 and flies toward the box at x 10000.
// WeightlessCircle's mass is pi times the radius 1e-5 squared times the next argument 1, giving
// 3.14159e-10, below the 1e-06 floor. WeightlessBox gives 1 × 1 × 1e-30.
INSTANTIATE_TEST_SUITE_P(
    GameLua, GameLuaExtremes,
    testing::Values(
        Extreme{"BoxAtAMillion", "createBox('x', '', 1e6, 0, 1, 1, 1, 0, 0, true, false, 0)",
                "createBox x: the x 1e+06 is outside -10000 to 10000"},
        Extreme{"BoxAt1e19", "createBox('x', '', 0, 1e19, 1, 1, 1, 0, 0, true, false, 0)",
                "createBox x: the y 1e+19 is outside -10000 to 10000"},
        Extreme{"BoxAt1e38", "createBox('x', '', -1e38, 0, 1, 1, 0, 0, 0, true, false, 0)",
                "createBox x: the x -1e+38 is outside -10000 to 10000"},
        Extreme{"HeavyBoxAtTheEdge",
                "createBox('x', '', 10000, -10000, 1000, 1000, 100000, 1000, 1000, true, false, 0) " PROJECTILE(9000,
                                                                                                                -10000),
                ""},
        Extreme{"WideBox", "createBox('x', '', 0, 0, 1e19, 1, 1, 0, 0, true, false, 0)",
                "createBox x: the width 1e+19 is outside 0 to 1000"},
        Extreme{"TallStaticBox", "createBox('x', '', 0, 0, 1, 1e6, 0, 0, 0, true, false, 0)",
                "createBox x: the height 1e+06 is outside 0 to 1000"},
        Extreme{"StaticBoxWithoutSize", "createBox('x', '', 3, 0, 0, 0, 0, 0, 0, true, false, 0)", ""},
        Extreme{"DenseBox", "createBox('x', '', 3, 0, 1, 1, 1e38, 0, 0, true, false, 0)",
                "createBox x: the density 1e+38 is outside 0 to 100000"},
        Extreme{"WeightlessBox", "createBox('x', '', 3, 0, 1, 1, 1e-30, 0, 0, true, false, 0)",
                "createBox x: the mass 1e-30 is below 1e-06"},
        Extreme{"BoxTooThinToTurn", "createBox('x', '', 3, 0, 1e-4, 1e-3, 1, 0, 0, true, false, 0)",
                "createBox x: the shape has no area"},
        Extreme{"SmallestBox", "createBox('x', '', 3, 0, 2e-3, 2e-3, 1, 0, 0, true, false, 0) " PROJECTILE(1, 0), ""},
        Extreme{"NegativeFriction", "createBox('x', '', 3, 0, 1, 1, 1, -1, 0, true, false, 0)",
                "createBox x: the friction -1 is outside 0 to 1000"},
        Extreme{"EndlessFriction", "createBox('x', '', 3, 0, 1, 1, 1, 1e38, 0, true, false, 0)",
                "createBox x: the friction 1e+38 is outside 0 to 1000"},
        Extreme{"EndlessRestitution", "createBox('x', '', 3, 0, 1, 1, 1, 0, 1e38, true, false, 0)",
                "createBox x: the restitution 1e+38 is outside 0 to 1000"},
        Extreme{"HugeCircle", "createCircle('x', '', 0, 0, 1e20, 1, 0, 0, false, 0)",
                "createCircle x: the radius 1e+20 is outside 0 to 1000"},
        Extreme{"CircleAt1e38", "createCircle('x', '', 1e38, 0, 1, 1, 0, 0, false, 0)",
                "createCircle x: the x 1e+38 is outside -10000 to 10000"},
        Extreme{"LargestCircle", "createCircle('x', '', -8000, 0, 1000, 100000, 0, 0, false, 0) " PROJECTILE(-9500, 0),
                ""},
        Extreme{"WeightlessCircle", "createCircle('x', '', 3, 0, 1e-5, 1, 0, 0, false, 0)",
                "createCircle x: the mass 3.14159e-10 is below 1e-06"},
        Extreme{"CircleWithoutRadius", "createCircle('x', '', 3, 0, 0, 1, 0, 0, true, 0) " PROJECTILE(1, 0), ""},
        Extreme{"PolygonReachingFar",
                "clearVertices() addVertex(0, 0) addVertex(1e19, 0) addVertex(0, 1) "
                "createPolygon('x', '', 3, 0, 1, 1, 1, 0, 0, true, false, 0)",
                "createPolygon x: the vertex x 1e+19 is outside -1000 to 1000"},
        Extreme{"PolygonAt1e38",
                "clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1) "
                "createPolygon('x', '', 3, 1e38, 1, 1, 1, 0, 0, true, false, 0)",
                "createPolygon x: the y 1e+38 is outside -10000 to 10000"},
        Extreme{"PolygonFarFromItsOrigin",
                "clearVertices() addVertex(10, 10) addVertex(10.01, 10) addVertex(10, 10.01) "
                "createPolygon('x', '', 3, 0, 1, 1, 1, 0, 0, true, false, 0)",
                "createPolygon x: the shape is too thin for its distance from the body's origin"},
        Extreme{"LargestPolygon",
                "clearVertices() addVertex(-1000, -1000) addVertex(1000, -1000) addVertex(0, 1000) "
                "createPolygon('x', '', 5000, 0, 1, 1, 100000, 0, 0, true, false, 0) " PROJECTILE(3900, 0),
                ""},
        Extreme{"MovedAMillionAway", "setPosition('b', 1e6, 0)", "setPosition b: the x 1e+06 is outside"},
        Extreme{"Moved1e38Away", "setPosition('b', 0, -1e38)", "setPosition b: the y -1e+38 is outside"},
        Extreme{"MovedToTheEdge", "setPosition('b', -10000, 10000) " PROJECTILE(-9990, 10000), ""},
        Extreme{"EndlessVelocity", "setVelocity('b', 1e38, 0)",
                "setVelocity b: the velocity 1e+38 is outside -10000 to 10000"},
        Extreme{"EndlessSpin", "setAngularVelocity('b', -1e38)",
                "setAngularVelocity b: the angular velocity -1e+38 is outside -10000 to 10000"},
        Extreme{"FastestSpin", "setAngularVelocity('b', 10000) setVelocity('b', 0, -10000)", ""},
        Extreme{"EndlessImpulse", "applyImpulse('b', 1e38, 0, 0, 0)",
                "applyImpulse b: (1e+38, 0) changes the speed by more than 10000"},
        Extreme{"ImpulseFarAway", "applyImpulse('b', 1, 0, 1e19, 0)",
                "applyImpulse b: the x 1e+19 is outside -10000 to 10000"},
        Extreme{"TwistingImpulse", "applyImpulse('b', 0, 1, 10000, 0)",
                "applyImpulse b: (0, 1) changes the speed by more than 10000"},
        Extreme{"StrongImpulse", "applyImpulse('b', 9000, 0, 0, 0)", ""},
        Extreme{"EndlessForce", "applyForce('b', 0, -1e38, 0, 0)",
                "applyForce b: (0, -1e+38) changes the speed by more than 10000"},
        Extreme{"StrongForce", "for i = 1, 30 do applyForce('b', 9000, 0, 0, 0) end", ""},
        Extreme{"SpringToFarAway",
                "createJoint({type = 1, coordType = 1, name = 'j', end1 = 'ground', end2 = 'b', x1 = 0, y1 = 0, "
                "             x2 = 0, y2 = 0}, 0, 0, 0, 0, 1e20, 0, 0, 0)",
                "createJoint j: the x1 1e+20 is outside -10000 to 10000"},
        Extreme{"SpringOfEndlessFrequency",
                "createJoint({type = 1, name = 'j', end1 = 'ground', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
                "             frequency = 1e38})",
                "createJoint j: the frequency 1e+38 is outside 0 to 1000"},
        Extreme{"SpringOfNegativeDamping",
                "createJoint({type = 1, name = 'j', end1 = 'ground', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
                "             dampingRatio = -1})",
                "createJoint j: the dampingRatio -1 is outside 0 to 1000"},
        Extreme{"StiffestSpring",
                "createJoint({type = 1, coordType = 2, name = 'j', end1 = 'ground', end2 = 'b', x1 = 10000, "
                "             y1 = -10000, x2 = 0, y2 = 0, frequency = 1000, dampingRatio = 1000})",
                ""},
        Extreme{"WeldFarAway",
                "createJoint({type = 2, name = 'j', end1 = 'ground', end2 = 'b', x1 = 1e19, y1 = 0, x2 = 0, y2 = 0})",
                "createJoint j: the x1 1e+19 is outside -10000 to 10000"},
        Extreme{"HingeOfEndlessSpeed",
                "createJoint({type = 3, name = 'j', end1 = 'ground', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
                "             motor = true, motorSpeed = 1e38})",
                "createJoint j: the motorSpeed 1e+38 is outside -10000 to 10000"},
        Extreme{"HingeOfEndlessTorque",
                "createJoint({type = 3, name = 'j', end1 = 'ground', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
                "             motor = true, maxTorque = 1e38})",
                "createJoint j: the maxTorque 1e+38 is outside 0 to 1e+12"},
        Extreme{"HingeOfEndlessLimits",
                "createJoint({type = 3, name = 'j', end1 = 'ground', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
                "             limit = true, lowerLimit = -1e38})",
                "createJoint j: the lowerLimit -1e+38 is outside -10000 to 10000"},
        Extreme{"StrongestHinge",
                "createJoint({type = 3, name = 'j', end1 = 'ground', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
                "             motor = true, motorSpeed = 10000, maxTorque = 1e12, limit = true, "
                "             lowerLimit = -10000, upperLimit = 10000})",
                ""},
        Extreme{"SliderOfEndlessAxis",
                "createJoint({type = 4, name = 'j', end1 = 'ground', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
                "             worldAxisX = 1e38})",
                "createJoint j: the worldAxisX 1e+38 is outside -10000 to 10000"},
        Extreme{"SliderOfATinyAxis",
                "createJoint({type = 4, name = 'j', end1 = 'ground', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
                "             worldAxisX = 1e-30, motorSpeed = 10000, maxTorque = 1e12})",
                ""},
        Extreme{"ParametersOfEndlessSpeed", "hinge() setJointParameters({name = 'h', motorSpeed = 1e38})",
                "setJointParameters h: the motorSpeed 1e+38 is outside -10000 to 10000"},
        Extreme{"ParametersOfNegativeTorque", "hinge() setJointParameters({name = 'h', maxTorque = -1})",
                "setJointParameters h: the maxTorque -1 is outside 0 to 1e+12"}),
    testsupport::RowName());

#undef PROJECTILE

// A level filled to one of its caps, the call one past it, and a call that
// still works there: a name in use is replaced, a new shot starts afresh.
struct Cap {
    // Row name used by testsupport::RowName.
    const char* name;
    // Script that brings the level to exactly the cap; run must succeed on it.
    const char* fill;
    // Call that would take the level one past the cap.
    const char* over;
    // Whole expected error text, compared with EXPECT_EQ, unlike the prefix match of Extreme.
    const char* error;
    // Call that must still succeed at the cap. It reuses a name, frees a slot or starts a new
    // shot, so nothing goes past the limit.
    const char* within;
};

// Unlike GameLuaExtremes, this fixture adds no ground or box, and each row runs in the test's own
// process.
class GameLuaCaps : public PhysicsFixture, public testing::WithParamInterface<Cap> {};

TEST_P(GameLuaCaps, GoingPastACapIsAScriptErrorNamingIt) {
    const Cap& row = GetParam();
    // Assumes fill raises no error: the within call below counts on the level sitting exactly at
    // the cap.
    run(row.fill);
    // errorOf returns the error text of over, which must name the cap that was hit.
    EXPECT_EQ(row.error, errorOf(row.over));
    // Runs after the rejected call, so it also shows that the rejection left the level usable.
    run(row.within);
    // One frame of 1/30 runs the level at its cap after the within call.
    frame(1.0f / 30);
}

// In Objects, 'o7' is already in use, so it is replaced and the count stays at 5000.
// ObjectsBesideProjectiles holds 5000 objects plus 99 projectiles, and 'k100' is still accepted as
// the hundredth projectile. In Joints, 'j7' is rebuilt with its ends swapped. ThemeSprites frees a
// slot by removing 's2'. ShotTrajectory adds two points per pass, and 2500 passes reach 5000, so
// startNewTrajectory must empty the shot before another point fits.
INSTANTIATE_TEST_SUITE_P(
    GameLua, GameLuaCaps,
    testing::Values(
        Cap{"Objects", "for i = 1, 5000 do createBox('o' .. i, '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) end",
            "createCircle('x', '', 0, 0, 1, 0, 0, 0, false, 0)", "createCircle x: a level holds at most 5000 objects",
            "createCircle('o7', '', 0, 0, 1, 0, 0, 0, false, 0)"},
        // Projectiles count apart: a level at its cap still takes its shots.
        Cap{"ObjectsBesideProjectiles",
            "for i = 1, 5000 do createBox('o' .. i, '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) end "
            "for i = 1, 99 do createCircle('k' .. i, '', 0, 0, 1, 0, 0, 0, true, 0) end",
            "createBox('x', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)",
            "createBox x: a level holds at most 5000 objects", "createCircle('k100', '', 0, 0, 1, 0, 0, 0, true, 0)"},
        Cap{"Projectiles", "for i = 1, 100 do createCircle('k' .. i, '', 0, 0, 1, 0, 0, 0, true, 0) end",
            "createCircle('x', '', 0, 0, 1, 0, 0, 0, true, 0)",
            "createCircle x: at most 100 projectiles are in play at once",
            "createBox('o', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) createCircle('k7', '', 0, 0, 1, 0, 0, 0, true, 0)"},
        Cap{"Joints",
            "for i = 1, 2000 do "
            "    createJoint({type = 5, name = 'j' .. i, end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
            "end",
            "createJoint({type = 5, name = 'x', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0})",
            "createJoint x: a level holds at most 2000 joints",
            "createJoint({type = 5, name = 'j7', end1 = 'b', end2 = 'a', x1 = 0, y1 = 0, x2 = 0, y2 = 0})"},
        Cap{"ThemeSprites",
            "blockTable.themes = {t = {color = {r = 0, g = 0, b = 0}, groundColor = {r = 0, g = 0, b = 0}, "
            "                          bgLayers = {{'back', 'none'}}, fgLayers = {{'front', 'none'}}}} "
            "setTheme('t') "
            "for i = 1, 1000 do createThemeSprite('s' .. i, 'none', i, 0, 1, 1, 0, i % 2) end",
            "createThemeSprite('x', 'none', 0, 0, 1, 1, 0, 0)",
            "createThemeSprite x: a level holds at most 1000 theme sprites",
            "removeThemeSprite('s2', 0) createThemeSprite('x', 'none', 0, 0, 1, 1, 0, 0)"},
        Cap{"ShotTrajectory", "for i = 1, 2500 do addToTrajectory(1, i, 0) addPuffToTrajectory(3, i, 0) end",
            "addToTrajectory(2, 0, 0)", "addToTrajectory: a shot's trajectory holds at most 5000 points",
            "startNewTrajectory() addPuffToTrajectory(2, 0, 0)"}),
    testsupport::RowName());

} // namespace
