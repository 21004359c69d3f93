/*
 * Checks how MaskedImage batches sprite quads masked by a second image. add turns a sprite placed
 * at a point into six vertices holding clip-space positions, sprite texture coordinates and mask
 * coordinates taken from the quad's world position. It drops quads wholly off the screen, and a
 * change of mask or sheet flushes the pending quads in one draw first. render issues a single
 * glDrawArrays for everything pending and empties the batch, so a second render draws nothing.
 * Further tests tie the shader choice to the context's platform value and compare rendered pixels
 * in all four screen orientations.
 */
#include <MaskedImage.h>

#include "support/GLContextTest.h"
#include "support/ImageFiles.h"
#include "support/RowName.h"
#include "support/TempDir.h"

#include <game/SpriteSheet.h>
#include <gr/GraphicsException.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/SurfaceFormat.h>
#include <gr/ogles/EGL_createContext.h>

#include <cmath>
#include <cstdint>
#include <string>

using gamecore::MaskedImage;

using testsupport::GLContextTest;
using testsupport::GLRecorder;

namespace {

// GL_TRIANGLES.
const double TRIANGLES = 4;

// Passes no pixel data; the tests that use it depend only on the image's size and on which image
// it is.
lang::Ptr<gr::Image> blankImage(gr::Context* context, int width, int height) {
    return context->createImage(width, height, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr);
}

class MaskedImageTest : public GLContextTest {
protected:
    // A sheet over an image of the given size with one sprite, "s".
    game::Sprite* sprite(int width, int height, int pivotX, int pivotY, int imageWidth = 64, int imageHeight = 64) {
        // Each call replaces m_sheet, so a test that needs an earlier sheet must hold its own
        // reference. The cell sits at the sheet's origin, which the texture coordinates in the
        // corner test rely on.
        m_sheet = new game::SpriteSheet(blankImage(m_context, imageWidth, imageHeight));
        return m_sheet->createSprite("s", 0, 0, width, height, pivotX, pivotY);
    }

    lang::Ptr<game::SpriteSheet> m_sheet;
};

// A render state in the form the world drawing writes it.
struct Placement {
    float angle;
    float pivotX, pivotY;
    float tx, ty;
    float scale;

    // Writes the rotation matrix column by column (cos, sin, -sin, cos) with the translation in
    // slots 4 and 5. The corner rows show that the scale is applied after the translation.
    void apply(gr::RenderState2D& s) const {
        s.rotation = angle;
        s.transform[0] = std::cos(angle);
        s.transform[1] = std::sin(angle);
        s.transform[2] = -std::sin(angle);
        s.transform[3] = std::cos(angle);
        s.transform[4] = tx;
        s.transform[5] = ty;
        s.pivot = math::float2(pivotX, pivotY);
        s.scale = math::float2(scale, scale);
    }
};

struct CornerRow {
    const char* name;
    Placement placement;
    int pivotX, pivotY;
    float x, y;
    // Screen pixels of the quad's first and last corner (the sprite's
    // top-left and bottom-right), and the world pixel under the first.
    float firstX, firstY, lastX, lastY;
    float worldX, worldY;
};

// Used by the quarter-turn row. Its matrix turns world (95, 95), which lies 5 pixels up and left
// of the point (100, 100), to screen (105, 95). It turns the bottom-right corner (105, 105) to
// (95, 105).
const float HALF_PI = 1.57079633f;

// Worked row: pivot_and_translation puts the sprite pivot (5, 5) at (100, 50), so the top-left is
// world (95, 45). The translation (10, 20) moves that to screen (105, 65), and the 10 x 10 cell
// ends at (115, 75). In the scale rows the translation is added before doubling: (10 - 5) * 2 =
// 10.
const CornerRow CORNER_ROWS[] = {
    {"identity_at_the_origin", {0, 0, 0, 0, 0, 1}, 0, 0, 0, 0, 0, 0, 10, 10, 0, 0},
    {"pivot_and_translation", {0, 5, 5, 10, 20, 1}, 5, 5, 100, 50, 105, 65, 115, 75, 95, 45},
    {"scale", {0, 0, 0, 0, 0, 2}, 0, 0, 10, 10, 20, 20, 40, 40, 10, 10},
    {"scale_applies_after_the_translation", {0, 0, 0, -5, 0, 2}, 0, 0, 10, 10, 10, 20, 30, 40, 10, 10},
    // The top-left corner turns to the top right about the pivot.
    {"quarter_turn_about_the_pivot", {HALF_PI, 5, 5, 0, 0, 1}, 5, 5, 100, 100, 105, 95, 95, 105, 105, 95},
};

class MaskedImageCorners : public MaskedImageTest, public ::testing::WithParamInterface<CornerRow> {};

} // namespace

