/*
 * Checks how a theme in blockTable becomes background and foreground layers and how those layers
 * are drawn. The fixture loads one sheet of three sprites and defines the Lua helper theme(). Each
 * test builds a theme, calls setTheme, moves the camera with setTopLeft or setWorldScale, and
 * draws. Drawn positions are read back from the recorded image draws as the screen x of each
 * sprite's pivot, so tiling, parallax, layer scale and theme sprites compare as short lists of
 * numbers. Other tests read the parsed layer data, the error text of bad tables, or pixels of the
 * ground fill.
 */
#include <GameLimits.h>
#include <GameLua.h>

#include "game_core/GameFixture.h"
#include "support/ImageFiles.h"
#include "support/RowName.h"

#include <string>
#include <vector>

using gamecore::GameLimits;
using gamecore::GameLua;

namespace {

// A 100 x 8 band with its pivot at the top middle, a 100 x 20 rock whose
// pivot is 5 below its top, an 8 x 8 tree standing on its pivot.
const char SHEET[] = "sheet images/land.dat land.png\n"
                     "sprite hill 0 0 100 8 50 0\n"
                     "sprite rock 0 8 100 20 50 5\n"
                     "sprite tree 100 0 8 8 4 8\n";

// theme(bg, fg): a theme "t" of those layer lists, in blockTable.
const char THEME[] = "function theme(bg, fg) "
                     "    blockTable = {themes = {t = {color = {r = 10, g = 20, b = 30}, "
                     "        groundColor = {r = 0, g = 255, b = 0}, bgLayers = bg, fgLayers = fg}}} "
                     "end";

class ThemesTest : public GameFixture {
protected:
    // Order matters: the image is written and the manifest packed before createSpriteSheet reads
    // images/land.dat, and THEME runs last so that theme() exists in every test.
    ThemesTest() {
        start();
        data.write("images/land.png", testsupport::columnsPng(128, 32, {0xFFFFFFFF}));
        pack(SHEET);
        resources->createSpriteSheet("images/land.dat", false);
        run(THEME);
    }

    // Runs the script and gives the screen x of the pivot of each sprite it
    // drew, in order; the sprites are drawn unturned.
    std::vector<float> pivotsDrawnBy(const std::string& source) {
        // Only this script's draws are counted.
        drawing->draws.clear();
        run(source);
        std::vector<float> pivots;
        for (const testsupport::ImageDraw& d : drawing->draws)
            pivots.push_back(d.state.scale.x * (d.x + pivotOf(d) + d.state.transform[4]));
        return pivots;
    }

private:
    // The sprite's pivot x from its top-left corner, known by its width.
    float pivotOf(const testsupport::ImageDraw& d) const { return d.width == 8 ? 4 : 50; }
};

struct TilingRow {
    const char* name;
    const char* source;
    std::vector<float> pivots;
};

// The screen is 64 pixels wide: tiles run while their pivot lies left of
// 64 / (scale x world scale) + 50.
const TilingRow TILING_ROWS[] = {
    {"background_at_the_origin",
     "theme({{'a', 'hill', 0.5}}, {}) setTheme('t') drawBackgroundNative()",
     {-100, 0, 100}},
    {"background_at_its_parallax",
     "theme({{'a', 'hill', 0.5}}, {}) setTheme('t') setTopLeft(300, 0) drawBackgroundNative()",
     {-150, -50, 50}},
    {"the_fraction_moves_the_tiles",
     "theme({{'a', 'hill', 0.5}}, {}) setTheme('t') setTopLeft(301, 0) drawBackgroundNative()",
     {-150.5f, -50.5f, 49.5f}},
    {"scaled_layer", "theme({{'a', 'hill', 1, 2}}, {}) setTheme('t') drawBackgroundNative()", {-200, 0}},
    {"zoomed_out",
     "theme({{'a', 'hill', 1, 2}}, {}) setTheme('t') setWorldScale(0.25) drawBackgroundNative()",
     {-50, 0, 50}},
    {"not_tiled_at_the_default_position",
     "theme({{'a', 'hill', 1, 1, false}}, {}) setTheme('t') setTopLeft(10, 0) drawBackgroundNative()",
     {-6}},
    {"not_tiled_at_its_position_with_the_fraction",
     "theme({{'a', 'hill', 1, 1, false, 20.5}}, {}) setTheme('t') setTopLeft(10, 0) drawBackgroundNative()",
     {11}},
    {"a_layer_drawn_alone_scrolls_with_the_camera",
     "theme({{'a', 'hill', 0.5, 1, false}}, {}) setTheme('t') setTopLeft(330, 0) drawLayer(0.9)",
     {-130, -30, 70}},
    {"foreground_at_its_parallax",
     "theme({}, {{'f', 'rock', 0.5}}) setTheme('t') setTopLeft(301, 0) drawForegroundNative()",
     {-150.5f, -50.5f, 49.5f}},
    {"a_sprite_not_loaded_draws_nothing",
     "theme({{'a', 'nothing'}}, {{'f', 'nothing'}}) setTheme('t') drawBackgroundNative() drawForegroundNative()",
     {}},
    {"an_index_of_no_layer_draws_nothing",
     "theme({{'a', 'hill'}}, {{'f', 'rock'}}) setTheme('t') drawLayer(-1) drawLayer(2)",
     {}},
};

class ThemeTiling : public ThemesTest, public ::testing::WithParamInterface<TilingRow> {};

} // namespace

