/*
 * Tests the OpenGL ES context on a headless surface: how the orientation turns logical sizes,
 * rectangles, points and the projection onto the surface, which GL calls are made or skipped, and
 * what the shared EGL_State::sm_current cache holds afterwards. The fixture recreates the context
 * at a given surface size and orientation, and record() starts logging GL calls so that calls with
 * given arguments can be counted. Further tests cover clearing, presenting, the statistics
 * counters, and the scope guards RenderScene and ContextObject::Lock, which end the scene or
 * unlock even while an exception unwinds.
 */
#include "support/GLContextTest.h"
#include "support/RowName.h"

#include <gr/GraphicsException.h>
#include <gr/Texture.h>
#include <gr/ogles/EGL_State.h>

#include <GLES/gl.h>

#include <limits>
#include <stdexcept>
#include <tuple>

using gr::EGL_State;
using gr::Rect;
using testsupport::GLContextTest;
using testsupport::HeadlessGL;

namespace {

constexpr std::uint32_t RED = 0xFF0000FF;
constexpr std::uint32_t GREEN = 0x00FF00FF;
constexpr std::uint32_t BLACK = 0x000000FF;

} // namespace

using ContextTest = GLContextTest;

TEST_F(ContextTest, TurnedSurfaceSwapsLogicalSizeAndKeepsFullViewport) {
    auto& rec = record();
    // Orientation 3 turns the 768 x 1024 surface a quarter. The logical size swaps, while
    // glViewport still covers the whole native surface.
    recreate(768, 1024, 3);
    EXPECT_EQ(m_context->width(), 1024);
    EXPECT_EQ(m_context->height(), 768);
    EXPECT_EQ(m_context->nativeWidth(), 768);
    EXPECT_EQ(m_context->nativeHeight(), 1024);
    EXPECT_EQ(m_context->viewport(), Rect(0, 0, 1024, 768));
    EXPECT_EQ(rec.count("glViewport", {0, 0, 768, 1024}), 1) << rec.dump();
}

TEST_F(ContextTest, UnchangedSizeAndOrientationMakeNoGLCall) {
    auto& rec = record();
    // Resetting to the current size and orientation records no call, and a new width makes exactly
    // one glViewport.
    m_context->reset(WIDTH, HEIGHT);
    m_context->setOrientation(0);
    EXPECT_EQ(rec.total(), 0) << rec.dump();
    m_context->reset(WIDTH * 2, HEIGHT);
    EXPECT_EQ(rec.count("glViewport", {0, 0, WIDTH * 2, HEIGHT}), 1);
}

namespace {

// A logical rectangle in one orientation, with the x, y, width and height expected in GL surface
// pixels. Rect takes left, top, right, bottom.
struct ViewportRow {
    const char* name;
    int orientation;
    Rect logical;
    int x, y, w, h;
};

class ContextViewport : public GLContextTest, public ::testing::WithParamInterface<ViewportRow> {};

} // namespace

TEST_P(ContextViewport, MapsLogicalRectanglesToTheSurface) {
    const ViewportRow& row = GetParam();
    recreate(768, 1024, row.orientation);
    auto& rec = record();
    m_context->setViewport(row.logical);
    m_context->setClipRect(row.logical);
    // GL counts y up from the bottom. In Orientation1Offset the rectangle spans 10 to 30 across
    // and 20 to 60 down. Turned, x = 768 − 60 = 708 and y = 1024 − 30 = 994, and width and height
    // swap to 40 and 20.
    EXPECT_EQ(rec.count("glViewport", {double(row.x), double(row.y), double(row.w), double(row.h)}), 1) << rec.dump();
    EXPECT_EQ(rec.count("glScissor", {double(row.x), double(row.y), double(row.w), double(row.h)}), 1);
    // Setting a clip rectangle also enables the scissor test in the cache.
    EXPECT_TRUE(EGL_State::sm_current.isEnabled(GL_SCISSOR_TEST));
}

INSTANTIATE_TEST_SUITE_P(Orientations, ContextViewport,
                         ::testing::Values(ViewportRow{"Orientation0", 0, Rect(0, 0, 100, 50), 0, 974, 100, 50},
                                           ViewportRow{"Orientation1", 1, Rect(0, 0, 100, 50), 718, 924, 50, 100},
                                           ViewportRow{"Orientation2", 2, Rect(0, 0, 100, 50), 668, 0, 100, 50},
                                           ViewportRow{"Orientation3", 3, Rect(0, 0, 100, 50), 0, 0, 50, 100},
                                           ViewportRow{"Orientation1Offset", 1, Rect(10, 20, 30, 60), 708, 994, 40,
                                                       20}),
                         testsupport::RowName());

namespace {

class ContextClipRange : public GLContextTest, public ::testing::WithParamInterface<ViewportRow> {};

} // namespace

