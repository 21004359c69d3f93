#pragma once

#include "support/GLRecorder.h"
#include "support/HeadlessGL.h"

#include <gr/Shader.h>
#include <gr/ogles/EGL_Context.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// A fresh GL context and render context per test: 64 x 32 pixels,
// orientation 0, presenting through HeadlessGL.
class GLContextTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 32;

    GLContextTest();
    ~GLContextTest() override;

    // Makes the GL and the render context again with another size or orientation
    // (a recording in progress goes on).
    void recreate(int width, int height, int orientation);

    // A clone of the named render-state template.
    lang::Ptr<gr::Shader> shader(const char* name);

    // Draws the rectangle (x0, y0)-(x1, y1) in device coordinates (y up) at
    // depth z through a new primitive of the given usage under the
    // orthographic projection: with a colour (0 to 255 per channel) on every
    // vertex when colour is given, with texture coordinates (0, 0) top left to
    // (1, 1) bottom right when textured.
    void drawQuad(gr::Shader* shader, float x0, float y0, float x1, float y1, const math::float4* colour, bool textured,
                  float z = 0, int usage = 0);

    // Starts recording GL calls (until the test ends or stopRecording).
    GLRecorder& record();
    void stopRecording() { m_recorder.reset(); }

    std::unique_ptr<HeadlessGL> m_gl;
    lang::Ptr<gr::EGL_Context> m_context;
    std::unique_ptr<GLRecorder> m_recorder;
};

} // namespace testsupport
