/*
 * Checks the game's contact rules through physics. Each test makes bodies by script and steps one
 * frame or a stretch of time. It then compares the calls recorded during the step, taken with
 * takeCalls(), and reads strengths, scores and velocities back with evaluate(). A table of rows
 * runs projectile k against block b once per rule. The plain tests cover meeting projectiles,
 * block-on-block damage, objects left alone, a circle passing an immovable floor, non-colliding
 * objects, body type changes and a script error inside the rules.
 */
#include "game_core/PhysicsFixture.h"
#include "support/RowName.h"

#include <lua/LuaException.h>

#include <gtest/gtest.h>

#include <string>

using gamecore::GameLua;

namespace {

// Objects made overlapping begin to touch in the first step, before gravity
// changes their velocities: the rules see the velocities the test sets.
class GameLuaContacts : public PhysicsFixture {
protected:
    // The heavy factors give wood a damage multiplier of 2 and a velocity multiplier of 0.5, which
    // the two wood rows rely on; they hold no entry for stone, b's default material below.
    GameLuaContacts() {
        run("blockTable.damageFactors.heavy = {damageMultiplier = {wood = 2}, velocityMultiplier = {wood = 0.5}}");
    }
};

struct Hit {
    const char* name;
    // Makes the projectile k (mass 1, "heavy" damage factors) and the block b.
    const char* setUp;
    // Every call recorded during the one frame, in order, as one text.
    const char* calls;
    // b's strength after the frame, as tostring writes it.
    const char* strength;
    // k's velocity after the frame, when the rules set it.
    const char* velocity;
};

class GameLuaProjectileHit : public GameLuaContacts, public testing::WithParamInterface<Hit> {};

TEST_P(GameLuaProjectileHit, FollowsTheDamageRules) {
    const Hit& row = GetParam();
    // b at x 0.9 and k at x 0 are both 1 wide, so they overlap and touch in the first step; the
    // row's setUp runs afterwards, so it can change b's material or k's velocity.
    run("createBox('b', '', 0.9, 0, 1, 1, 1, 0, 0, true, false, 0) objects.world.b.material = 'stone' "
        "createBox('k', '', 0, 0, 1, 1, 1, 0, 0, true, true, 0) objects.world.k.damageFactors = 'heavy' "
        "setVelocity('k', 10, 0) ");
    run(row.setUp);
    frame(1.0f / 30);
    EXPECT_EQ(row.calls, takeCalls());
    EXPECT_EQ(row.strength, evaluate("objects.world.b.strength"));
    // An empty velocity leaves k unchecked; the rows that leave it empty end with b's strength
    // above 0.
    if (*row.velocity) {
        EXPECT_EQ(row.velocity, evaluate("_G.string.format('%.4g %.4g', objects.world.k.xVel, objects.world.k.yVel)"));
    }
}

// From the rows: with no defence the strength falls by the hit, so 0.2 - 1 gives -0.8. A defence
// of 0.5 gives 5 - 0.5 = 4.5. Wood doubles the hit, so 5 - 2 gives 3 and 0.5 - 2 gives -1.5. The
// text '5' stays '5', and so does 5 under a defence of 2. Both legacy rows, true and false alike,
// keep k at 10.
INSTANTIATE_TEST_SUITE_P(
    GameLua, GameLuaProjectileHit,
    testing::Values(Hit{"DefenceTakesItsShare", "objects.world.b.strength = 5 objects.world.b.defence = 0.5",
                        "kivo k b 1 0;removeBlocks;update 0.03333 0.03333", "4.5", ""},
                    // The contact stays: the two boxes share the speed.
                    Hit{"NothingLeftIsNoBreakThrough", "objects.world.b.strength = 1",
                        "kivo k b 1 1;removeBlocks;update 0.03333 0.03333", "0", "5 0.6667"},
                    Hit{"ABreakingBlockLetsTheProjectileOnAtWhatIsLeft", "objects.world.b.strength = 0.2",
                        "kivo k b 1 0;removeBlocks;update 0.03333 0.03333", "-0.8", "8 0"},
                    Hit{"TheLegacyPathKeepsTheSpeedAtOnce",
                        "objects.world.b.strength = 0.2 objects.world.k.useLegacyCollisionPath = true",
                        "kivo k b 1 0;removeBlocks;update 0.03333 0.03333", "-0.8", "10 0.6667"},
                    Hit{"FalseSelectsTheLegacyPathToo",
                        "objects.world.b.strength = 0.2 objects.world.k.useLegacyCollisionPath = false",
                        "kivo k b 1 0;removeBlocks;update 0.03333 0.03333", "-0.8", "10 0.6667"},
                    Hit{"AStrongDefenceGivesNegativeDamage",
                        "objects.world.b.strength = 5 objects.world.b.defence = 2 setVelocity('k', 15, 0)",
                        "kivo k b 1.5 -1;removeBlocks;update 0.03333 0.03333", "5", ""},
                    Hit{"TheMaterialWeighsTheProjectile",
                        "objects.world.b.strength = 5 objects.world.b.material = 'wood'",
                        "kivo k b 2 2;removeBlocks;update 0.03333 0.03333", "3", ""},
                    Hit{"TheMaterialSlowsTheBreakThrough",
                        "objects.world.b.strength = 0.5 objects.world.b.material = 'wood'",
                        "kivo k b 2 0;removeBlocks;update 0.03333 0.03333", "-1.5", "3.75 0"},
                    Hit{"ANumericTextIsNoStrength", "objects.world.b.strength = '5'",
                        "kivo k b 1 0;removeBlocks;update 0.03333 0.03333", "5", ""},
                    Hit{"ABreakWithoutImpactKeepsTheVelocity",
                        "setVelocity('k', 0, 0) objects.world.b.strength = 0.5 objects.world.b.defence = -1",
                        "kivo k b 0 0;removeBlocks;update 0.03333 0.03333", "-0.5", "0 0"}),
    testsupport::RowName());

// Each pair has one box at 4 and one at 3, mirrored between left and right. Both reports carry the
// same 0.8, and the names must come in the same side order in both pairs, whichever order the
// first shows. So the reported impact follows the faster box, not its side.
TEST_F(GameLuaContacts, ProjectilesMeetingReportTheFasterOnesImpact) {
    // Two pairs far apart, the faster one first on the left, then on the right.
    run("createBox('p1', '', 0, 0, 1, 2, 1, 0, 0, true, true, 0) createBox('q1', '', 0.9, 0, 1, 2, 1, 0, 0, true, true, 0) "
        "createBox('p2', '', 50, 0, 1, 2, 1, 0, 0, true, true, 0) createBox('q2', '', 50.9, 0, 1, 2, 1, 0, 0, true, true, 0) "
        "setVelocity('p1', 4, 0) setVelocity('q1', -3, 0) setVelocity('p2', 3, 0) setVelocity('q2', -4, 0)");
    frame(1.0f / 30);
    const std::string calls = takeCalls();
    const bool pFirst = calls.find("kivo p1 q1 0.8 0;") != std::string::npos;
    EXPECT_NE(std::string::npos, calls.find(pFirst ? "kivo p2 q2 0.8 0;" : "kivo q2 p2 0.8 0;")) << calls;
    EXPECT_NE(std::string::npos, calls.find(pFirst ? "kivo p1 q1 0.8 0;" : "kivo q1 p1 0.8 0;")) << calls;
}

// The report's 0.8 equals that of the equal 1-by-2 pairs above, where the faster box also weighs
// 2; q's larger mass does not change it.
TEST_F(GameLuaContacts, ProjectilesMeetingWeighTheFasterOnesMass) {
    // The faster p weighs 2, the slower q 4.
    run("createBox('p', '', 0, 0, 1, 2, 1, 0, 0, true, true, 0) createBox('q', '', 1.4, 0, 2, 2, 1, 0, 0, true, true, 0) "
        "setVelocity('p', 4, 0) setVelocity('q', -3, 0)");
    frame(1.0f / 30);
    const std::string calls = takeCalls();
    EXPECT_TRUE(calls.find("kivo p q 0.8 0;") != std::string::npos ||
                calls.find("kivo q p 0.8 0;") != std::string::npos)
        << calls;
}

TEST_F(GameLuaContacts, BlocksDamageEachOtherAndScore) {
    run("scoreTable.blocks.score = 100 "
        "createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) objects.world.a.strength = 10 "
        "createBox('b', '', 0.9, 0, 1, 1, 1, 0, 0, true, false, 0) objects.world.b.strength = 10 "
        "setVelocity('a', 30, 0)");
    frame(1.0f / 30);
    std::string calls = takeCalls();
    // 0 means the record begins with a block call; both blocks then lose 3, from 10 to 7, and the
    // score gains 60.
    EXPECT_EQ(0u, calls.find("block ")) << calls;
    EXPECT_NE(std::string::npos, calls.find(" 3 true;")) << calls;
    EXPECT_EQ("7 7 160", evaluate("objects.world.a.strength .. ' ' .. objects.world.b.strength .. ' ' .. "
                                  "scoreTable.blocks.score"));
}

TEST_F(GameLuaContacts, AStrengthlessBlockCountsAsDamagedWithoutScore) {
    run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) "
        "createBox('b', '', 0.9, 0, 1, 1, 1, 0, 0, true, false, 0) objects.world.b.strength = 10 "
        "objects.world.b.defence = 5 setVelocity('a', 30, 0)");
    // a has no strength field and b's defence of 5 keeps its strength at 10, yet the call still
    // ends in ' 3 true;' and the score stays 0.
    frame(1.0f / 30);
    EXPECT_NE(std::string::npos, takeCalls().find(" 3 true;"));
    EXPECT_EQ("10 0", evaluate("objects.world.b.strength .. ' ' .. scoreTable.blocks.score"));
}

