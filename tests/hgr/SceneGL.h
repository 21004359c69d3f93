#pragma once

#include "support/HeadlessGL.h"
#include "support/TempDir.h"

#include <gr/ogles/EGL_Context.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The OpenGL ES render context with its render-state templates, recording
// every texture file name asked of it.
class RecordingContext : public gr::EGL_Context {
public:
    RecordingContext(int width, int height);

    using gr::EGL_Context::createTexture;
    gr::Texture* createTexture(const lang::String& fileName) override;

    std::vector<std::string> textureRequests;
};

// A headless GL context of 64 x 32 pixels, a RecordingContext on it and a
// temporary folder for description files. The scene-graph globals are
// released after each test.
class SceneGLTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 32;

    SceneGLTest();
    ~SceneGLTest() override;

    // Writes a description file into the temporary folder: the valid one of
    // tests/data/hgr with each line of changes ("key = value") replacing the
    // line of its key or, for a new key, added. Returns its path.
    std::string writeDescription(const std::string& name, const std::string& changes = "") const;

    // Writes a 2 x 2 PNG into the temporary folder whose texels are red 255,
    // green 128, blue 255, alpha 255. Returns its path.
    std::string writeTexture(const std::string& name) const;

    std::unique_ptr<testsupport::HeadlessGL> m_gl;
    lang::Ptr<RecordingContext> m_context;
    testsupport::TempDir m_dir;
};
