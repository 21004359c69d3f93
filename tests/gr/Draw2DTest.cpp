/*
 * Tests the context's 2D drawing. Fills, lines and image quads queue vertices in the render
 * batcher, and present() or flush() hands them to a pooled dynamic primitive. Each test queues
 * draws, presents, then inspects that primitive's vertices and shader, the context's statistics
 * counters, or the last presented frame. Render state from state() (alpha factor, clip, transform,
 * scale, pivot, rotation) persists between draws. Two parametrized suites check which state
 * changes end a batch and which off-screen quads are dropped before queuing. Fill and clear
 * colours put alpha in the top byte, while solidImage colours and frame pixels read as 0xRRGGBBAA.
 */
#include "support/GLContextTest.h"
#include "support/RowName.h"

#include <gr/Primitive.h>
#include <gr/RenderState2D.h>
#include <gr/ogles/EGL_Image.h>
#include <gr/ogles/EGL_RenderBatcher.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <limits>
#include <vector>

using gr::EGL_Image;
using gr::Primitive;
using gr::SurfaceFormat;
using gr::VertexFormat;
using testsupport::GLContextTest;

namespace {

// Opaque black as the frame reports pixels, with alpha in the low byte.
constexpr std::uint32_t BLACK = 0x000000FF;

// Fixture helpers over GLContextTest's context and recorded GL frames; each helper works on the
// current m_context, so they stay valid across recreate() and reset().
class Draw2DTest : public GLContextTest {
protected:
    // A w x h image of one colour, given as 0xRRGGBBAA.
    lang::Ptr<gr::Image> solidImage(int w, int h, SurfaceFormat format, std::uint32_t rgba) {
        // The image is created without data and filled by the blt below, so the upload path is
        // exercised the same way for every format requested.
        lang::Ptr<gr::Image> image = m_context->createImage(w, h, 0, format, nullptr);
        // Each pixel pushes the colour's bytes from highest to lowest, so 0xFF0000FF becomes 255,
        // 0, 0, 255 in memory, read as A8B8G8R8 with a pitch of w * 4 bytes.
        std::vector<unsigned char> bytes;
        for (int i = 0; i < w * h; ++i)
            for (int shift : {24, 16, 8, 0})
                bytes.push_back(static_cast<unsigned char>(rgba >> shift));
        image->blt(0, 0, bytes.data(), w * 4, 0, w, h, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
        return image;
    }

    // The pooled primitive the batcher drew its last batch of this layout with.
    Primitive* batchPrimitive(Primitive::PrimType type, bool textured) {
        // Rebuilds the batcher's vertex layout (float3 position plus either a float2 texture
        // coordinate or a byte4 colour); the pool hands back the primitive of the same type and
        // layout, which is the one the last batch used.
        VertexFormat f;
        f.addPosition(VertexFormat::FLOAT3);
        if (textured)
            f.addTextureCoordinate(VertexFormat::FLOAT2);
        else
            f.addDiffuse(VertexFormat::BYTE4);
        return m_context->getDynamicPrimitive(type, f, 1, 0);
    }

    std::vector<math::float4> positions(Primitive* p, int n) {
        std::vector<math::float4> v(n);
        p->getVertexPositions(0, v.data(), n);
        return v;
    }

    // Presenting first flushes any queued batch, so the pixel read reflects every draw so far.
    std::uint32_t frameAt(int x, int y) {
        m_context->present();
        return m_gl->lastFrame().at(x, y);
    }

    gr::RenderState2D& state() { return m_context->getRenderState2D(); }
};

// Every 2D vertex checked here sits at depth 0.001, the same z the turned-quad test gives its
// corners.
void expectPoint(const math::float4& p, float x, float y) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, 0.001f);
}

} // namespace