TEST_F(GameLuaContacts, ObjectsWithoutAWorldTableOrWhileALevelLoadsAreLeftAlone) {
    // With a's world entry cleared, only the two calls every frame makes are left: no contact call
    // for the overlapping pair.
    run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) objects.world.a = nil "
        "createBox('b', '', 0.9, 0, 1, 1, 1, 0, 0, true, false, 0)");
    frame(1.0f / 30);
    EXPECT_EQ("removeBlocks;update 0.03333 0.03333", takeCalls());
}

TEST_F(GameLuaContacts, ImmovableMaterialStopsNoCircleOfZOrder999) {
    // Both creation orders must give the same result; the objects are removed at the end, so the
    // next pass reuses the names in an empty world.
    for (bool circleFirst : {true, false}) {
        const std::string floor = "createBox('floor', '', 0, 1, 10, 1, 0, 0, 0, true, false, 0) "
                                  "objects.world.floor.material = 'immovable' ";
        const std::string ghost = "createCircle('ghost', '', 0, 0, 0.6, 1, 0, 0, false, 999) "
                                  "objects.world.ghost.material = 'ice' ";
        const std::string ball = "createCircle('ball', '', 3, 0, 0.6, 1, 0, 0, false, 5) "
                                 "objects.world.ball.material = 'ice' ";
        run(circleFirst ? ghost + ball + floor : floor + ghost + ball);
        runFor(0.5f);
        const std::string calls = takeCalls();
        EXPECT_EQ(std::string::npos, calls.find("ghost")) << calls;
        EXPECT_NE(std::string::npos, calls.find("ball")) << calls;
        // The ghost ends lower than 1.5, past the floor at y 1, while the ball stays above 0.5; no
        // recorded call names the ghost.
        EXPECT_GT(body("ghost")->GetPosition().y, 1.5f) << "fell through";
        EXPECT_LT(body("ball")->GetPosition().y, 0.5f) << "rests on the floor";
        run("removeObject('floor') removeObject('ghost') removeObject('ball')");
    }
}

