/*
 * Holds a sprite's rectangle and pivot within its sheet as 16-bit values and, when the sheet's
 * image has a texture, its four corner texture coordinates; drawing hands off to the sheet.
 */
#include <game/Sprite.h>

#include <game/SpriteSheet.h>
#include <gr/Texture.h>

namespace game {

Sprite::Sprite(SpriteSheet* sheet, int x, int y, int width, int height, int pivotX, int pivotY)
    : m_sheet(sheet), m_x(static_cast<int16_t>(x)), m_y(static_cast<int16_t>(y)), m_width(static_cast<int16_t>(width)),
      m_height(static_cast<int16_t>(height)), m_pivotX(static_cast<int16_t>(pivotX)),
      m_pivotY(static_cast<int16_t>(pivotY)) {
    // Without a sheet, image or texture the coordinates are left unset, and a sheet image without
    // a texture is drawn by pixel rectangle.
    const gr::Texture* texture = sheet && sheet->getImage() ? sheet->getImage()->getTexture() : nullptr;
    if (!texture)
        return;
    const float tw = static_cast<float>(texture->width());
    const float th = static_cast<float>(texture->height());
    // From the stored 16-bit values, so that the sums cannot overflow; they
    // are taken as integers before they become floats.
    const float left = m_x / tw;
    const float right = (m_x + m_width) / tw;
    const float top = m_y / th;
    const float bottom = (m_y + m_height) / th;
    // Corner order is top-left, top-right, bottom-left, bottom-right; x 64 and width 32 on a
    // 256-wide texture give 0.25 and 0.375.
    m_uv[0] = math::float2(left, top);
    m_uv[1] = math::float2(right, top);
    m_uv[2] = math::float2(left, bottom);
    m_uv[3] = math::float2(right, bottom);
}

void Sprite::draw(gr::Context* context, float x, float y, Anchor anchor) const {
    m_sheet->drawSprite(context, this, x, y, m_width, m_height, anchor);
}

void Sprite::draw(gr::Context* context, float x, float y, float width, float height, Anchor anchor) const {
    m_sheet->drawSprite(context, this, x, y, width, height, anchor);
}

} // namespace game
