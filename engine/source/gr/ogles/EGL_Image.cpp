/*
 * Wraps a texture whose sides are rounded up to powers of two and holds an image of any size.
 * Draws compute texture coordinates in texels of that larger texture, place the quad through
 * place2D, and hand it to the context's batcher. Uploads pass straight to the texture. The
 * destructor flushes the batcher when its pending batch refers to this image.
 */
#include <gr/ogles/EGL_Image.h>

#include "Place2D.h"

#include <gr/ogles/EGL_Context.h>

#include <algorithm>

namespace gr {

// Spreads the highest set bit of n - 1 into every lower bit, then adds one: 100 gives 99, then
// 127, then 128. Exact powers stay as they are (64 gives 64), and 0 gives 0.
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

EGL_Image::EGL_Image(EGL_Context* context, int width, int height, int mipLevels, SurfaceFormat format, Palette* palette)
    : m_context(context), m_width(width), m_height(height) {
    m_texture =
        context->createTexture(roundUpToPowerOfTwo(width), roundUpToPowerOfTwo(height), mipLevels, format, palette, 0);
    // Texel sizes come from the rounded texture, so image pixel offsets map to the right share of
    // it.
    m_texelWidth = 1 / static_cast<float>(m_texture->width());
    m_texelHeight = 1 / static_cast<float>(m_texture->height());
    // The format's alpha, together with the global alphaFactor, picks the blending shader in
    // shader().
    m_hasAlpha = m_texture->format().hasAlpha();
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

inline Shader* EGL_Image::shader() const {
    return m_context->imageShader(m_hasAlpha || m_context->getRenderState2D().alphaFactor != 1);
}

Shader* EGL_Image::getShader() const { return shader(); }

void EGL_Image::draw(Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float width,
                     float height) {
    // Source pixels become texture coordinates: srcX 16 and srcWidth 32 on a 128-wide texture give
    // u from 0.125 to 0.375. The corners run top-left, top-right, bottom-left, bottom-right, as lx
    // and ly do.
    const float ul = srcX * m_texelWidth;
    const float ur = (srcX + srcWidth) * m_texelWidth;
    const float vt = srcY * m_texelHeight;
    const float vb = (srcY + srcHeight) * m_texelHeight;
    drawQuad(x, y, width, height, EGL_RenderBatcher::Corners{ul, ur, ul, ur},
             EGL_RenderBatcher::Corners{vt, vt, vb, vb});
}

void EGL_Image::draw(Context*, float x, float y, float width, float height, const math::float2* uv) {
    // uv must hold four corners in that same order.
    drawQuad(x, y, width, height, EGL_RenderBatcher::Corners{uv[0].x, uv[1].x, uv[2].x, uv[3].x},
             EGL_RenderBatcher::Corners{uv[0].y, uv[1].y, uv[2].y, uv[3].y});
}

void EGL_Image::drawQuad(float x, float y, float width, float height, EGL_RenderBatcher::Corners u,
                         EGL_RenderBatcher::Corners v) {
    const RenderState2D& s = m_context->getRenderState2D();
    const place2D::Frame frame(s, m_context->pixelToDevice());
    const place2D::Lanes lx = {0, width, 0, width};
    const place2D::Lanes ly = {0, 0, height, height};
    place2D::Points p;
    // Rotated quads use place2D's general off-screen test. Unrotated ones take the cheaper
    // translation-only path and a bounding-box test, in which x is outside when the right edge is
    // below -1 or the left edge is at 1 or beyond.
    if (s.rotation != 0) {
        p = frame.device(frame.screen(x, y, lx, ly));
        if (place2D::offScreen(p))
            return;
    } else {
        p = frame.device(frame.screenTranslated(x, y, lx, ly));
        // Unturned quads are tested on y by their edges: the top row at -1 or
        // below, or the bottom row above 1, is outside.
        const float minX = std::min(std::min(p.x[0], p.x[1]), std::min(p.x[2], p.x[3]));
        const float maxX = std::max(std::max(p.x[0], p.x[1]), std::max(p.x[2], p.x[3]));
        const float minY = std::min(std::min(p.y[0], p.y[1]), std::min(p.y[2], p.y[3]));
        const float maxY = std::max(std::max(p.y[0], p.y[1]), std::max(p.y[2], p.y[3]));
        if (maxX < -1 || minX >= 1 || minY > 1 || maxY <= -1)
            return;
    }
    m_context->getBatcher().renderTexturedQuad(shader(), p.x, p.y, u, v, this);
}

} // namespace gr
