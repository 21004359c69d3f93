/*
 * Drives the particle system through its script calls and checks the resulting regular and weather
 * lists, the drawn pixels and the cached definitions. The fixture packs one sprite sheet of four
 * coloured sprites and defines the script helper effect plus an empty particleTable. Each test
 * puts definitions under particleTable.particles and calls _G.particles.addParticles with a name,
 * an amount, a birth rectangle (x, y, width, height, rotation in radians), a flag that skips the
 * limits and a flag that picks the weather list. The limit cases run as rows of one parameterised
 * test; the rest cover seeded randomness, animation frames, defaults, errors, motion, size caps
 * and drawing.
 */
#include <Particles.h>

#include "game_core/GameFixture.h"
#include "support/ImageFiles.h"
#include "support/RowName.h"

#include <game/SpriteSheet.h>
#include <math/RandomUtil.h>

#include <cmath>
#include <cstdlib>
#include <string>

using gamecore::ParticleData;
using gamecore::Particles;
using gamecore::ParticleSystemData;

namespace {

// Four 4 x 4 sprites, red, green, blue and white, each with its pivot in the middle.
const char SHEET[] = "sheet images/fx.dat fx.png\n"
                     "sprite p1 0 0 4 4 2 2\n"
                     "sprite p2 4 0 4 4 2 2\n"
                     "sprite p3 8 0 4 4 2 2\n"
                     "sprite p4 12 0 4 4 2 2\n";

// effect{...}: a definition of every required key (still particles of scale
// 1 that live 2 s, born at their point with sprite "p1"), with the given
// keys replacing the defaults.
const char EFFECT[] =
    "function effect(keys) "
    "    local e = {gravityX = 0, gravityY = 0, minVelX = 0, maxVelX = 0, minVelY = 0, maxVelY = 0, "
    "               minAngleVel = 0, maxAngleVel = 0, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, "
    "               maxScaleEnd = 1, lifeTime = 2, sheet = 'fx', sprites = {'p1'}, "
    "               randomizeBirthPosition = false, angleMinEmitter = 0, angleMaxEmitter = 0} "
    "    for k, v in _G.pairs(keys) do e[k] = v end "
    "    return e "
    "end "
    "particleTable = {particles = {}}";

class ParticlesTest : public GameFixture {
protected:
    // The image is written before the manifest that names it is packed, and the sheet is created
    // from the packed images/fx.dat, so that definitions naming sheet 'fx' and sprites p1 to p4
    // resolve.
    ParticlesTest() {
        start();
        // The 16 x 4 image is split into four 4-pixel columns, one per colour, matching the sprite
        // rectangles at x = 0, 4, 8 and 12 in SHEET.
        data.write("images/fx.png", testsupport::columnsPng(16, 4, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF}));
        pack(SHEET);
        resources->createSpriteSheet("images/fx.dat", false);
        run(EFFECT);
    }

    Particles& particles() { return game().particles(); }
    // The animation test compares particle sprite pointers against the sprites looked up here.
    const game::Sprite* sprite(const char* name) { return resources->getSpriteSheet("fx")->getSprite(name); }
};

// setup is script run after the pre-fill, existing is how many particles go into the chosen list
// first, amount and noLimit make the measured request, and added is the list's expected growth
// from it.
struct LimitRow {
    const char* name;
    const char* setup;
    int existing;
    bool weather;
    float amount;
    bool noLimit;
    int added;
};

