/*
 * Tests that the GL state cache in EGL_State::sm_current passes a change on to GL only when the
 * value differs from the one it last sent, unless its bypass flag is set. Each test uses the
 * GLContextTest fixture's record() to count recorded GL calls by name, and sometimes by arguments,
 * and clears or stops the recording between phases. The parameterised suite applies one setter per
 * row and counts one GL entry point. The fixed tests cover enable/disable pairs, matrix mode
 * selection, texture matrix slots, and the return to a new context's defaults on reset() or when
 * the fixture's context is dropped.
 */
#include "support/GLContextTest.h"

#include <gr/ogles/EGL_State.h>

#include <GLES/gl.h>

#include <functional>

using gr::EGL_State;
using testsupport::GLContextTest;

namespace {

// One row of the redundancy suite: change applies a single state change to the cache, and
// glFunction is the only GL entry point counted for it.
struct RedundantCase {
    const char* name;
    std::function<void(EGL_State&)> change;
    const char* glFunction;
};

class StateCacheRedundancy : public GLContextTest, public ::testing::WithParamInterface<RedundantCase> {};

} // namespace

// The second identical change must be absorbed by the cache. Then, with bypass set, the same
// value, which is already cached, must still reach GL once, so bypass skips the comparison.
TEST_P(StateCacheRedundancy, RepeatedChangeReachesGLOnce) {
    EGL_State& state = EGL_State::sm_current;
    auto& rec = record();
    GetParam().change(state);
    GetParam().change(state);
    // rec.dump() lists the recorded calls when the count is wrong.
    EXPECT_EQ(rec.count(GetParam().glFunction), 1) << rec.dump();
    state.bypass = true;
    rec.clear();
    GetParam().change(state);
    // sm_current is static and shared by every test, so bypass is turned off again before the
    // expectation can end the test.
    state.bypass = false;
    EXPECT_EQ(rec.count(GetParam().glFunction), 1) << "bypassed";
}

// The last argument names each instance after its row, e.g.
// Rules/StateCacheRedundancy.RepeatedChangeReachesGLOnce/enable. The clientState and texCoordArray
// rows both count glEnableClientState.
INSTANTIATE_TEST_SUITE_P(
    Rules, StateCacheRedundancy,
    ::testing::Values(
        RedundantCase{"enable", [](EGL_State& s) { s.setEnabled(GL_BLEND, true); }, "glEnable"},
        RedundantCase{"clientState", [](EGL_State& s) { s.setClientState(GL_COLOR_ARRAY, true); },
                      "glEnableClientState"},
        RedundantCase{"texCoordArray", [](EGL_State& s) { s.setTexCoordArray(2, true); }, "glEnableClientState"},
        RedundantCase{"activeTexture", [](EGL_State& s) { s.setActiveTexture(GL_TEXTURE1); }, "glActiveTexture"},
        RedundantCase{"bindTexture", [](EGL_State& s) { s.bindTexture(7); }, "glBindTexture"},
        RedundantCase{"bindBuffer", [](EGL_State& s) { s.bindBuffer(GL_ARRAY_BUFFER, 3); }, "glBindBuffer"},
        RedundantCase{"viewport", [](EGL_State& s) { s.setViewport(1, 2, 30, 20); }, "glViewport"},
        RedundantCase{"scissor", [](EGL_State& s) { s.setScissor(1, 2, 30, 20); }, "glScissor"},
        RedundantCase{"blendFunc", [](EGL_State& s) { s.setBlendFunc(GL_SRC_ALPHA, GL_ONE); }, "glBlendFunc"},
        RedundantCase{"depthFunc", [](EGL_State& s) { s.setDepthFunc(GL_LESS); }, "glDepthFunc"},
        RedundantCase{"depthMask", [](EGL_State& s) { s.setDepthMask(false); }, "glDepthMask"},
        RedundantCase{"lineWidth", [](EGL_State& s) { s.setLineWidth(3); }, "glLineWidth"},
        RedundantCase{"frontFace", [](EGL_State& s) { s.setFrontFace(GL_CCW); }, "glFrontFace"},
        RedundantCase{"clearColor", [](EGL_State& s) { s.setClearColor(1, 0, 0, 1); }, "glClearColor"},
        RedundantCase{"matrix", [](EGL_State& s) { s.loadMatrix(GL_PROJECTION, math::float4x4(2)); }, "glLoadMatrixf"}),
    [](const ::testing::TestParamInfo<RedundantCase>& row) { return std::string(row.param.name); });

