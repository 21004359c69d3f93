/*
 * Implements the GameGL fixture: the constructor makes a headless GL context and a recording
 * context of the same 128 x 64 size, pack and writeColumns write into the temporary folder, and
 * drawnCorners reads the recorded draws back.
 */
#include "GameGL.h"

#include "support/ImageFiles.h"

#include <datapack/Packer.h>

GameGL::GameGL()
    : m_gl(new testsupport::HeadlessGL(WIDTH, HEIGHT)), m_context(new DrawRecordingContext(WIDTH, HEIGHT)) {}

// Releases the recording context before the GL context, and both before the temporary folder.
GameGL::~GameGL() {
    m_context = nullptr;
    m_gl.reset();
}

std::string GameGL::pack(const std::string& manifest, const datapack::WriteOptions& options) const {
    datapack::pack(m_dir.write("manifest.txt", manifest), m_dir.path(), options);
    return m_dir.path();
}

std::string GameGL::writeColumns(const std::string& name, int width, int height,
                                 const std::vector<std::uint32_t>& columns) const {
    return m_dir.write(name, testsupport::columnsPng(width, height, columns));
}

GameGL::Corners GameGL::drawnCorners() const {
    Corners corners;
    for (const ImageDraw& d : m_context->draws)
        corners.emplace_back(d.x, d.y);
    return corners;
}