// Read together, the rows show the rules. A fraction is counted whole, so asking for 2.5 gives 3.
// With the default limits, a regular request keeps its amount while existing plus amount stays at
// 40 (30 + 10) and is halved past it (31 + 10 gives 5). A halved request that would pass 125 only
// fills up to 125 (120 + 10 gives 5). The factor given to setSoftLimit replaces the halving for
// both lists (8 x 0.25 = 2, 20 x 0.25 = 5). The weather list keeps its own limits of 40 and 125
// rather than the script's.
const LimitRow LIMIT_ROWS[] = {
    {"within_the_limits_a_fraction_counts_whole", "", 0, false, 2.5f, false, 3},
    {"over_the_soft_limit_the_amount_halves", "", 30, false, 20, false, 10},
    {"up_to_the_soft_limit_the_amount_stays", "", 30, false, 10, false, 10},
    {"one_past_the_soft_limit_halves", "", 31, false, 10, false, 5},
    {"halved_up_to_the_hard_limit_stays", "", 115, false, 20, false, 10},
    {"over_the_hard_limit_it_fills_up", "", 120, false, 20, false, 5},
    {"at_the_hard_limit_nothing", "", 125, false, 1, false, 0},
    {"nothing_asked", "", 0, false, 0, false, 0},
    {"nothing_asked_without_limits", "", 0, false, -1, true, 0},
    {"without_limits", "", 130, false, 2.5f, true, 3},
    {"the_scripts_limits", "_G.particles.setSoftLimit(10.9, 0.25) _G.particles.setHardLimit(20.5)", 5, false, 8, false,
     2},
    {"weather_keeps_its_limits", "_G.particles.setSoftLimit(10, 0.25) _G.particles.setHardLimit(20)", 5, true, 8, false,
     8},
    {"weather_shares_the_factor", "_G.particles.setSoftLimit(10, 0.25)", 30, true, 20, false, 5},
    {"weather_up_to_its_soft_limit_of_40_stays", "", 30, true, 10, false, 10},
    {"weather_past_its_soft_limit_of_40_halves", "", 30, true, 12, false, 6},
    {"weather_halved_up_to_its_hard_limit_of_125_stays", "", 115, true, 20, false, 10},
};

class ParticleLimits : public ParticlesTest, public ::testing::WithParamInterface<LimitRow> {};

} // namespace

TEST_P(ParticleLimits, ShrinkTheAmountOfTheirList) {
    const LimitRow& row = GetParam();
    run("particleTable.particles.spark = effect{}");
    const std::string weather = row.weather ? "true" : "false";
    // The pre-fill passes true for the skip-limits flag, so the existing particles land in the
    // same list the measured request will use, whatever the limits are.
    run("_G.particles.addParticles('spark', " + std::to_string(row.existing) + ", 0, 0, 0, 0, 0, true, " + weather +
        ")");
    // Setup runs after the pre-fill, so script limits such as a hard limit of 20 only shape the
    // measured request.
    run(row.setup);
    // std::to_string writes the float with six decimals, such as 2.500000, which the script reads
    // as the same number.
    run("_G.particles.addParticles('spark', " + std::to_string(row.amount) + ", 0, 0, 0, 0, 0, " +
        (row.noLimit ? "true" : "false") + ", " + weather + ")");
    const lang::Array<ParticleData>& list = row.weather ? particles().weather() : particles().regular();
    EXPECT_EQ(row.existing + row.added, list.size());
    // The request must never spill into the other list.
    EXPECT_EQ(0, (row.weather ? particles().regular() : particles().weather()).size());
}

INSTANTIATE_TEST_SUITE_P(Rows, ParticleLimits, ::testing::ValuesIn(LIMIT_ROWS), testsupport::RowName());

TEST_F(ParticlesTest, TheScriptsLimitsTruncate) {
    // The limits are cut toward zero rather than rounded or floored, so 10.9 becomes 10 and -20.5
    // becomes -20, and a negative hard limit is kept as given.
    run("_G.particles.setSoftLimit(10.9, 0.25) _G.particles.setHardLimit(-20.5)");
    EXPECT_EQ(10, particles().softLimit());
    EXPECT_EQ(0.25f, particles().softLimitFactor());
    EXPECT_EQ(-20, particles().hardLimit());
}