// For example, background_at_its_parallax: camera x 300 at parallax 0.5 shifts the hill by 150, so
// the pivots are -150, -50 and 50, and the next one, at 150, lies past 64 + 50. In scaled_layer
// the local pivots -100 and 0 double to -200 and 0, and the next local one, 100, lies past 64 / 2
// + 50 = 82.
TEST_P(ThemeTiling, PlacesTheTilesAcrossTheScreen) {
    // An untiled layer draws one sprite at position − parallax × camera, so the default position 4
    // gives 4 − 10 = -6. drawLayer(0.9) draws layer 0 with the full camera offset of 330 rather
    // than 165, and it tiles a layer marked untiled.
    const TilingRow& row = GetParam();
    EXPECT_EQ(row.pivots, pivotsDrawnBy(row.source));
}

INSTANTIATE_TEST_SUITE_P(Rows, ThemeTiling, ::testing::ValuesIn(TILING_ROWS), testsupport::RowName());

// A level's camera scale of 1e-30 used to tile without end.
TEST_F(ThemesTest, NoScaleTilesALayerWithoutLimit) {
    const struct {
        const char* source;
        float worldScale;
        size_t tiles;
    } rows[] = {
        // The tiles run while their pivot lies left of 64 / 0.01 + 50.
        {"theme({{'a', 'hill'}}, {}) setTheme('t') setWorldScale(1e-30)", GameLimits::MIN_WORLD_SCALE, 66},
        {"theme({{'a', 'hill'}}, {}) setTheme('t') setWorldScale(1e30)", GameLimits::MAX_WORLD_SCALE, 2},
        {"theme({{'a', 'hill', 1, 1e-30}}, {}) setTheme('t') setWorldScale(1)", 1,
         static_cast<size_t>(GameLimits::MAX_LAYER_TILES)},
        {"theme({}, {{'f', 'rock', 1, 1e-30}}) setTheme('t') setWorldScale(1)", 1,
         static_cast<size_t>(GameLimits::MAX_LAYER_TILES)},
    };
    for (const auto& row : rows) {
        run(row.source);
        EXPECT_EQ(row.worldScale, game().worldScale()) << row.source;
        // At the smallest world scale the pivots run -100, 0, … 6400 below 6450, which is 66
        // tiles. The largest scale leaves only -100 and 0. A layer scale of 1e-30 gives exactly
        // MAX_LAYER_TILES tiles, both in the background and in the foreground.
        EXPECT_EQ(row.tiles, pivotsDrawnBy("drawBackgroundNative() drawForegroundNative()").size()) << row.source;
    }
}