// Full screen on 1024 x 768 maps pixel (0, 0) to (-1, 1) and (1024, 768) to (1, -1), with y
// flipped.
TEST_F(Draw2DTest, FullScreenRectangleBecomesTwoTrianglesInDeviceCoordinates) {
    recreate(1024, 768, 0);
    m_context->fillRect2D(0xFF0000FF, 0, 0, 1024, 768);
    m_context->present();
    Primitive* p = batchPrimitive(Primitive::PRIM_TRIANGLES, false);
    EXPECT_STREQ(p->shader()->name().c_str(), "sprite-plain");
    // Two triangles of three vertices each, not four shared corners.
    ASSERT_EQ(p->vertexRangeEnd(), 6);
    // Corners c0..c3 as (c0, c1, c2) and (c2, c1, c3).
    const std::vector<math::float4> v = positions(p, 6);
    // Top-left c0 (0, 0) gives x = 0 * 2 / 1024 - 1 = -1 and y = 1 - 0 * 2 / 768 = 1; c3 at (1024,
    // 768) gives (1, -1).
    const float expected[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 6; ++i)
        expectPoint(v[i], expected[i][0], expected[i][1]);
    unsigned char* colours;
    int pitch;
    p->getVertexDataPtr(VertexFormat::DIFFUSE, &colours, &pitch);
    // The fill colour has alpha in the top byte, so 0xFF0000FF is opaque blue and its diffuse
    // bytes are stored as R, G, B, A = 0, 0, 255, 255.
    EXPECT_EQ(std::vector<int>(colours, colours + 4), (std::vector<int>{0, 0, 255, 255}));
}

// An opaque colour at full alpha factor keeps the plain shader; a 0x80 alpha byte or a 0.5 factor
// both switch to the blending one.
TEST_F(Draw2DTest, TranslucentColourOrFadeChooseTheBlendingShader) {
    const struct {
        unsigned colour;
        float alphaFactor;
        const char* shader;
    } rows[] = {
        {0xFFFFFFFF, 1, "sprite-plain"}, {0x80FFFFFF, 1, "sprite-alphaplain"}, {0xFFFFFFFF, 0.5f, "sprite-alphaplain"}};
    // alphaFactor persists from row to row, so each row sets it; presenting per row leaves that
    // row's batch in the pooled primitive.
    for (const auto& row : rows) {
        state().alphaFactor = row.alphaFactor;
        m_context->fillRect2D(row.colour, 0, 0, 10, 10);
        m_context->present();
        EXPECT_STREQ(batchPrimitive(Primitive::PRIM_TRIANGLES, false)->shader()->name().c_str(), row.shader);
    }
}

// An R5G6B5 image has no alpha channel, yet the 0.5 factor still fades it: both the white fill at
// x 16 and the image at x 48 land halfway over black.
TEST_F(Draw2DTest, AlphaFactorFadesOpaqueShapesAndImages) {
    lang::Ptr<gr::Image> white = solidImage(4, 4, SurfaceFormat::R5G6B5, 0xFFFFFFFF);
    m_context->clear(0xFF000000, true, false, false);
    state().alphaFactor = 0.5f;
    m_context->fillRect2D(0xFFFFFFFF, 0, 0, 32, 32);
    white->draw(m_context, 32, 0, 0, 0, 4, 4, 32, 32);
    m_context->present();
    for (int x : {16, 48}) {
        const std::uint32_t c = m_gl->lastFrame().at(x, 16);
        // Red is the top byte and blue the third; 255 * 0.5 rounds to 127 or 128, hence the
        // tolerance of 2.
        EXPECT_NEAR(static_cast<int>(c >> 24), 128, 2) << "x " << x;
        EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 128, 2) << "x " << x;
    }
}

