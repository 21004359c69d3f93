#pragma once

#include <game/Anchor.h>
#include <lang/Object.h>
#include <math/float2.h>

#include <cstdint>

namespace gr {
class Context;
}

namespace game {

class SpriteSheet;

// A named rectangle of a sheet's image with a pivot point. The sheet owns it
// and is not held by it: a sprite must not be drawn once its sheet is gone.
class Sprite : public lang::Object {
public:
    // Position in the sheet's image, size and pivot (from the sprite's
    // top-left corner) in pixels, each stored cut to 16 bits. The texture
    // coordinates come from the sheet image's texture, when it has one.
    Sprite(SpriteSheet* sheet, int x, int y, int width, int height, int pivotX, int pivotY);

    SpriteSheet* getSheet() const { return m_sheet; }
    int getPositionInSheetX() const { return m_x; }
    int getPositionInSheetY() const { return m_y; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getPivotX() const { return m_pivotX; }
    int getPivotY() const { return m_pivotY; }
    // Top-left, top-right, bottom-left, bottom-right; all (0, 0) unless the
    // sheet's image had a texture.
    const math::float2* getTextureCoordinates() const { return m_uv; }

    // At its own size, with the anchor placing it (SpriteSheet::drawSprite).
    void draw(gr::Context* context, float x, float y, Anchor anchor) const;
    // Stretched to width x height pixels; the anchor still uses its own size.
    void draw(gr::Context* context, float x, float y, float width, float height, Anchor anchor) const;

private:
    SpriteSheet* m_sheet;
    int16_t m_x;
    int16_t m_y;
    int16_t m_width;
    int16_t m_height;
    int16_t m_pivotX;
    int16_t m_pivotY;
    math::float2 m_uv[4] = {};
};

} // namespace game
