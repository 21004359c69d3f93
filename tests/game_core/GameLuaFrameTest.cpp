/*
 * Drives the per-frame entry point of the game's Lua bridge through PhysicsFixture. It checks the
 * fixed-step accumulator, the interpolation of drawn positions, what each frame publishes into the
 * script's globals and objects tables, the rolling sounds and the restart of a stopped audio
 * output. Each test builds bodies and joints with run(), advances time with frame(dt) or runFor(),
 * and reads state back from the Box2D bodies, from the render records through record(), or from
 * Lua through evaluate(). takeCalls() returns the script callbacks made so far, joined with
 * semicolons, and clears them, so a test calls it once before the frame it measures.
 */
#include "game_core/PhysicsFixture.h"
#include "support/AudioFiles.h"
#include "support/RowName.h"

#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <lua/LuaException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using gamecore::GameLua;

namespace {

class GameLuaFrame : public PhysicsFixture {};

// One row of the accumulator suite: the accumulator a first frame leaves, the next frame's dt, the
// script calls that next frame must make, and the accumulator left after it.
struct Accumulation {
    const char* name;
    float leftover;
    float dt;
    const char* calls;
    float remainder;
};

class GameLuaAccumulator : public PhysicsFixture, public testing::WithParamInterface<Accumulation> {};

// The fixed step is 1/30 s. Each whole step the accumulator holds brings one removeBlocks call and
// one world step, then update is called once with the frame's dt. For
// LeftoverCarriedIntoThreeSteps, 0.03 + 0.1 = 0.13 holds three steps of 0.0333 and leaves 0.03.
TEST_P(GameLuaAccumulator, StepsWhatIsDueAndCarriesTheRest) {
    const Accumulation& row = GetParam();
    run("createBox('box', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)");
    // Every row's leftover is below one step, so this frame only fills the accumulator, and
    // takeCalls then drops its update call.
    frame(row.leftover);
    ASSERT_EQ(row.leftover, game().stepAccumulator());
    takeCalls();
    const float yBefore = body("box")->GetPosition().y;

    frame(row.dt);
    EXPECT_EQ(row.calls, takeCalls());
    EXPECT_NEAR(row.remainder, game().stepAccumulator(), 1e-6);
    // Gravity pulls towards larger y, so a frame that stepped must leave the box with a larger y,
    // and a frame without removeBlocks must leave it where it was.
    EXPECT_EQ(std::string(row.calls).find("removeBlocks") != std::string::npos, body("box")->GetPosition().y > yBefore)
        << "the world stepped";
}

INSTANTIATE_TEST_SUITE_P(
    GameLua, GameLuaAccumulator,
    testing::Values(Accumulation{"BelowTheStep", 0, 0.02f, "update 0.02 0.02", 0.02f},
                    Accumulation{"AtTheStep", 0, 1.0f / 30, "removeBlocks;update 0.03333 0.03333", 0},
                    Accumulation{"AboveTheStep", 0, 0.05f, "removeBlocks;update 0.05 0.05", 0.0166667f},
                    Accumulation{"LeftoverCarriedIntoThreeSteps", 0.03f, 0.1f,
                                 "removeBlocks;removeBlocks;removeBlocks;update 0.1 0.1", 0.03f},
                    Accumulation{"NothingDue", 0.02f, 0, "update 0 0", 0.02f}),
    testsupport::RowName());

TEST_F(GameLuaFrame, DrawnPositionsInterpolateBetweenTheLastTwoSnapshots) {
    run("createBox('box', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)");
    // This frame is exactly one step and leaves the accumulator at 0; the next is a step and a
    // half, so half a step stays behind.
    frame(1.0f / 30);
    const float first = body("box")->GetPosition().y;
    frame(1.0f / 30 + 1.0f / 60);
    const float second = body("box")->GetPosition().y;
    const GameLua::RenderObjectData& box = record("box");
    // Multiplying by about 30 steps a second turns the 1/60 s left over into the fraction of a
    // step, 0.5, that sets the blend between the two snapshots.
    EXPECT_NEAR(0.5f, game().stepAccumulator() * 29.999998f, 1e-4);
    EXPECT_LT(first, second);
    EXPECT_NEAR(0.5f * (first + second), box.renderY, 1e-5);
    // The drawn y is also what the script reads as objects.world.box.y.
    EXPECT_EQ(box.renderY, std::stof(evaluate("objects.world.box.y")));

    // A frame without a step draws the same place.
    const float drawn = box.renderY;
    // With a dt of 0 no step happens and the accumulator keeps its half step, so the blend and the
    // drawn place stay as they were.
    frame(0);
    EXPECT_EQ(drawn, record("box").renderY);
}

TEST_F(GameLuaFrame, AQuarterStepOnDrawsAQuarterOfTheWayFromTheLastSnapshotOn) {
    run("createBox('box', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0) setVelocity('box', 6, 0)");
    frame(1.0f / 30);
    const b2Vec2 first = body("box")->GetPosition();
    // The 6 units/s to the right make x differ between the snapshots. This frame leaves 1/120 s, a
    // quarter of a step, so each drawn coordinate is three quarters of the older snapshot plus a
    // quarter of the newer.
    frame(1.0f / 30 + 1.0f / 120);
    const b2Vec2 second = body("box")->GetPosition();
    ASSERT_LT(first.x, second.x);
    EXPECT_NEAR(0.75f * first.x + 0.25f * second.x, record("box").renderX, 1e-5);
    EXPECT_NEAR(0.75f * first.y + 0.25f * second.y, record("box").renderY, 1e-5);
}

TEST_F(GameLuaFrame, AnglesInterpolateAcrossTheWrapThroughPi) {
    run("createBox('wheel', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0) setRotation('wheel', 3.0)");
    // One step turns the wheel past pi, where its snapshot angle wraps to
    // about -3.0.
    run("setAngularVelocity('wheel', 8.8)");
    frame(1.0f / 30 + 1.0f / 60);
    const GameLua::RenderObjectData& wheel = record("wheel");
    ASSERT_LT(body("wheel")->GetTransform().q.GetAngle(), -2.9f);
    // Starting at 3.0 rad and turning at 8.8 rad/s, one step of 1/30 s reaches about 3.29, which
    // wraps to about -2.99. Half a step on, the blend taken the short way round is about 3.15,
    // which reads about -3.14 after wrapping. A plain average of 3.0 and -2.99 would give about 0.
    EXPECT_NEAR(-3.1416f, wheel.renderAngle, 0.02f) << "through pi, not through 0";
    EXPECT_EQ(wheel.renderAngle, std::stof(evaluate("getAngle('wheel')")));
}

TEST_F(GameLuaFrame, TheStepPublishesScreenZoomAndTouchesAlsoWithPhysicsOff) {
    // With physics off, the screen size, the zoom and the touches are still published every frame.
    run("setPhysicsEnabled(false) zoomLevel = 1");
    // zoomLevel moves by half of currentZoom minus zoomBefore each frame: from 1 it goes to 1 + (2
    // - 1) / 2 = 1.5, then to 2 on the next frame, and it stops moving once zoomBefore equals
    // currentZoom.
    host.currentZoom = 2;
    host.zoomBefore = 1;
    // Each touch is {id, x, y}. Touches are keyed by the id as a string, so touches['7'] holds x
    // 10 and y 20, while touches[7] with a number key is nil.
    host.touches = {{7, 10, 20}, {3, -1, 5}};
    frame(0.02f);
    EXPECT_EQ("64", evaluate("screenWidth"));
    EXPECT_EQ("32", evaluate("screenHeight"));
    EXPECT_EQ("1.5", evaluate("zoomLevel"));
    EXPECT_EQ("2", evaluate("touchcount"));
    EXPECT_EQ("10 20 -1 5 nil", evaluate("touches['7'].x .. ' ' .. touches['7'].y .. ' ' .. touches['3'].x .. ' ' .. "
                                         "touches['3'].y .. ' ' .. _G.tostring(touches[7])"));
    frame(0.02f);
    EXPECT_EQ("2", evaluate("zoomLevel")) << "half the difference every frame while they differ";

    // Clearing the touches empties both touchcount and the table; next(touches) returning nil
    // shows that no old key is left.
    host.touches.clear();
    host.zoomBefore = 2;
    frame(0.02f);
    EXPECT_EQ("0 2 nil", evaluate("touchcount .. ' ' .. zoomLevel .. ' ' .. _G.tostring(_G.next(touches))"));
    EXPECT_EQ(0.0f, game().stepAccumulator()) << "physics off neither steps nor accumulates";
}

// One row: the script that makes body o, the spin it is then given, and the text of the four flags
// expected after one frame.
struct Export {
    const char* name;
    const char* create;
    float spin;
    const char* expected;
};

class GameLuaExport : public PhysicsFixture, public testing::WithParamInterface<Export> {};

// After one frame: objects.world.o.frozen, hasMovingObjects, hasMovingObjectsZeroTolerance, hasAwakeObjects.
TEST_P(GameLuaExport, FlagsFollowTheBodiesAfterOneFrame) {
    const Export& row = GetParam();
    // The level spans x from -10 to 10, so the boxes at x = ±10.5 lie outside it and are frozen.
    // The rows at y 19.99 and 20.5 place the depth limit between those two heights.
    run("setLevelLimits(-10, 0, 10, 0)");
    run(row.create);
    // std::to_string writes the spin with six decimals, such as 0.500000, which Lua reads as a
    // number.
    run("setAngularVelocity('o', " + std::to_string(row.spin) + ")");
    frame(1.0f / 30);
    EXPECT_EQ(row.expected, evaluate("_G.tostring(objects.world.o.frozen) .. ' ' .. _G.tostring(hasMovingObjects) .. "
                                     "' ' .. _G.tostring(hasMovingObjectsZeroTolerance) .. ' ' .. "
                                     "_G.tostring(hasAwakeObjects)"));
}

// A speed counts as moving above 3 units/s: 2.5 across with 2/3 down is about 2.59, and 3.2 across
// is about 3.27. Only positive spin counts. A static body is neither frozen nor counted as awake,
// and the projectile row, true in the eleventh argument, shows no zero-tolerance motion.
INSTANTIATE_TEST_SUITE_P(
    GameLua, GameLuaExport,
    testing::Values(Export{"DynamicBelowTheDepth", "createBox('o', '', 0, 20.5, 1, 1, 1, 0, 0, true, false, 0)", 0,
                           "true false true true"},
                    Export{"DynamicAtTheDepth", "createBox('o', '', 0, 19.99, 1, 1, 1, 0, 0, true, false, 0)", 0,
                           "nil false true true"},
                    Export{"StaticBelowTheDepthIsNeverFrozenNorExported",
                           "createBox('o', '', 0, 25, 1, 1, 0, 0, 0, true, false, 0)", 0, "nil false false false"},
                    Export{"LeftOfTheLevel", "createBox('o', '', -10.5, 0, 1, 1, 1, 0, 0, true, false, 0)", 0,
                           "true false true true"},
                    Export{"RightOfTheLevel", "createBox('o', '', 10.5, 0, 1, 1, 1, 0, 0, true, false, 0)", 0,
                           "true false true true"},
                    // One step of gravity adds 2/3 unit/s downwards: the speeds are about 2.6 and 3.3.
                    Export{"SlowerThanThreeUnitsASecondDoesNotMove",
                           "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setVelocity('o', 2.5, 0)", 0,
                           "nil false true true"},
                    Export{"FasterThanThreeUnitsASecondMoves",
                           "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setVelocity('o', 3.2, 0)", 0,
                           "nil true true true"},
                    Export{"SpinningCounterClockwiseMoves", "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)",
                           0.5f, "nil true true true"},
                    Export{"SpinningClockwiseDoesNotCount", "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)",
                           -0.5f, "nil false true true"},
                    Export{"SlowProjectileHasNoZeroToleranceMotion",
                           "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, true, 0)", 0, "nil false false true"}),
    testsupport::RowName());

TEST_F(GameLuaFrame, ProjectilesExportVelocityAndAngle) {
    run("createCircle('k', '', 0, 0, 0.5, 1, 0, 0, true, 0) setVelocity('k', 4, -3)");
    frame(1.0f / 30);
    // After one step, gravity has added 2/3 unit/s to the y velocity, so -3 becomes about -2.333
    // while x stays at 4; %.4g trims the float's digits for the comparison.
    EXPECT_EQ("4 -2.333", evaluate("objects.world.k.xVel .. ' ' .. _G.string.format('%.4g', objects.world.k.yVel)"));
    EXPECT_EQ(record("k").renderAngle, std::stof(evaluate("objects.world.k.angle")));
}

TEST_F(GameLuaFrame, ABodyThatFallsAsleepIsExportedOnceMore) {
    run("createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
    frame(1.0f / 30);
    // Overwriting x with 'unset' shows whether the next frame writes the body's fields again. The
    // frame after the body falls asleep still exports it and counts it awake; the frame after that
    // leaves the table alone.
    run("setSleeping('o', true) objects.world.o.x = 'unset'");
    frame(1.0f / 30);
    EXPECT_EQ("0", evaluate("objects.world.o.x")) << "exported in the frame after it fell asleep";
    EXPECT_EQ("true", evaluate("hasAwakeObjects"));
    run("objects.world.o.x = 'unset'");
    frame(1.0f / 30);
    EXPECT_EQ("unset", evaluate("objects.world.o.x"));
    EXPECT_EQ("false", evaluate("hasAwakeObjects"));
}

TEST_F(GameLuaFrame, PhysicsOffKeepsTheFlagsAndStepsNothing) {
    run("createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setAngularVelocity('o', 1)");
    frame(1.0f / 30);
    ASSERT_EQ("true", evaluate("hasMovingObjects"));
    run("setPhysicsEnabled(false)");
    const float y = body("o")->GetPosition().y;
    takeCalls();
    // With physics off, the frame makes no removeBlocks call and takes no step, the body keeps its
    // y, and hasMovingObjects keeps its value from the last stepped frame.
    frame(0.1f);
    EXPECT_EQ("true", evaluate("hasMovingObjects"));
    EXPECT_EQ(y, body("o")->GetPosition().y);
    EXPECT_EQ("update 0.1 0.1", takeCalls());
}

TEST_F(GameLuaFrame, DestroyTimersRunDownToZeroStrength) {
    // Type 5 is a link: removing a, one of its ends, starts b's destroy timer at the joint's 0.45
    // s.
    run("createBox('a', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) "
        "createBox('b', '', 5, 0, 1, 1, 0, 0, 0, true, false, 0) objects.world.b.strength = 9 "
        "createJoint({type = 5, name = 'link', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
        "             destroyTimer = 0.45}) "
        "removeObject('a')");
    EXPECT_TRUE(record("b").hasDestroyTimer);
    EXPECT_EQ(0.45f, record("b").destroyTimer);
    // After 0.4 s the timer has not run out and b keeps strength 9; by 0.5 s it has, and strength
    // reads 0.
    runFor(0.4f);
    EXPECT_EQ("9", evaluate("objects.world.b.strength"));
    runFor(0.1f);
    EXPECT_EQ("0", evaluate("objects.world.b.strength"));
    run("objects.world.b.strength = 3");
    // Even a frame without a step writes strength 0 back over the script's 3.
    frame(0);
    EXPECT_EQ("0", evaluate("objects.world.b.strength")) << "written again every frame";
}

// One row: a script run after the setup frame, the number of frames of 1/30 s run after it, and
// the names expected.
struct Changes {
    const char* name;
    const char* script;
    int frames;
    // The names every "removeBlocks" of the frames was given, together.
    const char* changed;
};

class GameLuaChanges : public PhysicsFixture, public testing::WithParamInterface<Changes> {
protected:
    // The names gathered in the script table "seen", sorted, and a fresh one.
    std::string takeSeen() {
        // Lua's pairs visits keys in no fixed order, so the names are sorted before joining to
        // make the text comparable.
        const std::string names = evaluate("(function() local t = {} for n in _G.pairs(seen) do t[#t + 1] = n end "
                                           "_G.table.sort(t) return _G.table.concat(t, ' ') end)()");
        // Resetting seen makes each call report only the names gathered since the previous call.
        run("seen = {}");
        return names;
    }
};

// A floor, a box asleep in the air above it, another asleep far off and a
// static peg, one frame on; then the row's script and frames.
TEST_P(GameLuaChanges, RemoveBlocksIsGivenTheObjectsThatMayHaveChanged) {
    const Changes& row = GetParam();
    // removeBlocks is redefined to record every key of the table it receives, so seen gathers
    // names across many frames and calls.
    run("function removeBlocks(changed) "
        "  for name in _G.pairs(changed) do seen[name] = true end "
        "end "
        "createBox('floor', '', 0, 10, 100, 1, 0, 0, 0, true, false, 0) "
        "createBox('s', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setSleeping('s', true) "
        "createBox('far', '', 40, 0, 1, 1, 1, 0, 0, true, false, 0) setSleeping('far', true) "
        "createCircle('peg', '', 30, 0, 0.5, 0, 0, 0, false, 0) "
        "seen = {}");
    frame(1.0f / 30);
    // The first frame reports all four new bodies, the sleeping and static ones included.
    ASSERT_EQ("far floor peg s", takeSeen()) << "made";
    run(row.script);
    for (int i = 0; i < row.frames; ++i)
        frame(1.0f / 30);
    EXPECT_EQ(row.changed, takeSeen());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GameLuaChanges,
    testing::Values(Changes{"NothingWhileAllRests", "", 5, ""},
                    Changes{"MovedOrTurnedByAScript", "setPosition('s', 0, -1) setRotation('far', 1)", 1, "far s"},
                    Changes{"MirroredOnceWoken", "setSleeping('far', false)", 2, "far"},
                    // The floor is static, never mirrored: it comes from the contact.
                    Changes{"MetInAContact", "createBox('drop', '', 20, 8.4, 1, 1, 1, 0, 0, true, false, 0)", 10,
                            "drop floor"},
                    // Box2D puts a polygon before a circle: the static peg is
                    // the contact's second body, and comes only from it.
                    Changes{"MetInAContactAsItsSecondBody",
                            "createBox('drop', '', 30, -3, 1, 1, 1, 0, 0, true, false, 0)", 20, "drop peg"},
                    // Neither the sleeping box nor the static peg is mirrored.
                    Changes{"GivenStrengthZeroByATimer",
                            "createJoint({type = 5, name = 'link', end1 = 'far', end2 = 's', x1 = 0, y1 = 0, x2 = 0, "
                            "             y2 = 0, destroyTimer = 0.05}) "
                            "createJoint({type = 5, name = 'pegLink', end1 = 'far', end2 = 'peg', x1 = 0, y1 = 0, "
                            "             x2 = 0, y2 = 0, destroyTimer = 0.05}) "
                            "removeObject('far')",
                            3, "peg s"}),
    testsupport::RowName());

TEST_F(GameLuaFrame, JointAnchorsAreMirroredUnlessGivenInBodyCoordinates) {
    // Type 1 is a distance joint. 'world' gives its anchors in world coordinates, while 'local',
    // with coordType 2, gives them relative to each body.
    run("createBox('a', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) "
        "createBox('b', '', 3, 4, 1, 1, 1, 0, 0, true, false, 0) "
        "createJoint({type = 1, name = 'world', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
        "             frequency = 0}) "
        "createJoint({type = 1, name = 'local', coordType = 2, end1 = 'a', end2 = 'b', x1 = 0.5, y1 = 0, "
        "             x2 = -0.5, y2 = 0})");
    // Half a second lets b fall, so the mirrored anchor must follow b's new position rather than
    // stay at (3, 4).
    runFor(0.5f);
    const b2Vec2 b = body("b")->GetPosition();
    EXPECT_NEAR(b.x, std::stof(evaluate("objects.joints.world.x2")), 1e-5);
    EXPECT_NEAR(b.y, std::stof(evaluate("objects.joints.world.y2")), 1e-5);
    // Anchors given in body coordinates are written back unchanged rather than mirrored from the
    // bodies.
    EXPECT_EQ("0.5 0 -0.5 0", evaluate("objects.joints['local'].x1 .. ' ' .. objects.joints['local'].y1 .. ' ' .. "
                                       "objects.joints['local'].x2 .. ' ' .. objects.joints['local'].y2"));
}

TEST_F(GameLuaFrame, MenuParticlesMustBeABoolean) {
    run("enableMenuParticles = nil");
    // enableMenuParticles is read every frame, and nil is refused with a LuaException.
    EXPECT_THROW(frame(0.02f), lua::LuaException);
}

TEST_F(GameLuaFrame, ASettledStackOfTenBoxesRestsWithinHalfASecond) {
    // Boxes of 1 x 1 on a static floor whose top is at y = 10.
    run("createBox('floor', '', 0, 10.5, 20, 1, 0, 0.6, 0, true, false, 0) "
        "for i = 1, 10 do createBox('box' .. i, '', 0, 10 - i + 0.5, 1, 1, 1, 0.6, 0, true, false, 0) end");
    // stoppedAt is the time at which all ten boxes last became still, reset whenever any of them
    // moves again. restingAt is the first time hasAwakeObjects reads false, which also ends the
    // loop; the loop runs at most 150 frames, or 5 s.
    float stoppedAt = -1;
    float restingAt = -1;
    for (int frameIndex = 1; frameIndex <= 150 && restingAt < 0; ++frameIndex) {
        frame(1.0f / 30);
        const float now = frameIndex / 30.0f;
        bool still = true;
        for (int i = 1; i <= 10; ++i) {
            const b2Body* box = body(("box" + std::to_string(i)).c_str());
            // Still means slower than 0.1 units/s and turning slower than 2 degrees/s, that is
            // 2/180 × π rad/s.
            still = still && box->GetLinearVelocity().Length() < 0.1f &&
                    std::fabs(box->GetAngularVelocity()) < 2.0f / 180 * b2_pi;
        }
        if (!still)
            stoppedAt = -1;
        else if (stoppedAt < 0)
            stoppedAt = now;
        if (evaluate("hasAwakeObjects") == "false")
            restingAt = now;
    }
    ASSERT_GE(stoppedAt, 0) << "the stack settled";
    ASSERT_GE(restingAt, 0) << "the stack fell asleep";
    EXPECT_LE(restingAt - stoppedAt, 0.5f);
    // Box i has its centre at 10 - i + 0.5, so the top box, box10, should stay at y = 0.5.
    EXPECT_NEAR(0.5f, body("box10")->GetPosition().y, 0.05f) << "the stack still stands";
}

TEST_F(GameLuaFrame, ASlowSpinKeepsABodyAwakeAboveTwoDegreesASecond) {
    // Frictionless: only the bodies' angular damping slows the wheels.
    run("createBox('floor', '', 0, 10.5, 40, 1, 0, 0, 0, true, false, 0) "
        "createCircle('fast', '', -5, 9.5, 0.5, 1, 0, 0, false, 0) setAngularVelocity('fast', 6 / 180 * _G.math.pi) "
        "createCircle('slow', '', 5, 9.5, 0.5, 1, 0, 0, false, 0) setAngularVelocity('slow', 1 / 180 * _G.math.pi)");
    // Half a second of damping leaves fast still above two degrees a second, while slow starts at
    // one degree a second, below that, and falls asleep.
    runFor(0.5f);
    EXPECT_TRUE(body("fast")->IsAwake()) << "still turning at about 3.7 degrees a second";
    EXPECT_FALSE(body("slow")->IsAwake()) << "1 degree a second";
}

TEST_F(GameLuaFrame, ASmallMaximumTranslationCapsTheSpeed) {
    // A maximum translation of 0.1 per step at 30 steps a second caps the speed at 0.1 × 30 = 3
    // units/s. At 2 per step the cap is 60, so 30 units/s passes almost unchanged.
    run("setMaxTranslation(0.1) createCircle('ball', '', 0, 0, 0.5, 1, 0, 0, false, 0) setVelocity('ball', 30, 0)");
    frame(1.0f / 30);
    EXPECT_NEAR(3.0f, body("ball")->GetLinearVelocity().Length(), 1e-4);
    run("setMaxTranslation(2) setVelocity('ball', 30, 0)");
    frame(1.0f / 30);
    EXPECT_GT(body("ball")->GetLinearVelocity().x, 29.0f);
}

TEST_F(GameLuaFrame, RollingSoundsFollowSpinningCirclesAndSkipWithoutAnOutput) {
    run("createCircle('wheel', '', 0, 0, 1, 1, 0, 0, false, 0) setMaterial('wheel', 'wood') "
        "setAngularVelocity('wheel', 20)");
    frame(1.0f / 30);
    // With no audio output, the frame still ends in update; the leading removeBlocks call is cut
    // off before the comparison.
    EXPECT_EQ("update 0.03333 0.03333", takeCalls().substr(std::string("removeBlocks;").size()))
        << "no output: the frame goes on without the rolling sounds";

    resources->createAudioOutput(audio::AudioConfiguration(1, 16, 22050));
    resources->startAudioOutput();
    const std::string wav =
        data.write("rolling.wav", testsupport::WavBuilder().fmt(1, 16, 22050).data(std::string(4410, '\x10')).bytes());
    resources->createAudio(wav.c_str(), "wood_rolling", false);
    frame(1.0f / 30);
    EXPECT_TRUE(resources->isAudioPlaying("wood_rolling"));
    run("setPhysicsEnabled(false)");
    frame(1.0f / 30);
    EXPECT_FALSE(resources->isAudioPlaying("wood_rolling")) << "physics off stops every rolling clip";

    run("setPhysicsEnabled(true)");
    // A clip limit of 0 on track 2 leaves room for no rolling clip, so none plays.
    resources->getAudioOutput()->setClipCountLimit(2, 0);
    frame(1.0f / 30);
    EXPECT_FALSE(resources->isAudioPlaying("wood_rolling")) << "rolling clips play on track 2 alone";
}

struct RollingVolume {
    const char* name;
    const char* wheels;
    // The loudest wood wheel, whose spin sets the clip's volume.
    const char* loudest;
    // The volume, roughly: the wheels' damping slows them a little each frame.
    float about;
};

class GameLuaRollingVolume : public PhysicsFixture, public testing::WithParamInterface<RollingVolume> {};

TEST_P(GameLuaRollingVolume, FollowsRadiusMassAndSpinUpToOne) {
    const RollingVolume& row = GetParam();
    resources->createAudioOutput(audio::AudioConfiguration(1, 16, 22050));
    resources->startAudioOutput();
    const std::string wav =
        data.write("rolling.wav", testsupport::WavBuilder().fmt(1, 16, 22050).data(std::string(4410, '\x10')).bytes());
    audio::AudioClip* clip = resources->createAudio(wav.c_str(), "wood_rolling", false);
    run(row.wheels);
    // The first frame starts the clip; the next one sets the playing clip's
    // volume from a spin the damping has slowed a little more.
    for (int frameIndex = 1; frameIndex <= 2; ++frameIndex) {
        frame(1.0f / 30);
        const float spin = body(row.loudest)->GetAngularVelocity();
        // The volume is min(1, radius × mass × 0.0025 × |spin|), so a backwards spin sounds the
        // same, and the loudest wheel of a material sets it.
        const float expected =
            std::min(1.0f, record(row.loudest).radius * body(row.loudest)->GetMass() * 0.0025f * std::fabs(spin));
        EXPECT_FLOAT_EQ(expected, resources->getAudioOutput()->getClipVolume(clip)) << "frame " << frameIndex;
        EXPECT_NEAR(row.about, expected, 0.01f) << "frame " << frameIndex;
    }
}

INSTANTIATE_TEST_SUITE_P(GameLua, GameLuaRollingVolume,
                         testing::Values(
                             // Radius 1, mass pi, 20 radians a second: 0.157 before the damping.
                             RollingVolume{"FollowsTheSpin",
                                           "createCircle('a', '', 0, 0, 1, 1, 0, 0, false, 0) setMaterial('a', 'wood') "
                                           "setAngularVelocity('a', 20)",
                                           "a", 0.152f},
                             RollingVolume{"BackwardsSpinSoundsAlike",
                                           "createCircle('a', '', 0, 0, 1, 1, 0, 0, false, 0) setMaterial('a', 'wood') "
                                           "setAngularVelocity('a', -20)",
                                           "a", 0.152f},
                             RollingVolume{
                                 "TheLoudestWheelOfAMaterialCounts",
                                 "createCircle('a', '', -5, 0, 1, 1, 0, 0, false, 0) setMaterial('a', 'wood') "
                                 "setAngularVelocity('a', 20) "
                                 "createCircle('b', '', 5, 0, 1, 1, 0, 0, false, 0) setMaterial('b', 'wood') "
                                 "setAngularVelocity('b', 10)",
                                 "a", 0.152f},
                             // Radius 2, mass 4 pi, 40 radians a second: about 2.5 before the cap.
                             RollingVolume{"NoLouderThanOne",
                                           "createCircle('a', '', 0, 0, 2, 1, 0, 0, false, 0) setMaterial('a', 'wood') "
                                           "setAngularVelocity('a', 40)",
                                           "a", 1.0f}),
                         testsupport::RowName());

TEST_F(GameLuaFrame, AStoppedOutputRestartsWhileTheApplicationWantsSound) {
    resources->createAudioOutput(audio::AudioConfiguration(1, 16, 22050));
    struct Row {
        const char* settings;
        bool wanted;
        bool started;
    };
    // A stopped output is started only when settings.audioEnabled is exactly true and the host
    // wants audio. The rows with false, a string, no settings, or a host that does not want audio
    // all leave it stopped.
    for (const Row& row :
         {Row{"settings = {audioEnabled = true}", false, false}, Row{"settings = {audioEnabled = false}", true, false},
          Row{"settings = {audioEnabled = 'yes'}", true, false}, Row{"settings = nil", true, false},
          Row{"settings = {audioEnabled = true}", true, true}}) {
        run(row.settings);
        host.wantsAudio = row.wanted;
        // A frame of 0 s is enough, because the check runs even when no step happens.
        frame(0);
        EXPECT_EQ(row.started, resources->getAudioOutput()->isStarted()) << row.settings << " " << row.wanted;
    }
}

} // namespace