using StateCacheTest = GLContextTest;

// Blend is forced off before recording starts, so the first true is a real change. The repeated
// true then adds no glEnable, and the final false gives exactly one glDisable.
TEST_F(StateCacheTest, EnableThenDisableMakeOneCallEach) {
    EGL_State& s = EGL_State::sm_current;
    s.setEnabled(GL_BLEND, false);
    auto& rec = record();
    s.setEnabled(GL_BLEND, true);
    s.setEnabled(GL_BLEND, true);
    s.setEnabled(GL_BLEND, false);
    EXPECT_EQ(rec.count("glEnable", {GL_BLEND}), 1);
    EXPECT_EQ(rec.count("glDisable", {GL_BLEND}), 1);
}

// The first load may or may not need glMatrixMode, depending on the mode the cache already holds,
// hence at most one. Loading the same p into GL_MODELVIEW must select that mode once and still
// load, because the modelview slot has its own cached matrix.
TEST_F(StateCacheTest, MatrixLoadsSelectTheModeOnlyWhenItChanges) {
    EGL_State& s = EGL_State::sm_current;
    math::float4x4 p(1);
    p(0, 3) = 5;
    auto& rec = record();
    s.loadMatrix(GL_PROJECTION, p);
    s.loadMatrix(GL_PROJECTION, p);
    EXPECT_EQ(rec.count("glLoadMatrixf"), 1);
    EXPECT_LE(rec.count("glMatrixMode"), 1);
    rec.clear();
    s.loadMatrix(GL_MODELVIEW, p);
    EXPECT_EQ(rec.count("glMatrixMode", {GL_MODELVIEW}), 1);
    EXPECT_EQ(rec.count("glLoadMatrixf"), 1);
}

// After unit 3 is made active, a GL_TEXTURE load must land in matrices[5] and leave matrices[2] at
// its identity value.
TEST_F(StateCacheTest, TextureMatrixOfUnitThreeUsesSlotFive) {
    EGL_State& s = EGL_State::sm_current;
    math::float4x4 m(1);
    m(0, 3) = 0.25f;
    s.setActiveTexture(GL_TEXTURE3);
    s.loadMatrix(GL_TEXTURE, m);
    EXPECT_EQ(s.matrices[5](0, 3), 0.25f);
    EXPECT_EQ(s.matrices[2](0, 3), 0.f);
}

// Recording stops before the context is dropped, so the teardown's calls are not counted. reset()
// then brings the cache back to a new context's defaults.
TEST_F(StateCacheTest, StartsFromANewContextsDefaults) {
    // Dithering is on in a new GL context: turning it off must reach GL.
    stopRecording();
    m_context = nullptr;
    EGL_State::sm_current.reset();
    auto& rec = record();
    EGL_State::sm_current.setEnabled(GL_DITHER, false);
    EXPECT_EQ(rec.count("glDisable", {GL_DITHER}), 1);
    EGL_State::sm_current.setDepthFunc(GL_ALWAYS);
    EXPECT_EQ(rec.count("glDepthFunc"), 1) << "the first depth function always reaches GL";
}

// The fixture's context enabled the depth test. Dropping it must also reset the cache: the depth
// test reads as disabled and the line width set to 4 is back to 1, so enabling the depth test
// reaches GL again.
TEST_F(StateCacheTest, DestroyedContextLeavesNoStaleState) {
    // The context enabled the depth test; a new context on a new GL context must enable it again.
    EXPECT_TRUE(EGL_State::sm_current.isEnabled(GL_DEPTH_TEST));
    EGL_State::sm_current.setLineWidth(4);
    m_context = nullptr;
    EXPECT_FALSE(EGL_State::sm_current.isEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(EGL_State::sm_current.lineWidth, 1.f);
    auto& rec = record();
    EGL_State::sm_current.setEnabled(GL_DEPTH_TEST, true);
    EXPECT_EQ(rec.count("glEnable", {GL_DEPTH_TEST}), 1);
}