// Scripts give rectangles anywhere in the int range: the scissor saturates
// instead of overflowing.
TEST_P(ContextClipRange, SaturatesAtTheIntRange) {
    const ViewportRow& row = GetParam();
    recreate(768, 1024, row.orientation);
    auto& rec = record();
    m_context->setClipRect(row.logical);
    // HIGH − LOW does not fit in an int, so in EverythingUnturned the width stays at HIGH, and y =
    // 1024 − HIGH measures the bottom edge from the surface top.
    EXPECT_EQ(rec.count("glScissor", {double(row.x), double(row.y), double(row.w), double(row.h)}), 1) << rec.dump();
}

constexpr int LOW = std::numeric_limits<int>::min();
constexpr int HIGH = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P(
    Rows, ContextClipRange,
    ::testing::Values(ViewportRow{"FarLeftTurned", 3, Rect(LOW, 0, LOW, 0), 0, LOW, 0, 0},
                      ViewportRow{"EverythingUnturned", 0, Rect(LOW, LOW, HIGH, HIGH), LOW, 1024 - HIGH, HIGH, HIGH},
                      ViewportRow{"EverythingTurned", 1, Rect(LOW, LOW, HIGH, HIGH), 768 - HIGH, 1024 - HIGH, HIGH,
                                  HIGH},
                      ViewportRow{"EverythingUpsideDown", 2, Rect(LOW, LOW, HIGH, HIGH), 768 - HIGH, LOW, HIGH, HIGH}),
    testsupport::RowName());

TEST_F(ContextTest, InvertedClipRectGivesAnEmptyScissor) {
    auto& rec = record();
    // Left 20 lying past right 10 gives width 0, and y = HEIGHT − 10 comes from the bottom edge.
    m_context->setClipRect(Rect(20, 0, 10, 10));
    EXPECT_EQ(rec.count("glScissor", {20, HEIGHT - 10, 0, 10}), 1) << rec.dump();
}

TEST_F(ContextTest, RenderTargetIgnoresOrientation) {
    recreate(32, 64, 1);
    lang::Ptr<gr::Texture> target = m_context->createTexture(256, 128, 0, gr::SurfaceFormat::A8B8G8R8, nullptr, 8);
    m_context->setRenderTarget(target);
    // With a texture as the target, the viewport and projection are taken as given, not turned by
    // orientation 1.
    m_context->setViewport(Rect(0, 0, 256, 128));
    EXPECT_EQ(EGL_State::sm_current.viewportRect, Rect(0, 0, 256, 128));
    math::float4x4 m(1);
    m(0, 3) = 0.5f;
    m_context->setProjection(m);
    EXPECT_EQ(m_context->projectionTransform()(0, 3), 0.5f);
    EXPECT_EQ(m_context->projectionTransform()(0, 0), 1.f);
    // Dropping the target restores the surface viewport, 32 x 64 in native pixels.
    m_context->setRenderTarget(nullptr);
    EXPECT_EQ(EGL_State::sm_current.viewportRect, Rect(0, 0, 32, 64));
}

TEST_F(ContextTest, ProjectionTakesTheOrientationTurn) {
    recreate(WIDTH, HEIGHT, 2);
    math::float4x4 m(1);
    m(0, 3) = 0.5f;
    m(1, 3) = 0.25f;
    m_context->setProjection(m);
    const math::float4x4& p = m_context->projectionTransform();
    // Orientation 2 is a half turn, so the x and y rows are negated. The cache's matrices[1] holds
    // this turned matrix byte for byte.
    EXPECT_NEAR(p(0, 3), -0.5f, 1e-6);
    EXPECT_NEAR(p(1, 3), -0.25f, 1e-6);
    EXPECT_NEAR(p(0, 0), -1.f, 1e-6);
    EXPECT_EQ(std::memcmp(&EGL_State::sm_current.matrices[1], &p, sizeof p), 0);
}

TEST_F(ContextTest, ModelViewIsViewTimesWorldWithTheScaleBias) {
    math::float4x4 world(1), view(1);
    world(0, 3) = 2;
    view(1, 1) = 3;
    view(1, 3) = 1;
    m_context->setWorldMatrix(world);
    m_context->setViewMatrix(view);
    // With (1, 0, 0, 0) the cached model-view is exactly view × world.
    m_context->applyModelViewMatrix(math::float4(1, 0, 0, 0));
    const math::float4x4 vw = view * world;
    EXPECT_EQ(std::memcmp(&EGL_State::sm_current.matrices[0], &vw, sizeof vw), 0);

    auto& rec = record();
    // The same value again is recognised and makes no GL call.
    m_context->applyModelViewMatrix(math::float4(1, 0, 0, 0));
    EXPECT_EQ(rec.total(), 0) << rec.dump();

    m_context->applyModelViewMatrix(math::float4(2, 1, 1, 0));
    const math::float4x4& mv = EGL_State::sm_current.matrices[0];
    // The four entries match view × world × a matrix that doubles and then moves by (1, 1):
    // mv(1,1) = 3 × 2 = 6, mv(0,3) = 2 + 1 = 3 and mv(1,3) = 3 × 1 + 1 = 4.
    EXPECT_EQ(mv(0, 0), 2.f);
    EXPECT_EQ(mv(1, 1), 6.f);
    EXPECT_EQ(mv(0, 3), 3.f);
    EXPECT_EQ(mv(1, 3), 4.f);
}

