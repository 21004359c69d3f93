/*
 * Checks how the game draws the physics world: which objects fall in which pass and in what order,
 * how the world transform and each object's turn reach the render state, how a masked static block
 * is composited, and that drawing stays right after resources are dropped or a sheet is released
 * or reloaded. The fixture loads a 64 x 4 sheet of sixteen sprites and a separate mask sheet.
 * Draws are told apart by their left texture coordinate, which maps back to a sprite name. Pixel
 * tests clear the context, run a script, present, and read the last frame.
 */
#include <GameLua.h>

#include "game_core/PhysicsFixture.h"
#include "support/ImageFiles.h"
#include "support/RowName.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Sixteen 4 x 4 sprites side by side, each with its pivot at (2, 2): s1 to
// s12, then the three trail sprites and the puff.
const char* const SPRITE_NAMES[] = {"s1",
                                    "s2",
                                    "s3",
                                    "s4",
                                    "s5",
                                    "s6",
                                    "s7",
                                    "s8",
                                    "s9",
                                    "s10",
                                    "s11",
                                    "s12",
                                    "TRAIL_WHITE_1",
                                    "TRAIL_WHITE_2",
                                    "TRAIL_WHITE_3",
                                    "KIVO_SPECIAL"};

// Sprite i sits at x = 4i, so its left texture coordinate is 4i / 64. The final line adds the mask
// sheet with its one sprite m.
std::string sheetManifest() {
    std::string m = "sheet images/world.dat world.png\n";
    for (int i = 0; i < 16; ++i)
        m += "sprite " + std::string(SPRITE_NAMES[i]) + " " + std::to_string(4 * i) + " 0 4 4 2 2\n";
    return m + "sheet images/mask.dat mask.png\nsprite m 0 0 4 4 0 0\n";
}

// An effect "p" of still particles of scale 1 drawn with s12.
#define PARTICLE_EFFECT \
    "particleTable = {particles = {p = {gravityX = 0, gravityY = 0, minVelX = 0, maxVelX = 0, minVelY = 0, " \
    "    maxVelY = 0, minAngleVel = 0, maxAngleVel = 0, minScaleBegin = 1, maxScaleBegin = 1, " \
    "    minScaleEnd = 1, maxScaleEnd = 1, lifeTime = 1, sheet = 'world', sprites = {'s12'}}}} "

// A theme "t" whose layers draw nothing of their own.
#define BARE_THEME \
    "blockTable = {themes = {t = {color = {r = 0, g = 0, b = 0}, groundColor = {r = 0, g = 0, b = 0}, " \
    "    bgLayers = {{'back', 'none'}}, fgLayers = {}}}} setTheme('t') "

class WorldDrawingTest : public PhysicsFixture {
protected:
    WorldDrawingTest() {
        data.write("images/world.png", testsupport::columnsPng(64, 4, {0xFFFFFFFF}));
        data.write("images/mask.png", testsupport::columnsPng(64, 64, {0x0000FFFF}));
        pack(sheetManifest());
        resources->createSpriteSheet("images/world.dat", false);
        resources->createSpriteSheet("images/mask.dat", false);
    }

    // The names of the sprites drawn by drawGameNative, in order.
    std::vector<std::string> spritesDrawn() {
        drawing->draws.clear();
        run("drawGameNative()");
        std::vector<std::string> drawn;
        for (const testsupport::ImageDraw& d : drawing->draws)
            drawn.push_back(SPRITE_NAMES[static_cast<int>(d.uv[0].x * 64 + 0.5f) / 4]);
        return drawn;
    }

    // Finds the first draw of sN by the texture offset 4 × (N − 1). It takes only names made of s
    // and a number, and it throws when the sprite was not drawn, which fails the test.
    const testsupport::ImageDraw& drawOf(const std::string& name) {
        for (const testsupport::ImageDraw& d : drawing->draws)
            if (static_cast<int>(d.uv[0].x * 64 + 0.5f) == 4 * (std::stoi(name.substr(1)) - 1))
                return d;
        throw std::runtime_error("not drawn: " + name);
    }
};