namespace {

// One batching scenario: the draws to run, the draw calls (renderedPrimitives) and the image
// flushes (renderedImageFlushes) expected after present.
struct BatchRow {
    const char* name;
    std::function<void(gr::EGL_Context*, gr::Image*, gr::Image*)> draw;
    int drawCalls;
    int imageFlushes;
};

// gtest prints the parameter through this, so failures show the row's name and not its bytes.
void PrintTo(const BatchRow& row, std::ostream* os) { *os << row.name; }

class Batching : public Draw2DTest, public ::testing::WithParamInterface<BatchRow> {};

// Draws the whole 4 x 4 source as an 8 x 8 quad at (x, 0), passing no context.
void quad(gr::Image* image, float x = 0) { image->draw(nullptr, x, 0, 0, 0, 4, 4, 8, 8); }

const BatchRow BATCH_ROWS[] = {
    {"SameImageJoins",
     [](gr::EGL_Context*, gr::Image* a, gr::Image*) {
         quad(a);
         quad(a, 10);
     },
     1, 1},
    {"NewImageEnds",
     [](gr::EGL_Context*, gr::Image* a, gr::Image* b) {
         quad(a);
         quad(b, 10);
         quad(a, 20);
     },
     3, 3},
    {"ClipRectEnds",
     [](gr::EGL_Context* c, gr::Image* a, gr::Image*) {
         quad(a);
         c->getRenderState2D().clipRect = gr::Rect(0, 0, 30, 30);
         quad(a, 10);
     },
     2, 2},
    {"AlphaFactorEnds",
     [](gr::EGL_Context* c, gr::Image* a, gr::Image*) {
         quad(a);
         c->getRenderState2D().alphaFactor = 0.5f;
         quad(a, 10);
     },
     2, 2},
    {"PlacementAloneJoins",
     [](gr::EGL_Context* c, gr::Image* a, gr::Image*) {
         gr::RenderState2D& s = c->getRenderState2D();
         quad(a);
         // Transform, scale, pivot and rotation change only where vertices go, so all three quads
         // stay in one batch.
         s.transform[4] = 3;
         s.scale = math::float2(1.5f, 1);
         s.pivot = math::float2(2, 2);
         quad(a);
         s.rotation = 0.3f;
         quad(a, 10);
     },
     1, 1},
    {"ShaderEnds",
     [](gr::EGL_Context* c, gr::Image*, gr::Image*) {
         // The first fill is opaque and the next two are translucent, so only the switch to the
         // blending shader splits them: two draws and no image flush.
         c->fillRect2D(0xFF00FF00, 0, 0, 8, 8);
         c->fillRect2D(0x80FF0000, 4, 4, 8, 8);
         c->fillRect2D(0x80FF0000, 8, 8, 8, 8);
     },
     2, 0},
    {"FillAfterImageEnds",
     [](gr::EGL_Context* c, gr::Image* a, gr::Image*) {
         quad(a);
         c->fillRect2D(0xFF00FF00, 0, 0, 8, 8);
     },
     2, 1},
    {"LineWidthEnds",
     [](gr::EGL_Context* c, gr::Image*, gr::Image*) {
         c->drawLine2D(0xFFFFFFFF, 0, 1, 20, 1, 1);
         c->drawLine2D(0xFFFFFFFF, 0, 5, 20, 5, 1);
         // The third line's width differs from the first two, giving a second draw call.
         c->drawLine2D(0xFFFFFFFF, 0, 9, 20, 9, 3);
     },
     2, 0},
    {"AnyShaderBeginEnds",
     [](gr::EGL_Context* c, gr::Image* a, gr::Image*) {
         quad(a);
         lang::Ptr<gr::Shader> other = c->createShader("unlit-plain", 0);
         // Beginning any other shader between two quads of one image still ends the batch.
         other->begin();
         other->end();
         quad(a, 10);
     },
     2, 2},
    {"OffScreenQueuesNothing",
     [](gr::EGL_Context* c, gr::Image* a, gr::Image*) {
         quad(a, 100);
         // The fill spans x -20 to -12, wholly left of the screen, and the line has equal ends.
         c->fillRect2D(0xFF00FF00, -20, 0, 8, 8);
         c->drawLine2D(0xFFFFFFFF, 3, 3, 3, 3, 1);
     },
     0, 0},
};

} // namespace

TEST_P(Batching, FlushesWhereTheBatchCannotGoOn) {
    const BatchRow& row = GetParam();
    lang::Ptr<gr::Image> a = solidImage(4, 4, SurfaceFormat::A8B8G8R8, 0xFF0000FF);
    lang::Ptr<gr::Image> b = solidImage(4, 4, SurfaceFormat::A8B8G8R8, 0x00FF00FF);
    // Resetting after the images are made counts only this row's draws; present then flushes the
    // last open batch.
    m_context->statistics.reset();
    row.draw(m_context, a, b);
    m_context->present();
    EXPECT_EQ(m_context->statistics.renderedPrimitives, row.drawCalls);
    EXPECT_EQ(m_context->statistics.renderedImageFlushes, row.imageFlushes);
}

// Each instance is named after its row.
INSTANTIATE_TEST_SUITE_P(Sequences, Batching, ::testing::ValuesIn(BATCH_ROWS),
                         [](const ::testing::TestParamInfo<BatchRow>& param) { return param.param.name; });