TEST_F(ContextTest, ClearCoversTheScreenWhateverTheClipRectAndLeavesDepthWritesOff) {
    m_context->clear(0xFFFF0000, true, true, false);
    EXPECT_FALSE(EGL_State::sm_current.depthMask);
    m_context->getRenderState2D().clipRect = Rect(0, 0, 10, 10);
    m_context->fillRect2D(0xFF0000FF, 0, 0, 40, 40);
    // This clear reaches (20, 20), outside the 10 x 10 clip rectangle, so clearing ignores the
    // clip.
    m_context->clear(0xFF00FF00, true, false, false);
    m_context->present();
    EXPECT_EQ(m_gl->lastFrame().at(5, 5), GREEN);
    EXPECT_EQ(m_gl->lastFrame().at(20, 20), GREEN);
}

TEST_F(ContextTest, PresentCallsTheShellOnceAndDrawsNothing) {
    auto& rec = record();
    m_context->present();
    EXPECT_EQ(m_gl->frames(), 1);
    EXPECT_EQ(rec.count("glDrawArrays") + rec.count("glDrawElements"), 0);
}

TEST_F(ContextTest, HibernationWithoutShadowingMakesNoGLCall) {
    auto& rec = record();
    m_context->hibernateContext();
    m_context->resumeContext();
    EXPECT_EQ(rec.total(), 0) << rec.dump();
}

TEST_F(ContextTest, FlippingTheWindingGoesThroughTheCache) {
    // The cached front face starts clockwise, and each flip toggles it.
    EXPECT_EQ(EGL_State::sm_current.frontFace, unsigned(GL_CW));
    m_context->flipWindingOrder();
    EXPECT_EQ(EGL_State::sm_current.frontFace, unsigned(GL_CCW));
    m_context->flipWindingOrder();
    EXPECT_EQ(EGL_State::sm_current.frontFace, unsigned(GL_CW));
}

TEST_F(ContextTest, StatisticsStartAndResetAtZero) {
    EXPECT_FALSE(m_context->isTextureShadowingEnabled());
    m_context->statistics.renderedPoints = 3;
    m_context->statistics.allocatedTextures = 2;
    m_context->statistics.reset();
    // Field by field: the 64-bit memory counters leave padding between them.
    auto counters = [](const gr::Context::Statistics& s) {
        return std::make_tuple(s.renderedFrames, s.renderedLines, s.renderedPoints, s.renderedTriangles,
                               s.renderedPrimitives, s.renderedImages, s.renderedImageFlushes, s.allocatedTextureMemory,
                               s.allocatedTextures, s.allocatedImageMemory, s.allocatedImages);
    };
    // The tuple is compared with a value-initialised one, so every counter must be zero after
    // reset.
    EXPECT_EQ(counters(m_context->statistics), decltype(counters(m_context->statistics))());
}

namespace {

struct PointRow {
    const char* name;
    int orientation;
    int x, y;
    int wantX, wantY;
};

class ContextPoints : public GLContextTest, public ::testing::WithParamInterface<PointRow> {};

} // namespace

TEST_P(ContextPoints, SurfacePointsMapToTheLogicalScreen) {
    // A 768 x 1024 surface; logical 1024 x 768 in orientations 1 and 3.
    const PointRow& row = GetParam();
    recreate(768, 1024, row.orientation);
    int x = row.x, y = row.y;
    // Orientation 1 maps (10, 20) to (20, 768 − 10), orientation 3 maps it to (1024 − 20, 10), and
    // orientation 2 maps (x, y) to (768 − x, 1024 − y).
    m_context->transformPointToScreen(x, y);
    EXPECT_EQ(x, row.wantX);
    EXPECT_EQ(y, row.wantY);
}

INSTANTIATE_TEST_SUITE_P(Orientations, ContextPoints,
                         ::testing::Values(PointRow{"Orientation0", 0, 10, 20, 10, 20},
                                           PointRow{"Orientation1", 1, 10, 20, 20, 758},
                                           PointRow{"Orientation2", 2, 0, 0, 768, 1024},
                                           PointRow{"Orientation3", 3, 10, 20, 1004, 10}),
                         testsupport::RowName());