TEST_F(ParticlesTest, ASeededSequenceGivesTheSameParticles) {
    run("particleTable.particles.spark = effect{randomizeBirthPosition = true, minVelX = -10, maxVelX = 10, "
        "    minVelY = 1, maxVelY = 3, angleMinEmitter = 0, angleMaxEmitter = 90, minScaleBegin = 1, "
        "    maxScaleBegin = 2, sprites = {'p1', 'p2', 'p3', 'p4'}}");
    const std::string add = "_G.particles.addParticles('spark', 3, 100, 50, 20, 10, 0.5, false, false)";
    // Seeding 7 before each add must reproduce every drawn position, velocity, angle and sprite,
    // so the particle draws follow the std::srand sequence.
    std::srand(7);
    run(add);
    const lang::Array<ParticleData> first = particles().regular();
    // clearAll empties the regular list before the second add, so second holds only the three new
    // particles.
    particles().clearAll();
    std::srand(7);
    run(add);
    const lang::Array<ParticleData>& second = particles().regular();
    ASSERT_EQ(3, first.size());
    ASSERT_EQ(3, second.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].y, second[i].y);
        EXPECT_EQ(first[i].velocityX, second[i].velocityX);
        EXPECT_EQ(first[i].angle, second[i].angle);
        EXPECT_EQ(first[i].sprite, second[i].sprite);
    }

    // The first draws place the first particle in the turned rectangle, the
    // next give its velocity.
    std::srand(7);
    // Redrawing the first three values after the same seed rebuilds particle 0. r1 and r2 give its
    // offset within the 20 x 10 rectangle around (100, 50), each between minus and plus half a
    // side, and r3 gives its x velocity between -10 and 10.
    const double r1 = math::RandomUtil::random();
    const double r2 = math::RandomUtil::random();
    const float r3 = math::RandomUtil::random();
    const float dx = static_cast<float>((r1 - 0.5) * 20);
    const float dy = static_cast<float>((r2 - 0.5) * 10);
    // The offset is turned by the 0.5 radian rotation before it is added to the centre: x = 100 +
    // dx cos 0.5 - dy sin 0.5 and y = 50 + dx sin 0.5 + dy cos 0.5.
    EXPECT_FLOAT_EQ(100 + dx * std::cos(0.5f) - dy * std::sin(0.5f), first[0].x);
    EXPECT_FLOAT_EQ(50 + dx * std::sin(0.5f) + dy * std::cos(0.5f), first[0].y);
    EXPECT_FLOAT_EQ(-10 + r3 * 20, first[0].velocityX);
    // The emitter angles 0 to 90 are degrees; the particle angle lands within 0 to pi / 2 radians.
    EXPECT_GE(first[0].angle, 0);
    EXPECT_LE(first[0].angle, 3.1415927f / 2);
}

TEST_F(ParticlesTest, AnimationStepsThroughTheSpritesOverTheLifetime) {
    // With animation 'lifeTime', the four sprites share the 2 s lifetime, half a second each.
    run("particleTable.particles.spark = effect{animation = 'lifeTime', sprites = {'p1', 'p2', 'p3', 'p4'}}");
    run("_G.particles.addParticles('spark', 1, 0, 0, 0, 0, 0, false, false)");
    // A reference to the live regular list, so it sees each update and the final removal.
    const lang::Array<ParticleData>& list = particles().regular();
    // Steps of whole binary fractions, so that the ages are exact: 0, 0.5,
    // 0.515625, 1.5, 1.5078125 and 2.
    const struct {
        // dt is added to the age, and frame and sprite are what the particle must show afterwards.
        // Frames count from 1, and an age on a boundary keeps the earlier frame, so 0.5 still
        // shows p1 and 1.5 shows p3.
        float dt;
        int frame;
        const char* sprite;
    } steps[] = {
        {0, 1, "p1"},         {0.5f, 1, "p1"},       {0.015625f, 2, "p2"},
        {0.984375f, 3, "p3"}, {0.0078125f, 4, "p4"}, {0.4921875f, 4, "p4"},
    };
    for (const auto& step : steps) {
        // The second argument is the drop flag; it is off here, so only age can end the particle.
        particles().update(step.dt, false);
        ASSERT_EQ(1, list.size());
        EXPECT_EQ(step.frame, list[0].frame) << "at " << list[0].age;
        EXPECT_EQ(sprite(step.sprite), list[0].sprite) << "at " << list[0].age;
    }
    // Age 2 is the lifetime itself: the particle lives until it is older.
    EXPECT_EQ(2.0f, list[0].age);
    // 0.001 s past age 2 removes it.
    particles().update(0.001f, false);
    EXPECT_EQ(0, list.size());
}

