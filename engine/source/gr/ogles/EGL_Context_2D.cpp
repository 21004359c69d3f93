#include <gr/EGL_Context.h>

#include "Place2D.h"

#include <gr/Image.h>
#include <gr/Texture.h>
#include <io/PathName.h>

#include <cmath>

namespace gr {

namespace {

const math::float2 QUAD_CORNERS[4] = {math::float2(0, 0), math::float2(1, 0), math::float2(0, 1), math::float2(1, 1)};

} // namespace

Shader* EGL_Context::sharedShader(lang::Ptr<Shader>& slot, const char* name) {
    if (!slot)
        slot = createShader(lang::String(io::PathName(m_shaderPath, lang::String(name)).m_path), 0);
    return slot;
}

Shader* EGL_Context::plainShader(bool alpha) {
    return alpha ? sharedShader(m_alphaPlainShader, "sprite-alphaplain") : sharedShader(m_plainShader, "sprite-plain");
}

Shader* EGL_Context::imageShader(bool alpha) {
    return alpha ? sharedShader(m_alphaImageShader, "sprite-alpha") : sharedShader(m_imageShader, "sprite");
}

void EGL_Context::fillRect2D(unsigned color, int x, int y, int width, int height) {
    const RenderState2D& s = m_renderState2D;
    const float W = static_cast<float>(this->width());
    const float H = static_cast<float>(this->height());
    math::float3 pos[4];
    for (int i = 0; i < 4; ++i)
        pos[i] = place2D::device(s, W, H,
                                 place2D::screen(s, static_cast<float>(x), static_cast<float>(y),
                                                 QUAD_CORNERS[i].x * width, QUAD_CORNERS[i].y * height));
    if (place2D::offScreen(pos, 4))
        return;
    float rgba[4];
    getColorF(color, rgba);
    const math::float4 c(rgba[0] * 255, rgba[1] * 255, rgba[2] * 255, rgba[3] * 255);
    const math::float4 colors[4] = {c, c, c, c};
    Shader* shader = plainShader(rgba[3] != 1 || s.alphaFactor != 1);
    m_batcher.render(EGL_RenderBatcher::TYPE_FILLED_QUAD, shader, pos, nullptr, colors, nullptr, 1);
}

void EGL_Context::drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) {
    const int ex = x1 - x0;
    const int ey = y1 - y0;
    if (ex == 0 && ey == 0)
        return;
    const RenderState2D& s = m_renderState2D;
    const float W = static_cast<float>(this->width());
    const float H = static_cast<float>(this->height());
    const float fx = static_cast<float>(x0);
    const float fy = static_cast<float>(y0);
    const math::float3 pos[2] = {
        place2D::device(s, W, H, place2D::screen(s, fx, fy, 0, 0)),
        place2D::device(s, W, H, place2D::screen(s, fx, fy, static_cast<float>(ex), static_cast<float>(ey)))};
    if (place2D::offScreen(pos, 2))
        return;

    // Thickness follows the scale across the line's direction.
    const float len = std::sqrt(static_cast<float>(ex) * ex + static_cast<float>(ey) * ey);
    const float dx = ex / len;
    const float dy = ey / len;
    const float w = static_cast<float>(width);
    const int a = static_cast<int>(w * dx * dx * s.scale.y);
    const int lineWidth = static_cast<int>(a + w * dy * dy * s.scale.x);

    float rgba[4];
    getColorF(color, rgba);
    const math::float4 c(rgba[0] * 255, rgba[1] * 255, rgba[2] * 255, rgba[3] * 255);
    const math::float4 colors[2] = {c, c};
    Shader* shader = plainShader(rgba[3] != 1 || s.alphaFactor != 1);
    m_batcher.render(EGL_RenderBatcher::TYPE_LINE, shader, pos, nullptr, colors, nullptr, lineWidth);
}

void EGL_Context::texturizeRect2D(Image* image, const math::float4& mapping, int x, int y, int width, int height) {
    const RenderState2D& s = m_renderState2D;
    const float W = static_cast<float>(this->width());
    const float H = static_cast<float>(this->height());
    math::float2 screenPos[4];
    math::float3 pos[4];
    for (int i = 0; i < 4; ++i) {
        screenPos[i] = place2D::screen(s, static_cast<float>(x), static_cast<float>(y), QUAD_CORNERS[i].x * width,
                                       QUAD_CORNERS[i].y * height);
        pos[i] = place2D::device(s, W, H, screenPos[i]);
    }
    if (place2D::offScreen(pos, 4))
        return;
    const Texture* texture = image->getTexture();
    const float rw = static_cast<float>(image->width()) / static_cast<float>(texture->width());
    const float rh = static_cast<float>(image->height()) / static_cast<float>(texture->height());
    math::float2 uv[4];
    for (int i = 0; i < 4; ++i)
        uv[i] = math::float2((screenPos[i].x + mapping.z) / (mapping.x * rw),
                             (screenPos[i].y + mapping.w) / (mapping.y * rh));
    m_batcher.render(EGL_RenderBatcher::TYPE_TEXTURED_QUAD, image->getShader(), pos, uv, nullptr, image, 1);
}

} // namespace gr