// The drawn names, each pass sorted: the order within a pass is the
// object table's.
std::vector<std::string> sortedPasses(std::vector<std::string> drawn, const std::vector<size_t>& sizes) {
    auto begin = drawn.begin();
    for (size_t size : sizes) {
        // When fewer names remain than the next pass holds, sorting stops and the rest stays as
        // drawn, so the comparison shows the mismatch.
        if (static_cast<size_t>(drawn.end() - begin) < size)
            break;
        std::sort(begin, begin + static_cast<long>(size));
        begin += static_cast<long>(size);
    }
    return drawn;
}

} // namespace

TEST_F(WorldDrawingTest, PassesGoByKindZOrderAndMask) {
    // A z order of 4.9 stays behind while 5 goes in front. Parameter 1 set to 1 puts s7 and s8 in
    // the projectile pass, and s8 is also drawn in its static pass. The empty sprite name of
    // 'bare' draws nothing. s10 is flagged like s6 but goes in front.
    run("createBox('static', 's1', 1, 1, 0.2, 0.2, 0, 0, 0, true, false, 0) "
        "createBox('static49', 's2', 2, 1, 0.2, 0.2, 0, 0, 0, true, false, 4.9) "
        "createBox('staticMasked', 's3', 3, 1, 0.2, 0.2, 0, 0, 0, true, false, 1) "
        "setTexture('staticMasked', 'mask') "
        "createBox('moving', 's4', 4, 1, 0.2, 0.2, 1, 0, 0, true, false, -3) "
        "createBox('movingMasked', 's5', 5, 1, 0.2, 0.2, 1, 0, 0, true, false, 0) "
        "setTexture('movingMasked', 'mask') "
        "createBox('kivo', 's6', 6, 1, 0.2, 0.2, 1, 0, 0, true, true, 0) "
        "createBox('withKivos', 's7', 7, 1, 0.2, 0.2, 1, 0, 0, true, false, 0) "
        "setObjectParameter('withKivos', 1, 1) "
        "createBox('staticWithKivos', 's8', 8, 1, 0.2, 0.2, 0, 0, 0, true, false, 0) "
        "setObjectParameter('staticWithKivos', 1, 1) "
        "createBox('front', 's9', 9, 1, 0.2, 0.2, 1, 0, 0, true, false, 5) "
        "createBox('frontStatic', 's10', 10, 1, 0.2, 0.2, 0, 0, 0, true, true, 7) "
        "createBox('bare', '', 11, 1, 0.2, 0.2, 0, 0, 0, true, false, 0) "
        "createCircle('passer', 's11', 12, 1, 0.1, 1, 0, 0, false, 999) "
        "for i = 1, 4 do addToTrajectory(1, i, 0) end "
        "addPuffToTrajectory(1, 0, 0) "
        "startNewTrajectory() addToTrajectory(2, 0, 0) addToTrajectory(2, 1, 0) " PARTICLE_EFFECT
        "_G.particles.addParticles('p', 1, 0, 0, 0, 0, 0, false, false)");

    const std::vector<std::string> drawn = spritesDrawn();

    const std::vector<std::string> expected = {
        // Static behind, the masked one through the batch; moving behind.
        "s1", "s2", "s8", "s4", "s5",
        // The trajectories, each list from the first trail sprite, its puffs after it.
        "TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3", "TRAIL_WHITE_1", "KIVO_SPECIAL", "TRAIL_WHITE_1",
        "TRAIL_WHITE_2",
        // Projectiles, static or not; in front; the particles.
        "s6", "s7", "s8", "s10", "s11", "s9", "s12"};
    // Passes are 3 static, 2 moving, seven single trail draws whose order counts, 3 projectiles, 3
    // in front and 1 particle.
    EXPECT_EQ(expected, sortedPasses(drawn, {3, 2, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1}));
}

