/*
 * Draws through GameLua's script functions onto the headless GL and reads the presented pixels
 * back. frameOf() clears, runs one script and presents, so each frame holds only that script's
 * output. The tests check rectangle fills, line colours and textured sprites under the camera.
 * They also check the background colour's clamping, which render state fields each argument count
 * writes, and how trajectory points are sorted into lists for two alternating shots.
 */
#include <GameLua.h>

#include "game_core/GameFixture.h"
#include "support/ImageFiles.h"
#include "support/RowName.h"

#include <gr/RenderState2D.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using gamecore::GameLua;

namespace {

// CLEAR is handed to clear(); CLEARED is the value a cleared pixel reads back as from Pixels, and
// untouched pixels are compared with it.
const unsigned CLEAR = 0xFF202020;
const std::uint32_t CLEARED = 0x202020FF;

class GameLuaDrawTest : public GameFixture {
protected:
    GameLuaDrawTest() { start(); }

    // Runs the script between a clear and a present; the frame is then m_gl->lastFrame().
    const testsupport::Pixels& frameOf(const std::string& source) {
        m_context->clear(CLEAR, true, true, false);
        run(source);
        m_context->present();
        return m_gl->lastFrame();
    }
};

struct RectRow {
    const char* name;
    const char* source;
    // The filled pixels [left, right) x [top, bottom) and their colour.
    int left, top, right, bottom;
    std::uint32_t colour;
};

// From the rows: a world rectangle moves by the state's translation, 10,5 by -5,2 to 5,7, while
// screen rectangles ignore it. Channels are cut, not rounded: 0.5 × 255 gives 0x7F and 0.999 × 255
// gives 0xFE.
const RectRow RECT_ROWS[] = {
    {"screen_pixels", "drawRect(1, 0, 0, 1, 10, 5, 30, 25, false)", 10, 5, 30, 25, 0xFF0000FF},
    {"screen_pixels_reset_the_state", "setRenderState(20, 3, 2, 2, 1) drawRect(1, 0, 0, 1, 10, 5, 30, 25, false)", 10,
     5, 30, 25, 0xFF0000FF},
    {"world_pixels_keep_the_state", "setRenderState(-5, 2) drawRect(0, 0, 1, 1, 10, 5, 30, 25, true)", 5, 7, 25, 27,
     0x0000FFFF},
    {"channels_truncate", "drawRect(0.5, 1, 0.999, 1, 10, 5, 30, 25, false)", 10, 5, 30, 25, 0x7FFFFEFF},
    {"coordinates_and_sizes_truncate", "drawRect(1, 1, 1, 1, 10.9, 5.9, 30.5, 25.2, false)", 10, 5, 29, 24, 0xFFFFFFFF},
};

class GameLuaRect : public GameLuaDrawTest, public ::testing::WithParamInterface<RectRow> {};

} // namespace

TEST_P(GameLuaRect, FillsTheRectangle) {
    const RectRow& row = GetParam();
    const testsupport::Pixels& frame = frameOf(row.source);
    // Both inner corners carry the colour and one pixel beyond each edge stays cleared; left and
    // top are at least 5 in every row, so left - 1 and top - 1 stay in the frame.
    EXPECT_EQ(row.colour, frame.at(row.left, row.top));
    EXPECT_EQ(row.colour, frame.at(row.right - 1, row.bottom - 1));
    EXPECT_EQ(CLEARED, frame.at(row.left - 1, row.top));
    EXPECT_EQ(CLEARED, frame.at(row.left, row.top - 1));
    EXPECT_EQ(CLEARED, frame.at(row.right, row.bottom - 1));
    EXPECT_EQ(CLEARED, frame.at(row.right - 1, row.bottom));
}

INSTANTIATE_TEST_SUITE_P(Rows, GameLuaRect, ::testing::ValuesIn(RECT_ROWS), testsupport::RowName());

TEST_F(GameLuaDrawTest, LineColoursAreChannelsFrom0To255) {
    const testsupport::Pixels& red = frameOf("drawLine2D(0, 10, 64, 10, 4, 255, 0, 0, 255)");
    EXPECT_EQ(0xFF0000FFu, red.at(30, 10));
    EXPECT_EQ(CLEARED, red.at(30, 20));

    // Channels given from 0 to 1 make an almost black, almost transparent
    // line: the colour stays.
    const testsupport::Pixels& faint = frameOf("drawLine2D(0, 10, 64, 10, 4, 1, 0, 0, 1)");
    // Shifting out the lowest byte compares the rest with the cleared colour, so the faint line
    // changes at most that byte.
    EXPECT_EQ(CLEARED >> 8, faint.at(30, 10) >> 8);
}

