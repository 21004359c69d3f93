#include <gr/EGL_Image.h>

#include "Place2D.h"

#include <gr/EGL_Context.h>

#include <algorithm>

namespace gr {

int EGL_Image::roundUpToPowerOfTwo(int n) {
    // Such sides are too large for any texture: the texture's check refuses them.
    if (n > 1 << 30)
        return n;
    unsigned v = static_cast<unsigned>(n) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

EGL_Image::EGL_Image(EGL_Context* context, int width, int height, int mipLevels, SurfaceFormat format,
                     Palette* palette)
    : m_context(context), m_width(width), m_height(height) {
    m_texture = context->createTexture(roundUpToPowerOfTwo(width), roundUpToPowerOfTwo(height), mipLevels, format,
                                       palette, 0);
}

EGL_Image::~EGL_Image() {
    EGL_RenderBatcher& batcher = m_context->getBatcher();
    if (batcher.getImage() == this)
        batcher.flush();
}

void EGL_Image::blt(int x, int y, const void* data, int pitch, int level, int width, int height,
                    const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat) {
    m_texture->blt(x, y, data, pitch, level, width, height, format, palette, paletteFormat);
}

Shader* EGL_Image::getShader() const {
    return m_context->imageShader(m_texture->format().hasAlpha() || m_context->getRenderState2D().alphaFactor != 1);
}

void EGL_Image::draw(Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float width,
                     float height) {
    const float tw = static_cast<float>(m_texture->width());
    const float th = static_cast<float>(m_texture->height());
    const float ul = srcX / tw;
    const float ur = (srcX + srcWidth) / tw;
    const float vt = srcY / th;
    const float vb = (srcY + srcHeight) / th;
    const math::float2 uv[4] = {math::float2(ul, vt), math::float2(ur, vt), math::float2(ul, vb),
                                math::float2(ur, vb)};
    drawQuad(x, y, width, height, uv);
}

void EGL_Image::draw(Context*, float x, float y, float width, float height, const math::float2* uv) {
    drawQuad(x, y, width, height, uv);
}

void EGL_Image::drawQuad(float x, float y, float width, float height, const math::float2* uv) {
    const RenderState2D& s = m_context->getRenderState2D();
    const float W = static_cast<float>(m_context->width());
    const float H = static_cast<float>(m_context->height());
    const float lx[4] = {0, width, 0, width};
    const float ly[4] = {0, 0, height, height};
    const bool rotated = s.rotation != 0;
    math::float3 pos[4];
    for (int i = 0; i < 4; ++i)
        pos[i] = place2D::device(s, W, H,
                                 rotated ? place2D::screen(s, x, y, lx[i], ly[i])
                                         : place2D::screenTranslated(s, x, y, lx[i], ly[i]));
    if (rotated) {
        if (place2D::offScreen(pos, 4))
            return;
    } else {
        // Unturned quads are tested on y by their edges: the top row at -1 or
        // below, or the bottom row above 1, is outside.
        const float minX = std::min(std::min(pos[0].x, pos[1].x), std::min(pos[2].x, pos[3].x));
        const float maxX = std::max(std::max(pos[0].x, pos[1].x), std::max(pos[2].x, pos[3].x));
        const float minY = std::min(std::min(pos[0].y, pos[1].y), std::min(pos[2].y, pos[3].y));
        const float maxY = std::max(std::max(pos[0].y, pos[1].y), std::max(pos[2].y, pos[3].y));
        if (maxX < -1 || minX >= 1 || minY > 1 || maxY <= -1)
            return;
    }
    m_context->getBatcher().render(EGL_RenderBatcher::TYPE_TEXTURED_QUAD, getShader(), pos, uv, nullptr, this, 1);
}

} // namespace gr
