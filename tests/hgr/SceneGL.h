#pragma once

#include "support/HeadlessGL.h"
#include "support/TempDir.h"

#include <gr/EGL_Context.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The OpenGL ES render context with its render-state templates, except that a
// texture file exists when a file of its name does and becomes a 2 x 2 GL
// texture whose texels are red 255, green 128, blue 255, alpha 255 (the device
// reads no image files yet). Records every name asked.
class FileTextureContext : public gr::EGL_Context {
public:
    FileTextureContext(int width, int height);

    using gr::EGL_Context::createTexture;
    gr::Texture* createTexture(const lang::String& fileName) override;

    std::vector<std::string> textureRequests;
};

// A headless GL context of 64 x 32 pixels, a FileTextureContext on it and a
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

    std::unique_ptr<testsupport::HeadlessGL> m_gl;
    lang::Ptr<FileTextureContext> m_context;
    testsupport::TempDir m_dir;
};
