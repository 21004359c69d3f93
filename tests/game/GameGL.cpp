#include "GameGL.h"

#include "support/ImageFiles.h"

#include <datapack/Packer.h>
#include <gr/EGL_createContext.h>

namespace {

class RecordingImage : public gr::EGL_Image {
public:
    RecordingImage(DrawRecordingContext* context, int width, int height, int mipLevels, gr::SurfaceFormat format,
                   gr::Palette* palette)
        : gr::EGL_Image(context, width, height, mipLevels, format, palette), m_recorder(context) {}

    void draw(gr::Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float width,
              float height) override {
        m_recorder->draws.push_back({this, x, y, width, height, {}, srcX, srcY, srcWidth, srcHeight});
        gr::EGL_Image::draw(context, x, y, srcX, srcY, srcWidth, srcHeight, width, height);
    }

    void draw(gr::Context* context, float x, float y, float width, float height, const math::float2* uv) override {
        m_recorder->draws.push_back({this, x, y, width, height, {uv[0], uv[1], uv[2], uv[3]}, 0, 0, 0, 0});
        gr::EGL_Image::draw(context, x, y, width, height, uv);
    }

private:
    DrawRecordingContext* m_recorder;
};

} // namespace

DrawRecordingContext::DrawRecordingContext(int width, int height)
    : gr::EGL_Context(width, height, 0, testsupport::HeadlessGL::present) {
    gr::createShaders(this);
}

gr::Image* DrawRecordingContext::createImage(int width, int height, int mipLevels, const gr::SurfaceFormat& format,
                                             gr::Palette* palette) {
    return new RecordingImage(this, width, height, mipLevels, gr::convertToCompatibleSurfaceFormat(format), palette);
}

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
