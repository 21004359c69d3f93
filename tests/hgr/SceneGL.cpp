/*
 * Provides the GL test fixture: a headless GL surface, an EGL render context that logs each
 * texture file it loads, and a temporary folder. Description files are made by overlaying key
 * lines on the valid sample, and textures are written as small PNGs.
 */
#include "SceneGL.h"

#include "support/ImageFiles.h"

#include <gr/ogles/EGL_createContext.h>
#include <hgr/Globals.h>

#include <sstream>

RecordingContext::RecordingContext(int width, int height)
    : gr::EGL_Context(width, height, 0, testsupport::HeadlessGL::present) {
    gr::createShaders(this);
}

gr::Texture* RecordingContext::createTexture(const lang::String& fileName) {
    // Logged before delegating, so a name is recorded even when loading it then fails.
    textureRequests.push_back(fileName.c_str());
    return gr::EGL_Context::createTexture(fileName);
}

SceneGLTest::SceneGLTest()
    : m_gl(new testsupport::HeadlessGL(WIDTH, HEIGHT)), m_context(new RecordingContext(WIDTH, HEIGHT)) {}

// The globals are cleaned up first, then the context is dropped, and only then the headless GL it
// was created on.
SceneGLTest::~SceneGLTest() {
    hgr::Globals::cleanup();
    m_context = nullptr;
    m_gl.reset();
}

std::string SceneGLTest::writeDescription(const std::string& name, const std::string& changes) const {
    std::istringstream base(testsupport::TempDir::read(testsupport::testDataFile("hgr/valid.txt")));
    std::istringstream edits(changes);
    std::vector<std::string> lines;
    for (std::string line; std::getline(base, line);)
        lines.push_back(line);
    for (std::string edit; std::getline(edits, edit);) {
        const std::string key = edit.substr(0, edit.find(' '));
        bool replaced = false;
        for (std::string& line : lines)
            if (line.compare(0, key.size() + 1, key + " ") == 0) {
                line = edit;
                replaced = true;
            }
        if (!replaced)
            lines.push_back(edit);
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return m_dir.write(name, text);
}

std::string SceneGLTest::writeTexture(const std::string& name) const {
    testsupport::PngImage png;
    png.width = 2;
    png.height = 2;
    png.colorType = 6;
    for (int i = 0; i < 4; ++i)
        png.rows += "\xFF\x80\xFF\xFF";
    return m_dir.write(name, testsupport::makePng(png));
}