TEST_F(ParticlesTest, DefinitionsTakeTheirDefaults) {
    // No boolean, one emitter angle, an animation of another name.
    run("particleTable.particles.plain = effect{randomizeBirthPosition = 'no', angleMinEmitter = 90, "
        "    animation = 'lifetime', sprites = {'p1', 'p2', 'p3', 'p4'}} "
        "particleTable.particles.plain.angleMaxEmitter = nil "
        "_G.particles.addParticles('plain', 20, 100, 50, 20, 10, 0, true, false)");
    const lang::Array<ParticleData>& list = particles().regular();
    ASSERT_EQ(20, list.size());
    const ParticleSystemData& system = *list[0].system;
    // A non-boolean randomizeBirthPosition reads as true, an emitter range with one end missing
    // falls back to the whole 0 to 360, and only the exact text 'lifeTime' turns animation on.
    EXPECT_TRUE(system.randomizeBirthPosition);
    EXPECT_EQ(0, system.angleMinEmitter);
    EXPECT_EQ(360, system.angleMaxEmitter);
    EXPECT_FALSE(system.animated);
    bool moved = false, turned = false, otherSprite = false;
    // Across 20 particles, at least one must leave the centre x, turn past pi radians and pick a
    // sprite other than p1. All must stay inside the unrotated 20 x 10 rectangle, within 10 of the
    // centre x and 5 of the centre y.
    for (int i = 0; i < list.size(); ++i) {
        moved = moved || list[i].x != 100;
        turned = turned || list[i].angle > 3.1415927f;
        otherSprite = otherSprite || list[i].sprite != sprite("p1");
        EXPECT_LE(std::abs(list[i].x - 100), 10);
        EXPECT_LE(std::abs(list[i].y - 50), 5);
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(turned);
    EXPECT_TRUE(otherSprite);

    // Not animated: the sprite stays.
    const game::Sprite* before = list[0].sprite;
    particles().update(1.5f, false);
    EXPECT_EQ(before, list[0].sprite);
}

TEST_F(ParticlesTest, ABrokenDefinitionAddsNothingAndIsReadAgain) {
    const struct {
        const char* name;
        const char* definition;
        const char* error;
    } rows[] = {
        {"no effect", "nil", "Tried to get value spark from table, but type was NIL instead of TABLE"},
        {"a required key missing", "effect{} particleTable.particles.spark.lifeTime = nil",
         "Tried to get value lifeTime from table, but type was NIL instead of NUMBER"},
        {"a number as a text", "effect{gravityY = '10'}",
         "Tried to get value gravityY from table, but type was STRING instead of NUMBER"},
        {"an emitter angle as a numeric text", "effect{angleMinEmitter = '10'}",
         "Tried to get value angleMinEmitter from table, but type was STRING instead of NUMBER"},
        {"a numeric animation", "effect{animation = 5}",
         "Tried to get value animation from table, but type was NUMBER instead of STRING"},
        {"a sprite name that is no text", "effect{sprites = {'p1', 2}}",
         "Tried to get value 2 from table, but type was NUMBER instead of STRING"},
        {"no sprite list", "effect{} particleTable.particles.spark.sprites = nil",
         "Tried to get value sprites from table, but type was NIL instead of TABLE"},
    };
    for (const auto& row : rows) {
        run(std::string("particleTable.particles.spark = ") + row.definition);
        // Each bad definition makes addParticles raise a message that names the key and both
        // types, and the list stays empty. A bad sprite entry is named by its index in the list,
        // 2.
        EXPECT_EQ(row.error, errorOf("_G.particles.addParticles('spark', 1, 0, 0, 0, 0, 0, true, false)")) << row.name;
        EXPECT_EQ(0, particles().regular().size()) << row.name;
    }
    // A missing particleTable fails the same way, one level up.
    run("particleTable = nil");
    EXPECT_EQ("Tried to get value particleTable from table, but type was NIL instead of TABLE",
              errorOf("_G.particles.addParticles('spark', 1, 0, 0, 0, 0, 0, true, false)"));

    // After all these failures a good definition still works, so a failed read leaves nothing
    // cached for the name.
    run("particleTable = {particles = {spark = effect{}}}");
    run("_G.particles.addParticles('spark', 1, 0, 0, 0, 0, 0, true, false)");
    EXPECT_EQ(1, particles().regular().size());
}

TEST_F(ParticlesTest, ADefinitionIsReadOnce) {
    // The first add reads and keeps the definition. Changing lifeTime, or even removing the
    // definition, does not reach later adds, which still get lifeTime 2.
    run("particleTable.particles.spark = effect{} "
        "_G.particles.addParticles('spark', 1, 0, 0, 0, 0, 0, false, false) "
        "particleTable.particles.spark.lifeTime = 9");
    particles().clearAll();
    run("particleTable.particles.spark = nil _G.particles.addParticles('spark', 1, 0, 0, 0, 0, 0, false, false)");
    ASSERT_EQ(1, particles().regular().size());
    EXPECT_EQ(2, particles().regular()[0].lifeTime);
}

TEST_F(ParticlesTest, ParticlesMoveUnderGravityAndDropBelowTheLine) {
    run("particleTable.particles.spark = effect{gravityX = 10, gravityY = 20, minVelY = 100, maxVelY = 100, "
        "    minAngleVel = 2, maxAngleVel = 2, minScaleEnd = 3, maxScaleEnd = 3} "
        "_G.particles.addParticles('spark', 1, 0, -1, 0, 0, 0, false, false) "
        "_G.particles.addParticles('spark', 1, 0, -1, 0, 0, 0, false, true)");
    // Half a second changes the velocity by gravity before the position uses it: vx = 10 x 0.5 =
    // 5, vy = 100 + 20 x 0.5 = 110, x = 5 x 0.5 = 2.5 and y = -1 + 110 x 0.5 = 54. The angle turns
    // by 2 x 0.5 = 1, and the scale runs a quarter of the way from 1 to 3 over the 2 s life,
    // giving 1.5.
    particles().update(0.5f, true);
    // Both lists follow the same motion.
    for (const lang::Array<ParticleData>* list : {&particles().regular(), &particles().weather()}) {
        ASSERT_EQ(1, list->size());
        const ParticleData& p = (*list)[0];
        EXPECT_FLOAT_EQ(5, p.velocityX);
        EXPECT_FLOAT_EQ(110, p.velocityY);
        EXPECT_FLOAT_EQ(2.5f, p.x);
        EXPECT_FLOAT_EQ(54, p.y);
        EXPECT_FLOAT_EQ(1, p.angle);
        EXPECT_FLOAT_EQ(1.5f, p.scale);
    }
    // Below the line now: kept without drop, gone with it.
    particles().update(0.1f, false);
    // The drop flag alone decides: the same particle survives an update without it and goes with
    // it, in both lists.
    EXPECT_EQ(1, particles().regular().size());
    particles().update(0.1f, true);
    EXPECT_EQ(0, particles().regular().size());
    EXPECT_EQ(0, particles().weather().size());
}

TEST_F(ParticlesTest, NoListGrowsPastItsLargestSize) {
    // 1 / 0 asks for infinitely many and 0 / 0 for NaN, both without limits. The weather list
    // stops at 65536, and NaN adds none.
    run("particleTable.particles.spark = effect{} "
        "_G.particles.addParticles('spark', 1 / 0, 0, 0, 0, 0, 0, true, true) "
        "_G.particles.addParticles('spark', 0 / 0, 0, 0, 0, 0, 0, true, false)");
    EXPECT_EQ(65536, particles().weather().size());
    EXPECT_EQ(0, particles().regular().size());
}

namespace {

const std::uint32_t RED = 0xFF0000FF;
const std::uint32_t GREEN = 0x00FF00FF;
// The background the draw tests clear to, as the frame reads it back.
const std::uint32_t CLEARED = 0x202020FF;

} // namespace

TEST_F(ParticlesTest, WorldSpaceDrawsBothListsUnderTheCamera) {
    // Red regular and green weather particles of scale 1 and 0.5.
    run("particleTable.particles.red = effect{} "
        "particleTable.particles.green = effect{sprites = {'p2'}, minScaleBegin = 0.5, maxScaleBegin = 0.5} "
        "particleTable.particles.lost = effect{sheet = 'nothing'} "
        "particleTable.particles.flat = effect{minScaleBegin = 0, maxScaleBegin = 0} "
        "setWorldScale(2) setTopLeft(10, 20) "
        "_G.particles.addParticles('red', 1, 20, 28, 0, 0, 0, false, false) "
        "_G.particles.addParticles('lost', 1, 30, 28, 0, 0, 0, false, false) "
        "_G.particles.addParticles('flat', 1, 30, 28, 0, 0, 0, false, false) "
        "_G.particles.addParticles('green', 1, 30, 28, 0, 0, 0, false, true)");
    m_context->clear(0xFF202020, true, true, false);
    // Emptied so that the count below covers only this draw.
    drawing->draws.clear();
    // true selects world space: both lists, scaled and shifted by the camera.
    particles().draw(m_context, true);
    m_context->present();
    const testsupport::Pixels& frame = m_gl->lastFrame();
    // Red and green only: the flat one draws nothing, the lost one has no sprite.
    ASSERT_EQ(2u, drawing->draws.size());
    for (const testsupport::ImageDraw& draw : drawing->draws)
        EXPECT_TRUE(std::isfinite(draw.x) && std::isfinite(draw.y));

    // The red 8 x 8 square centred on 2 x ((20, 28) - (10, 20)), the green
    // 4 x 4 one on 2 x ((30, 28) - (10, 20)).
    EXPECT_EQ(RED, frame.at(18, 14));
    // At world scale 2, the 4-pixel red sprite covers 8 pixels around (20, 16), x 16 to 23 and y
    // 12 to 19, so x 15 and 24 are just outside. Green at scale 0.5 covers 4 pixels, x 38 to 41.
    EXPECT_EQ(RED, frame.at(21, 17));
    EXPECT_EQ(CLEARED, frame.at(15, 16));
    EXPECT_EQ(CLEARED, frame.at(24, 16));
    EXPECT_EQ(GREEN, frame.at(38, 14));
    EXPECT_EQ(GREEN, frame.at(41, 17));
    EXPECT_EQ(CLEARED, frame.at(37, 16));
    EXPECT_EQ(CLEARED, frame.at(42, 16));
}

TEST_F(ParticlesTest, ScreenSpaceDrawsTheRegularListInTheCallersTranslation) {
    run("particleTable.particles.red = effect{} "
        "particleTable.particles.green = effect{sprites = {'p2'}} "
        "setWorldScale(2) setTopLeft(10, 20) "
        "_G.particles.addParticles('red', 1, 20, 16, 0, 0, 0, false, false) "
        "_G.particles.addParticles('green', 1, 40, 16, 0, 0, 0, false, true)");
    m_context->clear(0xFF202020, true, true, false);
    // In screen space, the world scale and top left are ignored and weather is skipped. Red at
    // (20, 16), shifted by (5, 0), spans x 23 to 26 at its own 4 pixels, and green at x 45 does
    // not show.
    run("setRenderState(5, 0) drawParticlesNative()");
    m_context->present();
    const testsupport::Pixels& frame = m_gl->lastFrame();

    EXPECT_EQ(RED, frame.at(23, 14));
    EXPECT_EQ(RED, frame.at(26, 17));
    EXPECT_EQ(CLEARED, frame.at(22, 16));
    EXPECT_EQ(CLEARED, frame.at(27, 16));
    EXPECT_EQ(CLEARED, frame.at(45, 16));

    // Clears both lists.
    run("clearParticlesNative()");
    EXPECT_EQ(0, particles().regular().size());
    EXPECT_EQ(0, particles().weather().size());
}