TEST_P(MaskedImageCorners, PlacesTheQuadInClipSpaceAndTheMaskOverTheWorld) {
    const CornerRow& row = GetParam();
    // A 1024 x 768 screen in orientation 0, the size the clipX and clipY lambdas below assume.
    recreate(1024, 768, 0);
    MaskedImage batch(m_context);
    // Mask coordinates are world pixels divided by this 512 x 256 size, so the pivot row's world
    // (95, 45) becomes (95 / 512, 45 / 256).
    lang::Ptr<gr::Image> mask = blankImage(m_context, 512, 256);
    // A 64 x 32 sheet makes the u and v steps differ: 10 / 64 against 10 / 32.
    game::Sprite* s = sprite(10, 10, row.pivotX, row.pivotY, 64, 32);
    row.placement.apply(m_context->getRenderState2D());

    batch.add(row.x, row.y, mask, s);

    ASSERT_EQ(6, batch.positions().size());
    // Screen pixels map to clip space with y flipped: pixel (105, 65) becomes (105 * 2 / 1024 - 1,
    // 1 - 65 * 2 / 768).
    const auto clipX = [](float px) { return px * 2 / 1024 - 1; };
    const auto clipY = [](float py) { return 1 - py * 2 / 768; };
    const math::float4& first = batch.positions()[0];
    const math::float4& last = batch.positions()[5];
    EXPECT_NEAR(clipX(row.firstX), first.x, 1e-5);
    EXPECT_NEAR(clipY(row.firstY), first.y, 1e-5);
    EXPECT_EQ(0.001f, first.z);
    EXPECT_EQ(1.0f, first.w);
    EXPECT_NEAR(clipX(row.lastX), last.x, 1e-5);
    EXPECT_NEAR(clipY(row.lastY), last.y, 1e-5);
    EXPECT_NEAR(row.worldX / 512, batch.maskCoordinates()[0].x, 1e-6);
    EXPECT_NEAR(row.worldY / 256, batch.maskCoordinates()[0].y, 1e-6);

    // Top-left, top-right, bottom-left, bottom-left, top-right, bottom-right
    // of the sprite's 10 x 10 cell in its 64 x 32 sheet.
    const float u[6] = {0, 10.0f / 64, 0, 0, 10.0f / 64, 10.0f / 64};
    const float v[6] = {0, 0, 10.0f / 32, 10.0f / 32, 0, 10.0f / 32};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(u[i], batch.spriteCoordinates()[i].x) << i;
        EXPECT_EQ(v[i], batch.spriteCoordinates()[i].y) << i;
    }
    // Vertices 2 and 3 are both the bottom-left corner and vertices 1 and 4 are both the top-right
    // corner, so the two triangles share the diagonal.
    EXPECT_EQ(batch.positions()[2].x, batch.positions()[3].x);
    EXPECT_EQ(batch.positions()[1].y, batch.positions()[4].y);
}

INSTANTIATE_TEST_SUITE_P(Rows, MaskedImageCorners, ::testing::ValuesIn(CORNER_ROWS), testsupport::RowName());

TEST_F(MaskedImageTest, MaskTexelsCountFromTheWorldOriginInTheWholeTexture) {
    MaskedImage batch(m_context);
    // 480 x 320 pixels in a 512 x 512 texture.
    lang::Ptr<gr::Image> mask = blankImage(m_context, 480, 320);
    game::Sprite* s = sprite(10, 10, 10, 10);
    gr::RenderState2D& state = m_context->getRenderState2D();
    state.pivot = math::float2(10, 10);
    // The camera on the point; the mask stays where the world is.
    state.transform[4] = -470;
    state.transform[5] = -310;

    // The sprite pivot (10, 10) spans the quad from world (470, 310) to (480, 320). The camera
    // translation brings it to screen (0, 0), so it is kept rather than dropped.
    batch.add(480, 320, mask, s);

    ASSERT_EQ(6, batch.maskCoordinates().size());
    // Vertex 5 is the bottom-right, world (480, 320). Dividing by the 512 x 512 texture rather
    // than the 480 x 320 image gives 0.9375 and 0.625.
    EXPECT_FLOAT_EQ(0.9375f, batch.maskCoordinates()[5].x);
    EXPECT_FLOAT_EQ(0.625f, batch.maskCoordinates()[5].y);
}