namespace {

class ContextOrientation : public GLContextTest, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(ContextOrientation, LogicalTopLeftLandsOnTheTurnedCorner) {
    const int orientation = GetParam();
    recreate(WIDTH, HEIGHT, orientation);
    m_context->clear(0xFF000000, true, true, false);
    const math::float4 red(255, 0, 0, 255);
    // A quarter of each side at the logical top left.
    drawQuad(shader("sprite-plain"), -1, 0.5f, -0.5f, 1, &red, false);
    m_context->present();
    const testsupport::Pixels& f = m_gl->lastFrame();
    // The logical origin in surface pixels: transformPointToScreen maps it back to (0, 0).
    const int cx[] = {0, WIDTH - 1, WIDTH - 1, 0};
    const int cy[] = {0, 0, HEIGHT - 1, HEIGHT - 1};
    // Far corners count one past their last pixel, since the mapping works on edges: orientation 2
    // sends (0, 0) to (768, 1024).
    int x = cx[orientation] + (cx[orientation] ? 1 : 0), y = cy[orientation] + (cy[orientation] ? 1 : 0);
    m_context->transformPointToScreen(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The red quarter sits in the turned corner, while the opposite corner and the centre stay
    // black.
    EXPECT_EQ(f.at(cx[orientation], cy[orientation]), RED);
    EXPECT_EQ(f.at(WIDTH - 1 - cx[orientation], HEIGHT - 1 - cy[orientation]), BLACK);
    EXPECT_EQ(f.at(WIDTH / 2, HEIGHT / 2), BLACK);
}

INSTANTIATE_TEST_SUITE_P(Orientations, ContextOrientation, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& orientation) {
                             return "Orientation" + std::to_string(orientation.param);
                         });

namespace {

// Counts the scene bracket.
class CountingContext : public gr::EGL_Context {
public:
    // An 8 x 8 context at orientation 0 that presents through the headless shell, and whose scene
    // calls only count.
    CountingContext() : gr::EGL_Context(8, 8, 0, HeadlessGL::present) {}
    void beginScene() override { ++begun; }
    void endScene() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

} // namespace

TEST_F(ContextTest, RenderSceneEndsTheSceneOnceAlsoWhenDrawingThrows) {
    lang::Ptr<CountingContext> context = new CountingContext;
    try {
        // RenderScene begins the scene when built and ends it in its destructor, which also runs
        // while the throw unwinds.
        gr::Context::RenderScene scene(context);
        throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(context->begun, 1);
    EXPECT_EQ(context->ended, 1);
}

TEST_F(ContextTest, CubeTexturesAreRefused) {
    EXPECT_THROW(m_context->createCubeTexture("any.dds"), gr::GraphicsException);
}

namespace {

class CountingObject : public gr::ContextObject {
public:
    CountingObject() : gr::ContextObject(CLASSID_PRIMITIVE) {}
    // lock adds its type to locks, so a single lock leaves locks equal to that type.
    void lock(LockType type) override { locks += type; }
    void unlock() override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;
};

} // namespace

TEST(ContextObjectLock, UnlocksOnceAndKeepsTheObjectAliveAlsoWhenFillingThrows) {
    lang::Ptr<CountingObject> object = new CountingObject;
    try {
        gr::ContextObject::Lock lock(object, gr::ContextObject::LOCK_READWRITE);
        // The lock holds its own reference, which keeps the count at 2 until the lock is
        // destroyed.
        EXPECT_EQ(object->referenceCount(), 2);
        throw std::runtime_error("filling failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(object->locks, gr::ContextObject::LOCK_READWRITE);
    EXPECT_EQ(object->unlocks, 1);
    EXPECT_EQ(object->referenceCount(), 1);
}

TEST(Rect, EqualOnlyWhenAllEdgesMatch) {
    // Two arguments give a width and height from the origin. width is right − left and height is
    // bottom − top.
    EXPECT_EQ(Rect(0, 0, 10, 10), Rect(10, 10));
    EXPECT_FALSE(Rect(0, 0, 10, 10) == Rect(0, 0, 10, 11));
    EXPECT_EQ(Rect(2, 3, 10, 20).width(), 8);
    EXPECT_EQ(Rect(2, 3, 10, 20).height(), 17);
}

TEST(ShaderParams, NamesFollowTheirNumbers) {
    EXPECT_STREQ(gr::Shader::toString(gr::Shader::ParamType(9)), "TIME");
    EXPECT_STREQ(gr::Shader::toString(gr::Shader::ParamType(25)), "LIGHTC7");
    EXPECT_STREQ(gr::Shader::toString(gr::Shader::PARAM_WORLDTM), "WORLDTM");
}