TEST_F(GameLuaDrawTest, TexturedRectanglesShowTheSheetUnderTheCamera) {
    // Four 4-pixel columns: red, green, blue, white; "green" starts at the second.
    data.write("images/s.png", testsupport::columnsPng(16, 4, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF}));
    // pack() builds images/s.dat from this manifest in the data folder, and createSpriteSheet
    // loads it from there.
    pack("sheet images/s.dat s.png\nsprite green 4 0 4 4 0 0\n");
    resources->createSpriteSheet("images/s.dat", false);

    // The sheet's texel x lies at screen x + camera x - the sprite's x.
    const testsupport::Pixels& plain = frameOf("setRenderState(30, 0) drawTexturedRect('green', 4, 0, 16, 4, true)");
    EXPECT_EQ(0xFF0000FFu, plain.at(5, 1));
    EXPECT_EQ(0x00FF00FFu, plain.at(9, 1));
    EXPECT_EQ(CLEARED, plain.at(2, 1));
    EXPECT_EQ(CLEARED, plain.at(17, 1));

    const testsupport::Pixels& moved = frameOf("setTopLeft(4, 0) drawTexturedRect('green', 0, 0, 16, 4, false)");
    EXPECT_EQ(0xFF0000FFu, moved.at(1, 1));
    EXPECT_EQ(0x00FF00FFu, moved.at(5, 1));

    // s refers to the live state, so the checks see what the draw of the unknown sprite 'none'
    // left: translation 0 and scale 1, not the 30 and 2 just set.
    const gr::RenderState2D& s = m_context->getRenderState2D();
    run("setRenderState(30, 0, 2, 2) drawTexturedRect('none', 0, 0, 16, 4, true)");
    EXPECT_EQ(0, s.transform[4]);
    EXPECT_EQ(1, s.scale.x);
}

TEST_F(GameLuaDrawTest, BackgroundColourChannelsAreLimitedToTheirRange) {
    // White before any setBGColor. Each channel is clamped to 0..255 and cut: 300 gives 0xFF, -5
    // gives 0, 128.7 gives 0x80 and 12.9 gives 0x0C; NaN counts as 255.
    EXPECT_EQ(0xFFFFFFFFu, game().getBGColor());
    const struct {
        const char* name;
        const char* source;
        unsigned colour;
    } rows[] = {
        {"above 255, below 0, a fraction", "setBGColor(300, -5, 128.7)", 0x00FF0080},
        {"not a number counts as 255", "setBGColor(0 / 0, 1, 2)", 0x00FF0102},
        {"infinities", "setBGColor(1 / 0, -1 / 0, 0)", 0x00FF0000},
        {"in range", "setBGColor(12.9, 34, 56)", 0x000C2238},
    };
    for (const auto& row : rows) {
        run(row.source);
        EXPECT_EQ(row.colour, game().getBGColor()) << row.name;
    }
}

namespace {

struct RenderStateRow {
    const char* name;
    const char* source;
    // Expected translation, scale, rotation and pivot; 7 stands for unchanged.
    float tx, ty, sx, sy, angle, px, py;
};

// Fields a row leaves alone keep 7.
const RenderStateRow RENDER_STATE_ROWS[] = {
    {"none", "setRenderState()", 7, 7, 7, 7, 7, 7, 7},
    {"one", "setRenderState(1)", 7, 7, 7, 7, 7, 7, 7},
    {"two_move", "setRenderState(1, 2)", 1, 2, 7, 7, 7, 7, 7},
    {"three_move", "setRenderState(1, 2, 3)", 1, 2, 7, 7, 7, 7, 7},
    {"four_move_and_scale", "setRenderState(1, 2, 3, 4)", 1, 2, 3, 4, 7, 7, 7},
    {"five_turn", "setRenderState(1, 2, 3, 4, 0.5)", 1, 2, 3, 4, 0.5f, 7, 7},
    {"six_turn", "setRenderState(1, 2, 3, 4, 0.5, 6)", 1, 2, 3, 4, 0.5f, 7, 7},
    {"seven_set_the_pivot", "setRenderState(1, 2, 3, 4, 0.5, 6, 8)", 1, 2, 3, 4, 0.5f, 6, 8},
};

// The rows show that arguments count in pairs: one, three and six arguments write nothing beyond
// the pairs before them, while the fifth alone writes the rotation.
class GameLuaRenderState : public GameLuaDrawTest, public ::testing::WithParamInterface<RenderStateRow> {};

} // namespace