TEST_F(WorldDrawingTest, ObjectsGoThroughTheWorldTransformTurnedAboutTheirPivot) {
    // Physics units become 20 pixels each, so the box at x 2 has its left edge at 40 − 2, its
    // pivot being 2.
    run("createBox('turned', 's1', 2, 1, 0.2, 0.2, 0, 0, 0, true, false, 0) "
        "setRotation('turned', 0.5) "
        "createCircle('passer', 's11', 1.5, 1, 0.1, 1, 0, 0, false, 999) "
        "setTopLeft(3, 2) setWorldScale(1.5)");
    // The drawn rotation follows renderAngle, which is set here to the body's 0.5.
    game().findObject("turned")->renderAngle = 0.5f;
    spritesDrawn();

    const testsupport::ImageDraw& turned = drawOf("s1");
    EXPECT_EQ(1.5f, turned.state.scale.x);
    // The camera's top left (3, 2) enters as a translation of -3, -2 under world scale 1.5, and
    // the turn about the pivot sits in entries 0 and 2.
    EXPECT_EQ(-3, turned.state.transform[4]);
    EXPECT_EQ(-2, turned.state.transform[5]);
    EXPECT_EQ(0.5f, turned.state.rotation);
    EXPECT_FLOAT_EQ(std::cos(0.5f), turned.state.transform[0]);
    EXPECT_FLOAT_EQ(-std::sin(0.5f), turned.state.transform[2]);
    EXPECT_EQ(2, turned.state.pivot.x);
    EXPECT_EQ(40 - 2, turned.x);
    EXPECT_EQ(20 - 2, turned.y);

    // Twice as large, its pivot on the screen point of the world pass: 1.5 x (30 - 3).
    const testsupport::ImageDraw& passer = drawOf("s11");
    EXPECT_EQ(3, passer.state.scale.x);
    // Screen x is scale × (left edge + pivot + translation), and the passer at 1.5 units sits at
    // 30 pixels.
    EXPECT_FLOAT_EQ(1.5f * (30 - 3), passer.state.scale.x * (passer.x + 2 + passer.state.transform[4]));
    EXPECT_FLOAT_EQ(1.5f * (20 - 2), passer.state.scale.y * (passer.y + 2 + passer.state.transform[5]));

    // The world transform stays for what the scripts draw next.
    const gr::RenderState2D& after = m_context->getRenderState2D();
    EXPECT_EQ(1.5f, after.scale.x);
    EXPECT_EQ(-3, after.transform[4]);
}

TEST_F(WorldDrawingTest, AMaskedStaticObjectShowsTheMaskBeforeTheMovingOnes) {
    // The masked block at pixels (20, 10) to (24, 14); a moving block over its right half.
    run("createBox('masked', 's1', 1.1, 0.6, 0.2, 0.2, 0, 0, 0, true, false, 0) "
        "setTexture('masked', 'mask') "
        "createBox('moving', 's2', 1.2, 0.6, 0.2, 0.2, 1, 0, 0, true, false, 0)");
    m_context->clear(0xFF202020, true, true, false);
    run("drawGameNative()");
    m_context->present();
    const testsupport::Pixels& frame = m_gl->lastFrame();
    // (20, 11) lies under the mask only. (23, 11) lies under both, and the moving sprite shows
    // there. (19, 11) lies left of the block.
    EXPECT_EQ(0x0000FFFFu, frame.at(20, 11));
    EXPECT_EQ(0xFFFFFFFFu, frame.at(23, 11));
    EXPECT_EQ(0x202020FFu, frame.at(19, 11));
}

TEST_F(WorldDrawingTest, OnceTheResourcesAreGoneNothingReachesTheirSprites) {
    run("createBox('static', 's1', 1, 1, 0.2, 0.2, 0, 0, 0, true, false, 0) "
        "addToTrajectory(1, 0, 0) "
        "blockTable = {themes = {t = {color = {r = 0, g = 0, b = 0}, groundColor = {r = 0, g = 0, b = 0}, "
        "    bgLayers = {{'back', 's2'}}, fgLayers = {{'front', 's3'}}}}} "
        "setTheme('t') createThemeSprite('tree', 's4', 0, 0, 1, 1, 0, 0) " PARTICLE_EFFECT
        "_G.particles.addParticles('p', 1, 0, 0, 0, 0, 0, false, false)");
    // The fixture's own reference goes too. Each call below, whether it draws, creates a sprite or
    // clips text, then makes no image draw, and clipText leaves clippedText.lines as it was.
    game().dropResources();
    resources = nullptr;
    drawing->draws.clear();

    run("drawBackgroundNative() drawLayer(0) drawLayer(1) drawGameNative() drawForegroundNative() "
        "_G.particles.addParticles('p', 1, 0, 0, 0, 0, 0, false, false) drawParticlesNative() "
        "drawTexturedRect('s1', 0, 0, 4, 4, false) setTheme('t') createThemeSprite('bush', 's5', 0, 0, 1, 1, 0, 0) "
        "clippedText.lines = 'kept' clipText('set', 'id', 100)");

    EXPECT_TRUE(drawing->draws.empty());
    EXPECT_EQ("kept", evaluate("clippedText.lines"));
}