TEST_F(GameLuaContacts, ObjectsThatDoNotCollideTouchNothing) {
    // a and b differ from c only in one flag, false for them; all three overlap.
    run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, false, false, 0) "
        "createBox('b', '', 0.5, 0, 1, 1, 1, 0, 0, false, false, 0) "
        "createBox('c', '', 0, 0.5, 1, 1, 1, 0, 0, true, false, 0)");
    runFor(0.2f);
    EXPECT_EQ(std::string::npos, takeCalls().find("block"));
    // Equal heights show a and b fell together, neither held nor pushed by c or by each other.
    EXPECT_EQ(body("a")->GetPosition().y, body("b")->GetPosition().y) << "falling side by side, untouched";
}

TEST_F(GameLuaContacts, AChangeOfBodyTypeDoesNoDamage) {
    // a rests on b, which rests on the floor; only a can be damaged.
    run("createBox('floor', '', 0, 2, 10, 1, 0, 0, 0, true, false, 0) "
        "createBox('b', '', 0, 1, 1, 1, 1, 0, 0, true, false, 0) "
        "createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
    // The stack settles first; a's strength is set only afterwards, and the calls so far are
    // dropped, so only contacts after the two type changes are checked.
    runFor(0.5f);
    run("objects.world.a.strength = 10");
    takeCalls();
    // b's type is changed and then restored; the contacts Box2D rebuilds for b must not count as
    // new hits on a.
    run("setObjectParameter('b', 2, 0)");
    runFor(0.2f);
    run("setObjectParameter('b', 2, 1)");
    runFor(0.5f);
    EXPECT_EQ(std::string::npos, takeCalls().find(" a ")) << "Box2D made a's contact anew, twice";
    EXPECT_EQ("10 0", evaluate("objects.world.a.strength .. ' ' .. scoreTable.blocks.score"));

    // A contact that really begins anew still counts.
    run("setPosition('a', 0, -3) setSleeping('a', false)");
    runFor(1);
    const std::string calls = takeCalls();
    EXPECT_TRUE(calls.find("block b a ") != std::string::npos || calls.find("block a b ") != std::string::npos)
        << calls;
    EXPECT_NE("10", evaluate("objects.world.a.strength"));
}

TEST_F(GameLuaContacts, ScriptErrorsInTheRulesLeaveTheStep) {
    run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) "
        "createBox('b', '', 0.9, 0, 1, 1, 1, 0, 0, true, false, 0) scoreTable = 5");
    // scoreTable = 5 makes the rules fail on the first contact, and the LuaException leaves
    // frame(); restoring the table lets the next frame run through.
    EXPECT_THROW(frame(1.0f / 30), lua::LuaException);
    run("scoreTable = {blocks = {score = 0}}");
    frame(1.0f / 30);
}

} // namespace
