#include "SceneGL.h"

#include <gr/EGL_createContext.h>
#include <gr/GraphicsException.h>
#include <gr/SurfaceFormat.h>
#include <gr/Texture.h>
#include <hgr/Globals.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <fstream>
#include <sstream>

FileTextureContext::FileTextureContext(int width, int height)
    : gr::EGL_Context(width, height, 0, testsupport::HeadlessGL::present) {
    gr::createShaders(this);
}

gr::Texture* FileTextureContext::createTexture(const lang::String& fileName) {
    textureRequests.push_back(fileName.c_str());
    if (!std::ifstream(fileName.c_str()))
        lang::throwError(gr::GraphicsException(lang::Format("Cannot open texture {0}", fileName)));
    gr::Texture* texture = createTexture(2, 2, 0, gr::SurfaceFormat::A8B8G8R8, nullptr, 0);
    const unsigned char texel[4] = {0xFF, 0x80, 0xFF, 0xFF};
    unsigned char texels[16];
    for (int i = 0; i < 16; ++i)
        texels[i] = texel[i % 4];
    texture->blt(0, 0, texels, 8, 0, 2, 2, gr::SurfaceFormat::A8B8G8R8, nullptr,
                 gr::SurfaceFormat());
    texture->setName(fileName);
    return texture;
}

SceneGLTest::SceneGLTest()
    : m_gl(new testsupport::HeadlessGL(WIDTH, HEIGHT)), m_context(new FileTextureContext(WIDTH, HEIGHT)) {}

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