namespace {

// What a drawing record keeps when its sprite's sheet is released or
// reloaded: the record draws as before, never from freed memory.
struct LifetimeRow {
    // setup builds what is shown and draw draws it. sheet names the sheet that is released, or
    // reloaded when reload is true.
    const char* name;
    const char* setup;
    const char* draw;
    const char* sheet;
    bool reload;
};

class SpriteLifetime : public WorldDrawingTest, public testing::WithParamInterface<LifetimeRow> {
protected:
    // Clears to grey, runs the source, presents, and returns a copy of the frame, so the next
    // frame cannot change it.
    testsupport::Pixels frameOf(const char* source) {
        m_context->clear(0xFF202020, true, true, false);
        run(source);
        m_context->present();
        return m_gl->lastFrame();
    }
};

} // namespace

TEST_P(SpriteLifetime, DrawingOutlivesTheSheet) {
    const LifetimeRow& row = GetParam();
    // A frame with nothing drawn, against which the setup must show a difference.
    const testsupport::Pixels empty = frameOf("");
    run(row.setup);
    const testsupport::Pixels shown = frameOf(row.draw);
    EXPECT_NE(empty.rgba, shown.rgba) << "nothing drawn";
    if (row.reload)
        resources->createSpriteSheet((std::string("images/") + row.sheet + ".dat").c_str(), true);
    else
        resources->releaseSpriteSheet(row.sheet);
    EXPECT_EQ(shown.rgba, frameOf(row.draw).rgba);
}

// The box of the masked-block test, spanning pixels 20 to 24 across and 10 to 14 down.
#define OBJECT "createBox('o', 's1', 1.1, 0.6, 0.2, 0.2, 0, 0, 0, true, false, 0) "
#define MASKED_OBJECT OBJECT "setTexture('o', 'mask') "
// The bare theme's one background layer draws nothing itself, so only s3 shows.
#define THEME_SPRITE BARE_THEME "createThemeSprite('t', 's3', 10, 10, 1, 1, 0, 0) "
#define PARTICLE PARTICLE_EFFECT "_G.particles.addParticles('p', 1, 10, 10, 0, 0, 0, false, false) "

INSTANTIATE_TEST_SUITE_P(
    Rows, SpriteLifetime,
    testing::Values(LifetimeRow{"WorldObjectReleased", OBJECT, "drawGameNative()", "world", false},
                    LifetimeRow{"WorldObjectReloaded", OBJECT, "drawGameNative()", "world", true},
                    LifetimeRow{"ThemeSpriteReleased", THEME_SPRITE, "drawBackgroundNative()", "world", false},
                    LifetimeRow{"ThemeSpriteReloaded", THEME_SPRITE, "drawBackgroundNative()", "world", true},
                    LifetimeRow{"ParticleReleased", PARTICLE, "drawParticlesNative()", "world", false},
                    LifetimeRow{"ParticleReloaded", PARTICLE, "drawParticlesNative()", "world", true},
                    LifetimeRow{"MaskedSpriteReleased", MASKED_OBJECT, "drawGameNative()", "world", false},
                    LifetimeRow{"MaskedSpriteReloaded", MASKED_OBJECT, "drawGameNative()", "world", true},
                    LifetimeRow{"MaskReleased", MASKED_OBJECT, "drawGameNative()", "mask", false},
                    LifetimeRow{"MaskReloaded", MASKED_OBJECT, "drawGameNative()", "mask", true}),
    testsupport::RowName());