TEST_P(GameLuaRenderState, WritesTheFieldsItsArgumentsReach) {
    const RenderStateRow& row = GetParam();
    gr::RenderState2D& s = m_context->getRenderState2D();
    // Every field starts at 7, so a field the call leaves alone is seen unchanged.
    s.transform[0] = s.transform[1] = s.transform[2] = s.transform[3] = 7;
    s.transform[4] = s.transform[5] = 7;
    s.scale = math::float2(7, 7);
    s.rotation = 7;
    s.pivot = math::float2(7, 7);

    run(row.source);

    EXPECT_EQ(row.tx, s.transform[4]);
    EXPECT_EQ(row.ty, s.transform[5]);
    EXPECT_EQ(row.sx, s.scale.x);
    EXPECT_EQ(row.sy, s.scale.y);
    EXPECT_EQ(row.angle, s.rotation);
    EXPECT_EQ(row.px, s.pivot.x);
    EXPECT_EQ(row.py, s.pivot.y);
    // A written rotation also fills the first four transform entries as cos, sin, -sin, cos of the
    // angle; otherwise transform[0] keeps its 7.
    if (row.angle != 7) {
        EXPECT_FLOAT_EQ(std::cos(row.angle), s.transform[0]);
        EXPECT_FLOAT_EQ(std::sin(row.angle), s.transform[1]);
        EXPECT_FLOAT_EQ(-std::sin(row.angle), s.transform[2]);
        EXPECT_FLOAT_EQ(std::cos(row.angle), s.transform[3]);
    } else {
        EXPECT_EQ(7, s.transform[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, GameLuaRenderState, ::testing::ValuesIn(RENDER_STATE_ROWS), testsupport::RowName());

TEST_F(GameLuaDrawTest, RenderStateTakesNumbersOnly) {
    EXPECT_EQ("Excepted type NUMBER at stack position 2 but found STRING", errorOf("setRenderState(1, '2')"));
}

namespace {

// The points of every trajectory list as text: "k:x,y;..." for the lists
// that hold any, points then puffs.
std::string trajectories(const GameLua& game) {
    std::string text;
    for (int k = 0; k < GameLua::TRAJECTORY_LISTS; ++k) {
        // Each index k has a point list and a puff list; empty ones are skipped and coordinates
        // are cut to whole numbers.
        for (const lang::Array<math::float2>* list : {&game.trajectoryPoints(k), &game.trajectoryPuffs(k)}) {
            if (list->size() == 0)
                continue;
            text += std::to_string(k) + (list == &game.trajectoryPoints(k) ? ":" : " puffs:");
            for (int i = 0; i < list->size(); ++i)
                text += std::to_string(static_cast<int>((*list)[i].x)) + "," +
                        std::to_string(static_cast<int>((*list)[i].y)) + ";";
            text += " ";
        }
    }
    return text;
}

} // namespace

TEST_F(GameLuaDrawTest, NewTrajectoriesAlternateBetweenTheTwoShots) {
    // Sub-trajectories 1 to 3 of the first shot fill lists 0 to 2, so sub 3's puff lands in list
    // 2.
    run("addToTrajectory(1, 1, 2) addToTrajectory(1, 3, 4) addPuffToTrajectory(3, 5, 6)");
    EXPECT_EQ("0:1,2;3,4; 2 puffs:5,6; ", trajectories(game()));

    // The second shot uses lists 3 to 5: sub 2 goes to list 4, and 2.9 is cut to 2, so both points
    // join list 4.
    run("startNewTrajectory() addToTrajectory(2, 100, 50) addToTrajectory(2.9, 7, 8)");
    EXPECT_EQ("0:1,2;3,4; 2 puffs:5,6; 4:100,50;7,8; ", trajectories(game()));

    // Back to the first shot, which is emptied; the second stays.
    run("startNewTrajectory() addPuffToTrajectory(1, 9, 9)");
    EXPECT_EQ("0 puffs:9,9; 4:100,50;7,8; ", trajectories(game()));

    game().clearTrajectories();
    EXPECT_EQ("", trajectories(game()));
    // After clearTrajectories the next point goes to the first shot again: sub 3 lands in list 2.
    run("addToTrajectory(3, 1, 1)");
    EXPECT_EQ("2:1,1; ", trajectories(game()));
}

TEST_F(GameLuaDrawTest, SubTrajectoriesOutsideOneToThreeAreIgnored) {
    // Each sub value either cuts to a whole number outside 1 to 3, as 0.99 cuts to 0, or is too
    // large, infinite or NaN; none adds a point or a puff.
    run("startNewTrajectory() "
        "for _, sub in _G.ipairs({0, 0.99, 4, -1, -2147483648, 2147483648, 1 / 0, -1 / 0}) do "
        "    addToTrajectory(sub, 1, 1) addPuffToTrajectory(sub, 1, 1) "
        "end "
        "addToTrajectory(0 / 0, 1, 1)");
    EXPECT_EQ("", trajectories(game()));
}
