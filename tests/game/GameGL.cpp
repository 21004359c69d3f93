#include "GameGL.h"

#include "support/ImageFiles.h"

#include <datapack/Packer.h>

GameGLTest::GameGLTest()
    : m_gl(new testsupport::HeadlessGL(WIDTH, HEIGHT)), m_context(new DrawRecordingContext(WIDTH, HEIGHT)) {}

GameGLTest::~GameGLTest() {
    m_context = nullptr;
    m_gl.reset();
}

std::string GameGLTest::pack(const std::string& manifest, const datapack::WriteOptions& options) const {
    datapack::pack(m_dir.write("manifest.txt", manifest), m_dir.path(), options);
    return m_dir.path();
}

std::string GameGLTest::writeColumns(const std::string& name, int width, int height,
                                     const std::vector<std::uint32_t>& columns) const {
    return m_dir.write(name, testsupport::columnsPng(width, height, columns));
}

GameGLTest::Corners GameGLTest::drawnCorners() const {
    Corners corners;
    for (const ImageDraw& d : m_context->draws)
        corners.emplace_back(d.x, d.y);
    return corners;
}
