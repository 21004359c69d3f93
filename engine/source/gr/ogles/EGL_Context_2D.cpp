/*
 * Draws 2D filled rectangles, lines and screen-mapped textured rectangles. Each corner is placed
 * through place2D from the 2D render state and the pixel-to-device factors, and shapes wholly off
 * screen are dropped. The rest goes to the batcher with a shared shader, picked by whether
 * blending is needed. Shared shaders are created on first use from m_shaderPath.
 */
#include <gr/ogles/EGL_Context.h>

#include "Place2D.h"

#include <gr/Image.h>
#include <gr/Texture.h>
#include <io/PathName.h>
#include <lang/Math.h>

#include <cmath>

namespace gr {

namespace {

// The corners (0, 0), (1, 0), (0, 1), (1, 1) of a unit quad, as lanes of x and of y.
const place2D::Lanes QUAD_X = {0, 1, 0, 1};
const place2D::Lanes QUAD_Y = {0, 0, 1, 1};

} // namespace

// The first call creates the shader from m_shaderPath plus name, and later calls return the cached
// one. If createShader throws, the slot stays empty and the next call tries again.
Shader* EGL_Context::sharedShader(lang::Ptr<Shader>& slot, const char* name) {
    if (!slot)
        slot = createShader(lang::String(io::PathName(m_shaderPath, lang::String(name)).m_path), 0);
    return slot;
}

// The device span from -1 to 1 is 2 wide, so each pixel moves 2 * scale / size: width 480 and
// scale 1 give 1/240. reset and setOrientation call this when the size changes.
void EGL_Context::updatePixelToDevice() {
    const math::float2& scale = m_renderState2D.scale;
    m_pixelToDevice.scale = scale;
    m_pixelToDevice.factor =
        math::float2(2 * scale.x / static_cast<float>(width()), 2 * scale.y / static_cast<float>(height()));
}

Shader* EGL_Context::plainShader(bool alpha) {
    // The blending and opaque variants are cached in separate slots.
    return alpha ? sharedShader(m_alphaPlainShader, "sprite-alphaplain") : sharedShader(m_plainShader, "sprite-plain");
}

void EGL_Context::fillRect2D(unsigned color, int x, int y, int width, int height) {
    const RenderState2D& s = m_renderState2D;
    const place2D::Frame frame(s, pixelToDevice());
    const place2D::Points p =
        frame.device(frame.screen(static_cast<float>(x), static_cast<float>(y), QUAD_X * static_cast<float>(width),
                                  QUAD_Y * static_cast<float>(height)));
    if (place2D::offScreen(p))
        return;
    const math::float3 pos[4] = {p.device(0), p.device(1), p.device(2), p.device(3)};
    float rgba[4];
    getColorF(color, rgba);
    // Colour channels are passed to the batcher multiplied by 255. Blending is chosen when the
    // colour's alpha or the global alphaFactor is not 1.
    const math::float4 c(rgba[0] * 255, rgba[1] * 255, rgba[2] * 255, rgba[3] * 255);
    const math::float4 colors[4] = {c, c, c, c};
    Shader* shader = plainShader(rgba[3] != 1 || s.alphaFactor != 1);
    m_batcher.render(EGL_RenderBatcher::TYPE_FILLED_QUAD, shader, pos, nullptr, colors, nullptr, 1);
}

void EGL_Context::drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) {
    // In 64 bits: the ends may lie anywhere in the int range.
    const long long ex = static_cast<long long>(x1) - x0;
    const long long ey = static_cast<long long>(y1) - y0;
    // A zero-length line returns here, before len could be zero in the division below.
    if (ex == 0 && ey == 0)
        return;
    const RenderState2D& s = m_renderState2D;
    const place2D::Frame frame(s, pixelToDevice());
    const float fx = static_cast<float>(x0);
    const float fy = static_cast<float>(y0);
    const float fex = static_cast<float>(ex);
    const float fey = static_cast<float>(ey);
    const place2D::Points p =
        frame.device(frame.screen(fx, fy, place2D::Lanes{0, fex, 0, fex}, place2D::Lanes{0, fey, 0, fey}));
    if (place2D::offScreen(p))
        return;
    // Only lanes 0 and 1, the two ends, are drawn. Lanes 2 and 3 repeat them to fill the four-lane
    // form used by the off-screen test.
    const math::float3 pos[2] = {p.device(0), p.device(1)};

    // Thickness follows the scale across the line's direction.
    const float len = std::sqrt(fex * fex + fey * fey);
    const float dx = fex / len;
    const float dy = fey / len;
    const float w = static_cast<float>(width);
    // A horizontal line (dx 1, dy 0) is scaled by scale.y and a vertical one by scale.x: width 3
    // horizontal with scale (2, 1) gives 3.
    const int a = lang::Math::saturatedInt(w * dx * dx * s.scale.y);
    const int lineWidth = lang::Math::saturatedInt(a + w * dy * dy * s.scale.x);

    float rgba[4];
    getColorF(color, rgba);
    const math::float4 c(rgba[0] * 255, rgba[1] * 255, rgba[2] * 255, rgba[3] * 255);
    const math::float4 colors[2] = {c, c};
    Shader* shader = plainShader(rgba[3] != 1 || s.alphaFactor != 1);
    m_batcher.render(EGL_RenderBatcher::TYPE_LINE, shader, pos, nullptr, colors, nullptr, lineWidth);
}

void EGL_Context::texturizeRect2D(Image* image, const math::float4& mapping, int x, int y, int width, int height) {
    const place2D::Frame frame(m_renderState2D, pixelToDevice());
    const place2D::Points screenPos =
        frame.screen(static_cast<float>(x), static_cast<float>(y), QUAD_X * static_cast<float>(width),
                     QUAD_Y * static_cast<float>(height));
    const place2D::Points p = frame.device(screenPos);
    if (place2D::offScreen(p))
        return;
    const math::float3 pos[4] = {p.device(0), p.device(1), p.device(2), p.device(3)};
    const Texture* texture = image->getTexture();
    const float rw = static_cast<float>(image->width()) / static_cast<float>(texture->width());
    const float rh = static_cast<float>(image->height()) / static_cast<float>(texture->height());
    // Texture coordinates follow screen position, so the pattern stays fixed on screen as the
    // rectangle moves. mapping.z and w shift it, and mapping.x and y, times the image's share rw
    // and rh of its texture, divide it.
    const place2D::Lanes s = (screenPos.x + mapping.z) / (mapping.x * rw);
    const place2D::Lanes t = (screenPos.y + mapping.w) / (mapping.y * rh);
    const math::float2 uv[4] = {math::float2(s[0], t[0]), math::float2(s[1], t[1]), math::float2(s[2], t[2]),
                                math::float2(s[3], t[3])};
    m_batcher.render(EGL_RenderBatcher::TYPE_TEXTURED_QUAD, image->getShader(), pos, uv, nullptr, image, 1);
}

} // namespace gr