TEST_F(MaskedImageTest, QuadsWhollyOffTheScreenAreDropped) {
    // 10 x 10 quads on the 64 x 32 screen; an edge on the left or bottom
    // border is inside, one on the right or top border is outside.
    const struct {
        const char* name;
        float x, y;
        bool kept;
    } rows[] = {
        {"left of the screen", -10.5f, 0, false},
        {"right edge on the left border", -10, 0, true},
        {"left edge on the right border", 64, 0, false},
        {"bottom edge on the top border", 0, -10, false},
        {"top edge on the bottom border", 0, 32, true},
        {"below the screen", 0, 32.5f, false},
        {"inside", 20, 10, true},
    };
    // With pivot 0 a quad covers (x, y) to (x + 10, y + 10). So x = -10 ends exactly on the left
    // border and is kept, while y = -10 ends on the top border and is dropped.
    lang::Ptr<gr::Image> mask = blankImage(m_context, 64, 64);
    game::Sprite* s = sprite(10, 10, 0, 0);
    // Each row gets a fresh batch, so one row's kept quad cannot change the next row's count.
    for (const auto& row : rows) {
        MaskedImage batch(m_context);
        batch.add(row.x, row.y, mask, s);
        EXPECT_EQ(row.kept ? 6 : 0, batch.positions().size()) << row.name;
    }
}

TEST_F(MaskedImageTest, RenderDrawsOnceThenNothing) {
    MaskedImage batch(m_context);
    lang::Ptr<gr::Image> mask = blankImage(m_context, 64, 64);
    game::Sprite* s = sprite(10, 10, 0, 0);

    GLRecorder& gl = record();
    batch.render();
    // With nothing added, render makes no GL call at all.
    EXPECT_EQ(0, gl.total()) << gl.dump();

    batch.add(0, 0, mask, s);
    batch.add(20, 0, mask, s);
    // Off the screen: nothing changes.
    lang::Ptr<gr::Image> otherMask = blankImage(m_context, 64, 64);
    // At x 100 this quad lies past the 64-pixel-wide screen. It is dropped and, despite its
    // different mask, flushes nothing.
    batch.add(100, 0, otherMask, s);
    EXPECT_EQ(0, gl.count("glDrawArrays"));

    batch.render();
    // Both kept quads go out in one draw of 12 vertices from index 0, after which the batch is
    // empty.
    EXPECT_EQ(1, gl.count("glDrawArrays", {TRIANGLES, 0, 12})) << gl.dump();
    EXPECT_EQ(0, batch.positions().size());

    gl.clear();
    // With nothing pending, a second render makes no GL call.
    batch.render();
    EXPECT_EQ(0, gl.total()) << gl.dump();
}

TEST_F(MaskedImageTest, AnotherMaskOrSheetDrawsTheQuadsBefore) {
    MaskedImage batch(m_context);
    lang::Ptr<gr::Image> mask = blankImage(m_context, 64, 64);
    lang::Ptr<gr::Image> otherMask = blankImage(m_context, 64, 64);
    game::Sprite* first = sprite(10, 10, 0, 0);
    // Keeps its own reference to the first sheet, because the next sprite() call replaces m_sheet.
    lang::Ptr<game::SpriteSheet> firstSheet = m_sheet;
    game::Sprite* second = sprite(10, 10, 0, 0);
    GLRecorder& gl = record();

    batch.add(0, 0, mask, first);
    // A sprite from the second sheet flushes the first quad as a draw of 6 vertices before the new
    // quad is queued.
    batch.add(10, 0, mask, second);
    EXPECT_EQ(1, gl.count("glDrawArrays", {TRIANGLES, 0, 6}));
    // Changing the mask flushes the second quad. The fourth quad matches the third quad's mask and
    // sheet and joins it, leaving 12 vertices.
    batch.add(20, 0, otherMask, second);
    EXPECT_EQ(2, gl.count("glDrawArrays", {TRIANGLES, 0, 6}));
    batch.add(30, 0, otherMask, second);
    EXPECT_EQ(12, batch.positions().size());

    batch.render();
    EXPECT_EQ(1, gl.count("glDrawArrays", {TRIANGLES, 0, 12})) << gl.dump();
}

namespace {

// A GL ES context of the fixture's size that reports another platform value.
class PlatformContext : public gr::EGL_Context {
public:
    // Uses the fixture's 64 x 32 size and orientation 0 and builds the shaders itself, so only
    // platform() differs from an ordinary context.
    explicit PlatformContext(PlatformType platform)
        : gr::EGL_Context(64, 32, 0, testsupport::HeadlessGL::present), m_platform(platform) {
        gr::createShaders(this);
    }
    PlatformType platform() const override { return m_platform; }

private:
    PlatformType m_platform;
};

} // namespace

