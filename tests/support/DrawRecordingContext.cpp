/*
 * Records image draws and rectangle fills on an OpenGL ES context before passing each one on to
 * the real drawing, so a test can check what was drawn and under which state. createImage hands
 * out RecordingImage objects, and each one appends its draws to the vector of the context it was
 * made by.
 */
#include "support/DrawRecordingContext.h"

#include "support/HeadlessGL.h"

#include <gr/ogles/EGL_Image.h>
#include <gr/ogles/EGL_createContext.h>

namespace testsupport {

namespace {

class RecordingImage : public gr::EGL_Image {
public:
    RecordingImage(DrawRecordingContext* context, int width, int height, int mipLevels, gr::SurfaceFormat format,
                   gr::Palette* palette)
        : gr::EGL_Image(context, width, height, mipLevels, format, palette), m_recorder(context) {}

    void draw(gr::Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float width,
              float height) override {
        // The source-rectangle draw leaves uv zeroed; the state is read from the context passed
        // in, before the real draw.
        m_recorder->draws.push_back(
            {this, x, y, width, height, {}, srcX, srcY, srcWidth, srcHeight, context->getRenderState2D()});
        gr::EGL_Image::draw(context, x, y, srcX, srcY, srcWidth, srcHeight, width, height);
    }

    void draw(gr::Context* context, float x, float y, float width, float height, const math::float2* uv) override {
        // The texture-coordinate draw copies all four corners and leaves the source rectangle at
        // zero.
        m_recorder->draws.push_back(
            {this, x, y, width, height, {uv[0], uv[1], uv[2], uv[3]}, 0, 0, 0, 0, context->getRenderState2D()});
        gr::EGL_Image::draw(context, x, y, width, height, uv);
    }

private:
    DrawRecordingContext* m_recorder;
};

} // namespace

DrawRecordingContext::DrawRecordingContext(int width, int height)
    : gr::EGL_Context(width, height, 0, HeadlessGL::present) {
    gr::createShaders(this);
}

gr::Image* DrawRecordingContext::createImage(int width, int height, int mipLevels, const gr::SurfaceFormat& format,
                                             gr::Palette* palette) {
    // The format is first converted to one the context supports; the image keeps this context as
    // its recorder.
    return new RecordingImage(this, width, height, mipLevels, gr::convertToCompatibleSurfaceFormat(format), palette);
}

void DrawRecordingContext::fillRect2D(unsigned color, int x, int y, int width, int height) {
    // Recorded before the fill is drawn, with the arguments exactly as given.
    fills.push_back({color, x, y, width, height});
    gr::EGL_Context::fillRect2D(color, x, y, width, height);
}

} // namespace testsupport