TEST_F(Draw2DTest, ThousandsOfQuadsDrawInOneCallAndCoverEveryPixel) {
    lang::Ptr<gr::Image> red = solidImage(1, 1, SurfaceFormat::A8B8G8R8, 0xFF0000FF);
    m_context->clear(0xFF000000, true, false, false);
    m_context->statistics.reset();
    // One 1 x 1 quad per pixel, each queuing six vertices, so WIDTH * HEIGHT * 6 are pending
    // before present.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            red->draw(m_context, static_cast<float>(x), static_cast<float>(y), 0, 0, 1, 1, 1, 1);
    EXPECT_EQ(m_context->getBatcher().vertices(), WIDTH * HEIGHT * 6);
    m_context->present();
    EXPECT_EQ(m_context->statistics.renderedPrimitives, 1);
    // Each quad counts as one rendered image, though all share one draw call and one flush.
    EXPECT_EQ(m_context->statistics.renderedImages, WIDTH * HEIGHT);
    EXPECT_EQ(m_context->statistics.renderedImageFlushes, 1);
    const testsupport::Pixels& f = m_gl->lastFrame();
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            ASSERT_EQ(f.at(x, y), 0xFF0000FFu) << x << ", " << y;
    // The pool's primitive grew once and the next frame reuses it.
    Primitive* used = batchPrimitive(Primitive::PRIM_TRIANGLES, true);
    red->draw(m_context, 0, 0, 0, 0, 1, 1, 1, 1);
    m_context->present();
    EXPECT_EQ(batchPrimitive(Primitive::PRIM_TRIANGLES, true), used);
}

// The batch is drawn from the batcher's own arrays, which the pooled
// primitive reads until the next batch begins: another writer of that
// primitive and arrays that move as they grow change nothing drawn.
TEST_F(Draw2DTest, BatchesDrawFromTheBatchersArraysWhateverElseUsesThePrimitive) {
    // The first frame is a single 8 x 8 quad whose first vertex sits at the left edge, x = -1.
    lang::Ptr<gr::Image> red = solidImage(1, 1, SurfaceFormat::A8B8G8R8, 0xFF0000FF);
    lang::Ptr<gr::Image> green = solidImage(1, 1, SurfaceFormat::A8B8G8R8, 0x00FF00FF);
    red->draw(m_context, 0, 0, 0, 0, 1, 1, 8, 8);
    m_context->present();
    Primitive* p = batchPrimitive(Primitive::PRIM_TRIANGLES, true);
    EXPECT_FLOAT_EQ(positions(p, 1)[0].x, -1);
    {
        // The write lock is held only inside this block, and the value read back proves the write
        // reached the primitive before the batch it is about to hold.
        gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
        const math::float4 elsewhere(0.5f, 0.5f, 0, 1);
        p->setVertexPositions(0, &elsewhere, 1);
    }
    EXPECT_FLOAT_EQ(positions(p, 1)[0].x, 0.5f);

    m_context->clear(0xFF000000, true, false, false);
    m_context->statistics.reset();
    // Far more vertices than the first batch, so the batcher's arrays must grow; the all-green
    // frame below shows the overwritten vertex played no part.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            green->draw(m_context, static_cast<float>(x), static_cast<float>(y), 0, 0, 1, 1, 1, 1);
    m_context->present();
    EXPECT_EQ(m_context->statistics.renderedPrimitives, 1);
    const testsupport::Pixels& f = m_gl->lastFrame();
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            ASSERT_EQ(f.at(x, y), 0x00FF00FFu) << x << ", " << y;
}