TEST_F(MaskedImageTest, ThePlatformChoosesTheShader) {
    lang::Ptr<gr::Image> mask = blankImage(m_context, 64, 64);
    game::Sprite* s = sprite(10, 10, 0, 0);
    const struct {
        const char* name;
        int platform;
        int draws;
    } rows[] = {
        {"GL ES 1.1", 1, 1},
        {"without a masked shader", 0, 0},
        {"another platform", 3, 0},
    };
    // Each row builds its own context and batch. Platform 1 draws once, while 0 and 3 draw
    // nothing, yet render empties the batch in every row.
    for (const auto& row : rows) {
        lang::Ptr<PlatformContext> context = new PlatformContext(row.platform);
        MaskedImage batch(context);
        batch.add(0, 0, mask, s);
        GLRecorder& gl = record();
        batch.render();
        EXPECT_EQ(row.draws, gl.count("glDrawArrays")) << row.name;
        EXPECT_EQ(0, batch.positions().size()) << row.name;
    }

    // This back end has no template of that name.
    lang::Ptr<PlatformContext> context = new PlatformContext(5);
    // Platform 5 fails in the constructor, before any quad is added.
    EXPECT_THROW(MaskedImage batch(context), gr::GraphicsException);
}

namespace {

// The four 32 x 32 quarters of a 64 x 64 mask, and the clear colour.
const std::uint32_t TOP_LEFT = 0xFF0000FF;
const std::uint32_t TOP_RIGHT = 0x00FF00FF;
const std::uint32_t BOTTOM_LEFT = 0x0000FFFF;
const std::uint32_t BOTTOM_RIGHT = 0xFFFFFFFF;
const std::uint32_t CLEAR = 0x202020FF;

// Maps a mask pixel to the colour of the 32 x 32 quarter it falls in.
std::uint32_t quarters(int x, int y) {
    return y < 32 ? (x < 32 ? TOP_LEFT : TOP_RIGHT) : (x < 32 ? BOTTOM_LEFT : BOTTOM_RIGHT);
}

// A yellow 16 x 16 shape whose top-left 8 x 8 quarter is transparent.
std::uint32_t notchedShape(int x, int y) { return x < 8 && y < 8 ? 0 : 0xFFFF00FF; }

class MaskedImagePixels : public MaskedImageTest, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(MaskedImagePixels, TheMaskShowsThroughTheShapeUprightInEachOrientation) {
    const int orientation = GetParam();
    // A 96 x 64 screen in the given orientation. The spots below are logical coordinates, which
    // atLogical maps into the stored frame.
    recreate(96, 64, orientation);
    testsupport::TempDir dir;
    lang::Ptr<gr::Image> mask =
        m_context->createImage(dir.write("mask.png", testsupport::rgbaPng(64, 64, quarters)).c_str());
    m_sheet = new game::SpriteSheet(
        m_context->createImage(dir.write("shape.png", testsupport::rgbaPng(16, 16, notchedShape)).c_str()));
    game::Sprite* shape = m_sheet->createSprite("shape", 0, 0, 16, 16, 0, 0);
    MaskedImage batch(m_context);

    // Clears first, so pixels outside the shapes or inside their notches read as CLEAR.
    m_context->clear(0xFF202020, true, true, false);
    // One shape over each quarter of the mask.
    for (float y : {8.0f, 40.0f})
        for (float x : {8.0f, 40.0f})
            batch.add(x, y, mask, shape);
    batch.render();
    m_context->present();

    const testsupport::Pixels& frame = m_gl->lastFrame();
    // The shapes span 8 to 24 and 40 to 56 on each axis. (20, 20) is local (12, 12) in the shape
    // at (8, 8), outside its notch, so it shows the top-left quarter. (12, 12) is local (4, 4),
    // inside the notch, so it stays CLEAR. (4, 4) and (60, 28) lie outside every shape.
    const struct {
        int x, y;
        std::uint32_t colour;
    } spots[] = {
        {20, 20, TOP_LEFT}, {52, 20, TOP_RIGHT}, {20, 52, BOTTOM_LEFT}, {52, 52, BOTTOM_RIGHT},
        {12, 12, CLEAR},    {44, 44, CLEAR},     {4, 4, CLEAR},         {60, 28, CLEAR},
    };
    for (const auto& spot : spots)
        EXPECT_EQ(spot.colour, frame.atLogical(spot.x, spot.y, orientation))
            << "at " << spot.x << ", " << spot.y << " in orientation " << orientation;
}

// Each orientation from 0 to 3 rebuilds the context through recreate.
INSTANTIATE_TEST_SUITE_P(Orientations, MaskedImagePixels, ::testing::Values(0, 1, 2, 3));