TEST_F(ThemesTest, LayerElementsTakeTheirDefaults) {
    // Elements of a wrong type take defaults: 'fast' and {} give parallax 1 and scale 1, and 1 and
    // true leave tiled true and position 4.
    run("theme({{'a', 'hill', 'fast', {}, 1, true}, {'b', 'tree', 0.5, 2, false, 7}, "
        "       {'c', 'hill'}, 'not a table', {'e', 'hill'}}, "
        "      {{'f', 'rock', 3, 4, false, 9}})"
        "setTheme('t')");
    const lang::Array<GameLua::ThemeLayerData>& bg = game().backgroundLayers();
    // Five entries give three layers, and the string entry is one of those left out.
    ASSERT_EQ(3, bg.size());
    EXPECT_EQ("a", std::string(bg[0].name.c_str()));
    EXPECT_EQ("hill", std::string(bg[0].spriteName.c_str()));
    // Width and pivot are not in the table. They come from the named sprite, here the 100-wide
    // hill with pivot 50.
    EXPECT_EQ(100, bg[0].width);
    EXPECT_EQ(50, bg[0].pivotX);
    EXPECT_EQ(1, bg[0].parallax);
    EXPECT_EQ(1, bg[0].scale);
    EXPECT_TRUE(bg[0].tiled);
    EXPECT_EQ(4, bg[0].position);
    EXPECT_EQ(0.5f, bg[1].parallax);
    EXPECT_EQ(2, bg[1].scale);
    EXPECT_FALSE(bg[1].tiled);
    EXPECT_EQ(7, bg[1].position);
    EXPECT_EQ(8, bg[1].width);
    EXPECT_EQ(4, bg[1].pivotX);

    const lang::Array<GameLua::ThemeLayerData>& fg = game().foregroundLayers();
    ASSERT_EQ(1, fg.size());
    // The foreground's tiled and position elements, false and 9, are not taken: the layer stays
    // tiled at position 4, unlike background layer b.
    EXPECT_EQ(20, fg[0].height);
    EXPECT_EQ(5, fg[0].pivotY);
    EXPECT_EQ(3, fg[0].parallax);
    EXPECT_EQ(4, fg[0].scale);
    EXPECT_TRUE(fg[0].tiled);
    EXPECT_EQ(4, fg[0].position);
}

TEST_F(ThemesTest, AMissingThemeOrKeyFailsTheCall) {
    const struct {
        const char* name;
        const char* source;
        const char* error;
    } rows[] = {
        {"no such theme", "theme({}, {}) setTheme('other')",
         "Tried to get value other from table, but type was NIL instead of TABLE"},
        {"a parallax text that reads as a number", "theme({{'a', 'hill', '0.5'}}, {}) setTheme('t')",
         "Tried to get value 3 from table, but type was STRING instead of NUMBER"},
        {"a layer without its sprite", "theme({{'a'}}, {}) setTheme('t')",
         "Tried to get value 2 from table, but type was NIL instead of STRING"},
        {"no foreground layers", "theme({}, nil) setTheme('t')",
         "Tried to get value fgLayers from table, but type was NIL instead of TABLE"},
        {"a colour without blue", "theme({}, {}) blockTable.themes.t.color.b = nil setTheme('t')",
         "Tried to get value b from table, but type was NIL instead of NUMBER"},
    };
    // The numbers in the messages are list positions, so parallax is element 3 and the sprite
    // element 2. The string '0.5' fails here, while 'fast' above only falls back to a default.
    for (const auto& row : rows)
        EXPECT_EQ(row.error, errorOf(row.source)) << row.name;
}