TEST_F(Draw2DTest, ImageQuadPathQueuesWhatRenderQueues) {
    // Texels of four colours, so that a swapped texture coordinate shows.
    lang::Ptr<gr::Image> image = m_context->createImage(2, 2, 0, SurfaceFormat::A8B8G8R8, nullptr);
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    image->blt(0, 0, texels, 8, 0, 2, 2, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
    // A turned quad: every corner and coordinate different.
    const math::float3 corners[4] = {math::float3(-0.8f, 0.6f, 0.001f), math::float3(0.5f, 0.9f, 0.001f),
                                     math::float3(-0.5f, -0.9f, 0.001f), math::float3(0.8f, -0.6f, 0.001f)};
    const math::float2 uv[4] = {math::float2(0.1f, 0.2f), math::float2(0.9f, 0.15f), math::float2(0.05f, 0.85f),
                                math::float2(0.95f, 0.8f)};
    gr::EGL_RenderBatcher& batcher = m_context->getBatcher();
    struct Drawn {
        std::vector<float> vertices;
        std::vector<std::uint8_t> frame;
    };
    // Clears, queues one quad, presents, then flattens the six positions and six texture
    // coordinates read from the pooled primitive into 48 floats, alongside a copy of the frame's
    // bytes.
    const auto drawn = [&](const std::function<void()>& queue) {
        m_context->clear(0xFF000000, true, false, false);
        queue();
        m_context->present();
        Primitive* p = batchPrimitive(Primitive::PRIM_TRIANGLES, true);
        math::float4 v[12];
        p->getVertexPositions(0, v, 6);
        p->getVertexTextureCoordinates(0, 0, v + 6, 6);
        Drawn d{{}, m_gl->lastFrame().rgba};
        for (const math::float4& e : v)
            d.vertices.insert(d.vertices.end(), {e.x, e.y, e.z, e.w});
        return d;
    };
    const Drawn general = drawn([&] {
        batcher.render(gr::EGL_RenderBatcher::TYPE_TEXTURED_QUAD, image->getShader(), corners, uv, nullptr, image, 1);
    });
    using Corners = gr::EGL_RenderBatcher::Corners;
    const Drawn fast = drawn([&] {
        // The fast path takes the same corners split by component: the four x values, the four y
        // values, then the u and v of each corner, in corner order.
        batcher.renderTexturedQuad(image->getShader(), Corners{-0.8f, 0.5f, -0.5f, 0.8f},
                                   Corners{0.6f, 0.9f, -0.9f, -0.6f}, Corners{0.1f, 0.9f, 0.05f, 0.95f},
                                   Corners{0.2f, 0.15f, 0.85f, 0.8f}, image);
    });
    EXPECT_EQ(fast.vertices, general.vertices);
    EXPECT_TRUE(fast.frame == general.frame);

    // The two paths fill one batch.
    m_context->statistics.reset();
    batcher.render(gr::EGL_RenderBatcher::TYPE_TEXTURED_QUAD, image->getShader(), corners, uv, nullptr, image, 1);
    // The zero corners still queue six vertices; with the same shader and image as the general
    // call, both quads share one batch.
    batcher.renderTexturedQuad(image->getShader(), Corners{}, Corners{}, Corners{}, Corners{}, image);
    EXPECT_EQ(batcher.vertices(), 12);
    m_context->present();
    EXPECT_EQ(m_context->statistics.renderedPrimitives, 1);
    EXPECT_EQ(m_context->statistics.renderedImages, 2);
}

// Each step's change stays in place for the steps after it; left is the device x of the quad's
// left edge at pixel 8.
TEST_F(Draw2DTest, CornersFollowEveryChangeOfScaleAndScreenSize) {
    lang::Ptr<gr::Image> image = solidImage(4, 4, SurfaceFormat::A8B8G8R8, 0xFFFFFFFF);
    const struct {
        const char* change;
        std::function<void()> apply;
        float left;
    } steps[] = {
        {"none", [] {}, 8 * 2.f / WIDTH - 1},
        {"scale", [&] { state().scale = math::float2(2, 1); }, 8 * 4.f / WIDTH - 1},
        {"orientation", [&] { m_context->setOrientation(1); }, 8 * 4.f / HEIGHT - 1},
        {"surface size", [&] { m_context->reset(WIDTH, WIDTH); }, 8 * 4.f / WIDTH - 1},
    };
    // With scale (2, 1) pixel 8 moves to 16, giving 16 * 2 / WIDTH - 1; after the orientation
    // change the same pixel divides by HEIGHT, and the square surface brings back WIDTH.
    for (const auto& step : steps) {
        step.apply();
        image->draw(m_context, 8, 0, 0, 0, 4, 4, 4, 4);
        // flush() writes the batch into the pooled primitive without presenting, so its first
        // vertex can be read right away.
        m_context->getBatcher().flush();
        EXPECT_FLOAT_EQ(positions(batchPrimitive(Primitive::PRIM_TRIANGLES, true), 1)[0].x, step.left) << step.change;
    }
}

namespace {

// One culling case: where the 10 x 10 quad goes, whether it is turned, and whether it should be
// queued.
struct CullRow {
    const char* name;
    float x, y;
    bool rotated;
    bool drawn;
};

class ImageCulling : public Draw2DTest, public ::testing::WithParamInterface<CullRow> {};

} // namespace

// The quad is 10 x 10 on a 1024 x 768 screen, and culling happens as it is queued, so vertex and
// image counts are checked before any present.
TEST_P(ImageCulling, QuadsWhollyOffScreenAreDropped) {
    const CullRow& row = GetParam();
    recreate(1024, 768, 0);
    lang::Ptr<gr::Image> image = solidImage(16, 16, SurfaceFormat::A8B8G8R8, 0xFFFFFFFF);
    // A non-zero angle with the identity matrix takes the turned path alone.
    state().rotation = row.rotated ? 1.0f : 0.0f;
    m_context->statistics.reset();
    image->draw(m_context, row.x, row.y, 0, 0, 10, 10, 10, 10);
    EXPECT_EQ(m_context->getBatcher().vertices(), row.drawn ? 6 : 0);
    EXPECT_EQ(m_context->statistics.renderedImages, row.drawn ? 1 : 0);
}

// Edges are inclusive: x = -10 ends exactly on 0 and is kept, while -10.5 ends at -0.5 and is
// dropped. Turned quads are tested by their turned corners, so (0, 768) still reaches the screen
// while (0, -10) does not.
INSTANTIATE_TEST_SUITE_P(Edges, ImageCulling,
                         ::testing::Values(CullRow{"PastTheRightEdge", 1024, 0, false, false},
                                           CullRow{"OnePixelOnTheRight", 1023, 0, false, true},
                                           CullRow{"TouchingTheLeftEdge", -10, 0, false, true},
                                           CullRow{"PastTheLeftEdge", -10.5f, 0, false, false},
                                           CullRow{"PastTheBottomEdge", 0, 768, false, false},
                                           CullRow{"TouchingTheTopEdge", 0, -10, false, true},
                                           CullRow{"TurnedPastTheRightEdge", 1024, 0, true, false},
                                           CullRow{"TurnedTouchingTheLeftEdge", -10, 0, true, true},
                                           CullRow{"TurnedOverTheBottomEdge", 0, 768, true, true},
                                           CullRow{"TurnedPastTheTopEdge", 0, -10, true, false},
                                           CullRow{"TurnedPastTheLeftEdge", -20, 0, true, false}),
                         testsupport::RowName());

// Each rectangle is 10 x 10: x = -11 ends at -1 and is dropped, -9 reaches 1 and is kept, 1014
// reaches 1024 and is kept.
TEST_F(Draw2DTest, RectanglesAndLinesOffScreenAreDropped) {
    recreate(1024, 768, 0);
    const struct {
        int x, y, w, h;
        bool drawn;
    } rects[] = {{-11, 0, 10, 10, false}, {-9, 0, 10, 10, true},   {1024, 0, 10, 10, false},
                 {1014, 0, 10, 10, true}, {0, 769, 10, 10, false}, {0, -11, 10, 10, false}};
    for (const auto& r : rects) {
        // Clearing the batcher between rows makes each vertex count that row's alone.
        m_context->getBatcher().reset();
        m_context->fillRect2D(0xFFFFFFFF, r.x, r.y, r.w, r.h);
        EXPECT_EQ(m_context->getBatcher().vertices(), r.drawn ? 6 : 0) << r.x << ", " << r.y;
    }
    m_context->getBatcher().reset();
    // Lines queue two vertices: the first lies wholly left of the screen and is dropped, the
    // second crosses into it and is kept.
    m_context->drawLine2D(0xFFFFFFFF, -30, 5, -20, 5, 1);
    m_context->drawLine2D(0xFFFFFFFF, -30, 5, 20, 5, 1);
    EXPECT_EQ(m_context->getBatcher().vertices(), 2);
    // Leaves nothing queued to reach a later present.
    m_context->getBatcher().reset();
}

// A world point far away reaches the context as a saturated int: the ends'
// difference and the width are worked out without overflowing.
TEST_F(Draw2DTest, LinesReachingTheEndsOfTheIntRange) {
    // Rows: a horizontal span of the whole range and a full diagonal are kept; vertical lines at x
    // = LOW and x = HIGH lie off screen and are dropped; a width of HIGH under scale 1e30 is still
    // drawn.
    constexpr int LOW = std::numeric_limits<int>::min();
    constexpr int HIGH = std::numeric_limits<int>::max();
    const struct {
        int x0, y0, x1, y1, width;
        float scale;
        int vertices;
    } rows[] = {{LOW, 5, HIGH, 5, 1, 1, 2},
                {HIGH, HIGH, LOW, LOW, 3, 1, 2},
                {LOW, LOW, LOW, HIGH, 1, 1, 0},
                {HIGH, 0, HIGH, 1, 1, 1, 0},
                {0, 0, 10, 10, HIGH, 1e30f, 2}};
    for (const auto& row : rows) {
        m_context->getBatcher().reset();
        // Scale persists, so every row sets it, including the last row's 1e30.
        state().scale = math::float2(row.scale, row.scale);
        m_context->drawLine2D(0xFFFFFFFF, row.x0, row.y0, row.x1, row.y1, row.width);
        EXPECT_EQ(row.vertices, m_context->getBatcher().vertices()) << row.x0 << ", " << row.y0;
        m_context->present();
    }
    m_context->getBatcher().reset();
}

// The width is multiplied by the scale on the axis across the line. A horizontal line under (1, 2)
// takes the y factor: 3 * 2 = 6. A vertical line under (1, 2) takes x: 3. Under (2, 1) it takes x:
// 6.
TEST_F(Draw2DTest, LineWidthFollowsTheScaleAcrossTheLine) {
    const struct {
        int x1, y1;
        math::float2 scale;
        double width;
    } rows[] = {{40, 0, {1, 2}, 6}, {0, 20, {1, 2}, 3}, {0, 20, {2, 1}, 6}};
    for (const auto& row : rows) {
        state().scale = row.scale;
        m_context->drawLine2D(0xFFFFFFFF, 2, 2, 2 + row.x1, 2 + row.y1, 3);
        // Recording starts after queuing, so only the glLineWidth issued by this present's flush
        // is counted.
        testsupport::GLRecorder& rec = record();
        m_context->present();
        EXPECT_EQ(rec.count("glLineWidth", {row.width}), 1) << rec.dump();
        stopRecording();
    }
}

TEST_F(Draw2DTest, HalfTurnAboutTheCentreCoversTheSamePixels) {
    m_context->clear(0xFF000000, true, false, false);
    m_context->fillRect2D(0xFFFFFFFF, 4, 4, 20, 12);
    m_context->present();
    const testsupport::Pixels plain = m_gl->lastFrame();
    m_context->clear(0xFF000000, true, false, false);
    gr::RenderState2D& s = state();
    // The pivot (10, 6) is half of the 20 x 12 size, and the two transform entries set to -1 give
    // the half turn, which must land on exactly the same pixels.
    s.pivot = math::float2(10, 6);
    s.transform[0] = -1;
    s.transform[3] = -1;
    m_context->fillRect2D(0xFFFFFFFF, 4, 4, 20, 12);
    m_context->present();
    EXPECT_EQ(m_gl->lastFrame().rgba, plain.rgba);
    // Checks a lit pixel inside and a dark one outside, so two empty frames cannot pass.
    EXPECT_EQ(plain.at(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(plain.at(3, 3), BLACK);
}

TEST_F(Draw2DTest, ImageTexturesRoundUpToPowersOfTwo) {
    // Only the texture is rounded up: 100 x 60 becomes 128 x 64 while the image keeps its own
    // size.
    const struct { int w, h, tw, th; } rows[] = {{100, 60, 128, 64}, {64, 64, 64, 64}, {1, 1, 1, 1}};
    for (const auto& row : rows) {
        lang::Ptr<gr::Image> image = m_context->createImage(row.w, row.h, 0, SurfaceFormat::R5G6B5, nullptr);
        EXPECT_EQ(image->width(), row.w);
        EXPECT_EQ(image->height(), row.h);
        EXPECT_EQ(image->getTexture()->width(), row.tw);
        EXPECT_EQ(image->getTexture()->height(), row.th);
    }
    EXPECT_EQ(EGL_Image::roundUpToPowerOfTwo(0), 0);
    // Zero stays zero, and INT_MAX, with no greater power of two in an int, is returned unchanged.
    EXPECT_EQ(EGL_Image::roundUpToPowerOfTwo(INT_MAX), INT_MAX);
    // One image and one texture were made per row.
    EXPECT_EQ(m_context->statistics.allocatedImages, 3);
    EXPECT_EQ(m_context->statistics.allocatedTextures, 3);
}

TEST_F(Draw2DTest, SourceRectangleBecomesTextureCoordinates) {
    lang::Ptr<gr::Image> image = m_context->createImage(100, 60, 0, SurfaceFormat::R5G6B5, nullptr);
    image->draw(m_context, 0, 0, 0, 0, 100, 60, 10, 10);
    m_context->present();
    Primitive* p = batchPrimitive(Primitive::PRIM_TRIANGLES, true);
    math::float4 uv[6];
    p->getVertexTextureCoordinates(0, 0, uv, 6);
    EXPECT_FLOAT_EQ(uv[0].x, 0);
    EXPECT_FLOAT_EQ(uv[0].y, 0);
    // The bottom-right vertex takes the source size over the texture size: 100 / 128 = 0.78125 and
    // 60 / 64 = 0.9375.
    EXPECT_FLOAT_EQ(uv[5].x, 0.78125f);
    EXPECT_FLOAT_EQ(uv[5].y, 0.9375f);
    EXPECT_STREQ(p->shader()->name().c_str(), "sprite");
}

// Both 32-bit alpha formats share the context's single alpha image shader, and the opaque format
// gets the other.
TEST_F(Draw2DTest, ImagesShareOneShaderPerKindInTheContext) {
    lang::Ptr<gr::Image> alpha1 = solidImage(4, 4, SurfaceFormat::A8B8G8R8, 0xFFFFFFFF);
    lang::Ptr<gr::Image> alpha2 = solidImage(4, 4, SurfaceFormat::A8R8G8B8, 0xFFFFFFFF);
    lang::Ptr<gr::Image> opaque = solidImage(4, 4, SurfaceFormat::R5G6B5, 0xFFFFFFFF);
    EXPECT_STREQ(alpha1->getShader()->name().c_str(), "sprite-alpha");
    EXPECT_EQ(alpha1->getShader(), alpha2->getShader());
    EXPECT_STREQ(opaque->getShader()->name().c_str(), "sprite");
    EXPECT_EQ(opaque->getShader(), opaque->getShader());
}

TEST_F(Draw2DTest, TexturizedRectangleMapsTheTextureInScreenSpace) {
    // Left half red, right half blue; a 4 x 1 image in a 4 x 1 texture.
    lang::Ptr<gr::Image> image = m_context->createImage(4, 1, 0, SurfaceFormat::A8B8G8R8, nullptr);
    const unsigned char texels[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    image->blt(0, 0, texels, 16, 0, 4, 1, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
    m_context->clear(0xFF000000, true, false, false);
    // The texture spans 32 x 32 screen pixels from (-16, 0): blue over 0-16, red from 16 repeated.
    m_context->texturizeRect2D(image, math::float4(32, 32, 16, 0), 0, 0, 16, 16);
    m_context->present();
    // Pixel 4 lies at 4 + 16 = 20 of the texture's 32 screen pixels, that is 0.625 of the way,
    // which falls on texel 2 of 4, a blue one.
    EXPECT_EQ(m_gl->lastFrame().at(4, 4), 0x0000FFFFu);
    // Pixel 20 lies outside the 16-wide rectangle, so it keeps the clear colour.
    EXPECT_EQ(m_gl->lastFrame().at(20, 4), BLACK);
}

TEST_F(Draw2DTest, ReleasedImageStaysAliveUntilItsBatchIsDrawn) {
    lang::Ptr<gr::Image> image = solidImage(4, 4, SurfaceFormat::A8B8G8R8, 0x00FF00FF);
    m_context->clear(0xFF000000, true, false, false);
    image->draw(m_context, 0, 0, 0, 0, 4, 4, 8, 8);
    // Only a raw pointer is kept; the batcher's own hold must keep the image alive until the batch
    // is drawn.
    gr::Image* raw = image;
    image = nullptr;
    EXPECT_EQ(m_context->getBatcher().getImage(), raw);
    EXPECT_EQ(frameAt(2, 2), 0x00FF00FFu);
    // Once the batch is presented, the batcher lets the image go.
    EXPECT_EQ(m_context->getBatcher().getImage(), nullptr);
}

TEST_F(Draw2DTest, SharedImageShaderForgetsTheTextureOfADrawnImage) {
    lang::Ptr<gr::Image> image = solidImage(4, 4, SurfaceFormat::A8B8G8R8, 0x00FF00FF);
    // The image is an alpha format, so this is the context's shared alpha shader, the one
    // imageShader(true) returns.
    gr::Shader* shader = image->getShader();
    image->draw(m_context, 0, 0, 0, 0, 4, 4, 8, 8);
    m_context->present();
    image = nullptr;
    // Beginning it now must not reach the dead texture.
    shader->begin();
    shader->end();
    EXPECT_EQ(shader, m_context->imageShader(true));
}
