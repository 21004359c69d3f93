#include <GameLua.h>

#include "game_core/PhysicsFixture.h"
#include "support/ImageFiles.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The level's sheet, 64 x 32: hills and a grass strip on the top rows; a
// block, a projectile, the trail dots, the puff and a spark below them, a
// transparent texel apart.
const char SHEETS[] = "sheet images/level.dat level.png\n"
                      "sprite hills 0 0 32 16 16 16\n"
                      "sprite grass 32 0 32 8 16 0\n"
                      "sprite block 0 18 8 8 4 4\n"
                      "sprite kivo 9 18 8 8 4 4\n"
                      "sprite TRAIL_WHITE_1 18 18 2 2 1 1\n"
                      "sprite TRAIL_WHITE_2 21 18 2 2 1 1\n"
                      "sprite TRAIL_WHITE_3 24 18 2 2 1 1\n"
                      "sprite KIVO_SPECIAL 27 18 4 4 2 2\n"
                      "sprite spark 32 18 2 2 1 1\n"
                      "sheet images/stone.dat stone.png\n";

std::uint32_t levelColour(int x, int y) {
    if (y < 16)
        return x < 32 ? (y < 6 ? 0x2E8B57FF : 0x3CB371FF) : ((x / 4) % 2 ? 0x7CFC00FF : 0x228B22FF);
    const int v = y - 18;
    if (v < 0 || v >= 8)
        return 0;
    if (x < 8)
        return x == 0 || x == 7 || v == 0 || v == 7 ? 0x000000FF : 0xFFFFFFFF;
    if (x >= 9 && x < 17) {
        const int dx = x - 13, dy = v - 4;
        return dx * dx + dy * dy <= 12 ? 0xDC143CFF : 0;
    }
    if (v < 2 && (x == 18 || x == 19 || x == 21 || x == 22 || x == 24 || x == 25))
        return 0xFFFFFFFF;
    if (v < 4 && x >= 27 && x < 31)
        return 0xFFD700FF;
    if (v < 2 && x >= 32 && x < 34)
        return 0xFF8C00FF;
    return 0;
}

// Diagonal stripes of two stones, one texel per world pixel.
std::uint32_t stoneColour(int x, int y) { return (x + y) / 4 % 2 ? 0x8B8682FF : 0x5E5A57FF; }

// A theme of hills behind and grass in front, two masked stone blocks, a
// crate, a projectile, the last shot's trail and a burst of sparks, with the
// camera 40 pixels above the world's origin.
const char LEVEL[] =
    "blockTable = {themes = {level = {color = {r = 70, g = 130, b = 180}, groundColor = {r = 139, g = 90, b = 43}, "
    "    bgLayers = {{'hills', 'hills', 0.5}}, fgLayers = {{'grass', 'grass'}}}}} "
    "setTheme('level') "
    "setTopLeft(10, -40) "
    "createBox('stone1', 'block', 1.2, -0.2, 0.4, 0.4, 0, 0, 0, true, false, 0) "
    "createBox('stone2', 'block', 1.6, -0.2, 0.4, 0.4, 0, 0, 0, true, false, 0) "
    "setTexture('stone1', 'stone') setTexture('stone2', 'stone') "
    "createBox('crate', 'block', 3, -0.6, 0.4, 0.4, 1, 0, 0, true, false, 0) "
    "createCircle('kivo', 'kivo', 5.5, -1, 0.2, 1, 0, 0, true, 0) "
    "for i = 0, 10 do addToTrajectory(1, 20 + 8 * i, -4 - 3 * i + 0.25 * i * i) end "
    "addPuffToTrajectory(1, 60, -20) "
    "particleTable = {particles = {spark = {gravityX = 0, gravityY = 0, minVelX = -5, maxVelX = 5, "
    "    minVelY = -5, maxVelY = 5, minAngleVel = 0, maxAngleVel = 0, minScaleBegin = 1, maxScaleBegin = 2, "
    "    minScaleEnd = 1, maxScaleEnd = 1, lifeTime = 5, sheet = 'level', sprites = {'spark'}}}} "
    "_G.particles.addParticles('spark', 6, 110, -30, 16, 8, 0, false, false) "
    "function update() drawBackgroundNative() drawGameNative() drawForegroundNative() end";

class LevelFrameTest : public PhysicsFixture {
protected:
    LevelFrameTest() : PhysicsFixture(128, 64) {}
};

} // namespace

TEST_F(LevelFrameTest, OneFrameOfASmallLevelMatchesItsGolden) {
    data.write("images/level.png", testsupport::rgbaPng(64, 32, levelColour));
    data.write("images/stone.png", testsupport::rgbaPng(64, 64, stoneColour));
    pack(SHEETS);
    resources->createSpriteSheet("images/level.dat", false);
    resources->createSpriteSheet("images/stone.dat", false);
    std::srand(5);
    run(LEVEL);

    // As the application runs it: the clear of each frame takes the colour
    // that the frame before gave.
    game().update(1.0f / 30);
    m_context->clear(0xFF000000u | game().getBGColor(), true, true, false);
    game().update(1.0f / 30);
    m_context->present();

    EXPECT_EQ(0x004682B4u, game().getBGColor());
    EXPECT_TRUE(testsupport::matchesGolden(m_gl->lastFrame(), "game_core/level-frame", 2));
}