TEST_F(ThemesTest, TheFirstThemeLoadsTheBlocksWhenTheScriptsHaveNot) {
    writeDataScript("scripts/blocks.lua",
                    "themes = {t = {color = {r = 300, g = -5, b = 128.7}, groundColor = {r = 0, g = 0, b = 0}, "
                    "bgLayers = {{'a', 'hill'}}, fgLayers = {}}}");
    // The fixture only defines theme(), so blockTable is unset until setTheme loads blocks.lua
    // from the scriptPath folder.
    run("scriptPath = 'scripts' setTheme('t') drawBackgroundNative()");
    EXPECT_EQ(1, game().backgroundLayers().size());
    // The expected colour holds the channels clamped to 0..255 with the fraction dropped: 300
    // becomes 255, -5 becomes 0 and 128.7 becomes 128.
    EXPECT_EQ(0x00FF0080u, game().getBGColor());
}

TEST_F(ThemesTest, TheGroundFillsBelowTheFirstForegroundLayer) {
    const struct {
        const char* name;
        const char* source;
        int top;
    } rows[] = {
        // The rock's top lies 20 - 5 = 15 below its pivot.
        {"below the first layer", "theme({}, {{'f', 'rock'}, {'g', 'hill'}}) setTheme('t')", 15},
        {"scaled and moved", "theme({}, {{'f', 'rock', 1, 2}}) setTheme('t') setTopLeft(0, 10) setWorldScale(0.5)", 10},
        {"without foreground layers", "theme({}, {}) setTheme('t') setTopLeft(0, -20)", 20},
    };
    for (const auto& row : rows) {
        // The camera and world scale are reset so that no row inherits the last one's. In the
        // second row the doubled rock's top lies 2 × 15 = 30 below its pivot, and with the camera
        // 10 down at world scale 0.5 that is 0.5 × (30 − 10) = 10 on screen. Without foreground
        // layers the ground starts at world y 0, which is screen row 20 with the camera at -20.
        run("setTopLeft(0, 0) setWorldScale(1) " + std::string(row.source));
        m_context->clear(0xFF202020, true, true, false);
        run("setRenderState(7, 7, 3, 3) drawForegroundNative()");
        m_context->present();
        const testsupport::Pixels& frame = m_gl->lastFrame();
        EXPECT_EQ(0x00FF00FFu, frame.at(0, row.top)) << row.name;
        EXPECT_EQ(0x00FF00FFu, frame.at(63, 31)) << row.name;
        EXPECT_NE(0x00FF00FFu, frame.at(0, row.top - 1)) << row.name;
        // One row past the screen's bottom, so no rounding leaves a gap there.
        ASSERT_FALSE(drawing->fills.empty()) << row.name;
        const testsupport::RectFill& ground = drawing->fills.back();
        EXPECT_EQ(row.top + ground.height, 33) << row.name;
        EXPECT_EQ(64, ground.width) << row.name;
    }
}

