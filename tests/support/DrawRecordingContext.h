#pragma once

#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/ogles/EGL_Context.h>
#include <math/float2.h>

#include <vector>

namespace testsupport {

// One draw of an image: where and how large, which part of it (the texture
// coordinates, or the source rectangle in texels), and the 2D render state
// it was drawn under.
struct ImageDraw {
    const gr::Image* image;
    float x, y, width, height;
    math::float2 uv[4];
    int srcX, srcY, srcWidth, srcHeight;
    gr::RenderState2D state;
};

// One filled rectangle, as asked of the context.
struct RectFill {
    unsigned color;
    int x, y, width, height;
};

// The OpenGL ES render context (orientation 0, presenting through
// HeadlessGL) whose images record every draw in `draws`, and which records
// every filled rectangle in `fills`, before drawing it for real.
class DrawRecordingContext : public gr::EGL_Context {
public:
    DrawRecordingContext(int width, int height);

    using gr::EGL_Context::createImage;
    gr::Image* createImage(int width, int height, int mipLevels, const gr::SurfaceFormat& format,
                           gr::Palette* palette) override;
    void fillRect2D(unsigned color, int x, int y, int width, int height) override;

    std::vector<ImageDraw> draws;
    std::vector<RectFill> fills;
};

} // namespace testsupport