TEST_F(ThemesTest, ThemeSpritesBelongToTheirLayerByIndex) {
    // The last argument indexes background layers first, then foreground layers, with the fraction
    // dropped. 2.7 and 2 go to the third background layer and 3 to the only foreground layer. 4
    // and -1 match no layer, so those sprites are not kept.
    run("theme({{'a', 'hill'}, {'b', 'hill'}, {'c', 'hill'}}, {{'f', 'rock'}}) setTheme('t') "
        "createThemeSprite('x', 'tree', 1, 2, 1, 1, 0, 2.7) "
        "createThemeSprite('x', 'tree', 3, 4, 1, 1, 0, 2) "
        "createThemeSprite('y', 'tree', 5, 6, 1, 1, 0, 3) "
        "createThemeSprite('z', 'tree', 0, 0, 1, 1, 0, 4) "
        "createThemeSprite('z', 'tree', 0, 0, 1, 1, 0, -1)");
    const GameLua::ThemeLayerData& third = game().backgroundLayers()[2];
    const GameLua::ThemeLayerData& ground = game().foregroundLayers()[0];
    ASSERT_EQ(2, third.sprites.size());
    ASSERT_EQ(1, ground.sprites.size());
    EXPECT_EQ(resources->getSprite("tree"), third.sprites[0].sprite);
    EXPECT_EQ(5, ground.sprites[0].x);
    EXPECT_EQ(0, game().backgroundLayers()[0].sprites.size());

    // The first of two of a name is the one changed and removed.
    run("modifyThemeSprite('x', 7, 8, 2, 3, 0.5, 2)");
    EXPECT_EQ(7, third.sprites[0].x);
    EXPECT_EQ(8, third.sprites[0].y);
    EXPECT_EQ(2, third.sprites[0].scaleX);
    EXPECT_EQ(3, third.sprites[0].scaleY);
    EXPECT_EQ(0.5f, third.sprites[0].angle);
    EXPECT_EQ(3, third.sprites[1].x);
    // Names are looked up only in the given layer. 'y' lives in layer 3, so modifying it in layer
    // 2 leaves the ground sprite at x 5, and unknown names or layers change nothing.
    run("removeThemeSprite('x', 2) removeThemeSprite('nobody', 2) removeThemeSprite('y', 9) "
        "modifyThemeSprite('y', 0, 0, 1, 1, 0, 2)");
    ASSERT_EQ(1, third.sprites.size());
    EXPECT_EQ(3, third.sprites[0].x);
    EXPECT_EQ(1, ground.sprites.size());
    EXPECT_EQ(5, ground.sprites[0].x);

    // Those behind a removed one move up and are still found by name.
    run("createThemeSprite('w', 'tree', 0, 0, 1, 1, 0, 2) removeThemeSprite('x', 2) "
        "modifyThemeSprite('w', 9, 0, 1, 1, 0, 2)");
    ASSERT_EQ(1, third.sprites.size());
    EXPECT_EQ(9, third.sprites[0].x);

    // setTheme again leaves the third layer with no sprites. The layer is fetched afresh from
    // backgroundLayers after the call.
    run("setTheme('t')");
    EXPECT_EQ(0, game().backgroundLayers()[2].sprites.size());
}

TEST_F(ThemesTest, ThemeSpritesScrollAtTheirLayersRate) {
    // Pivots land at world scale x (g x position - k x camera): the tile
    // pivots come first.
    const struct {
        const char* name;
        const char* source;
        std::vector<float> pivots;
    } rows[] = {
        {"with the background's parallax",
         "createThemeSprite('s', 'tree', 40, 0, 1, 1, 0, 0) createThemeSprite('n', 'none', 0, 0, 1, 1, 0, 0) "
         "setTopLeft(20, 0) drawBackgroundNative()",
         {-110, -10, 90, 30}},
        {"scaled by the physics scale and the sprite's own",
         "createThemeSprite('s', 'tree', 40, 0, 2, 4, 0, 0) setPhysicsSimulationScale(1.5) setTopLeft(20, 0) "
         "drawBackgroundNative()",
         {-110, -10, 90, 50}},
        {"with the camera when the layer is drawn alone",
         "createThemeSprite('s', 'tree', 40, 0, 1, 1, 0, 0) setTopLeft(20, 0) drawLayer(0)",
         {-120, -20, 80, 20}},
        {"not with the foreground",
         "createThemeSprite('s', 'tree', 40, 0, 1, 1, 0, 1) drawForegroundNative()",
         {-100, 0, 100}},
        {"with the foreground layer drawn alone",
         "createThemeSprite('s', 'tree', 40, 0, 1, 1, 0, 1) drawLayer(1)",
         {-100, 0, 100, 40}},
    };
    for (const auto& row : rows) {
        // theme() and setTheme drop the previous row's sprites, and the physics scale and the
        // camera go back to 1 and 0.
        run("theme({{'a', 'hill', 0.5}}, {{'f', 'rock'}}) setTheme('t') setPhysicsSimulationScale(1) setTopLeft(0, 0)");
        // First row: tiles at parallax 0.5 with the camera at 20 shift by 10, and the tree lands
        // at 40 − 0.5 × 20 = 30. Physics scale 1.5 gives 1.5 × 40 − 10 = 50, and the sprite's own
        // scale does not move its pivot. drawLayer uses the full camera, giving 40 − 20 = 20.
        // drawForegroundNative leaves out the sprite that drawLayer(1) shows at 40.
        EXPECT_EQ(row.pivots, pivotsDrawnBy(row.source)) << row.name;
    }
}
