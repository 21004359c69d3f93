/*
 * Loads a sheet file into sprites kept by name, or wraps an image given directly, and draws a
 * sprite by moving the point for its anchor and then drawing from the image. The anchor offset
 * always uses the sprite's own size and pivot, not the width and height to draw.
 */
#include <game/SpriteSheet.h>

#include <game/SheetFile.h>
#include <game/VexoFile.h>
#include <gr/Context.h>

namespace game {

SpriteSheet::SpriteSheet(gr::Context* context, const lang::String& fileName) {
    VexoFile file(fileName);
    const SheetFile sheet = SheetFile::read(file);
    for (const SheetFile::Chunk& chunk : sheet.chunks) {
        // The image is created before the chunk's sprites, whose constructor takes its texture
        // coordinates from the sheet's image.
        m_image = context->createImage(file.pathBeside(chunk.image));
        for (const SheetFile::Record& r : chunk.sprites)
            createSprite(r.name, r.x, r.y, r.width, r.height, r.pivotX, r.pivotY);
    }
}

SpriteSheet::SpriteSheet(gr::Image* image) : m_image(image) {}

Sprite* SpriteSheet::createSprite(const lang::String& name, int x, int y, int width, int height, int pivotX,
                                  int pivotY) {
    Sprite* sprite = new Sprite(this, x, y, width, height, pivotX, pivotY);
    // A repeated name replaces the earlier entry in the map.
    m_sprites[name] = sprite;
    return sprite;
}

Sprite* SpriteSheet::getSprite(const lang::String& name) const { return m_sprites.get(name); }

void SpriteSheet::drawSprite(gr::Context* context, const Sprite* sprite, float x, float y, float width, float height,
                             Anchor anchor) const {
    const int sw = sprite->getWidth();
    const int sh = sprite->getHeight();
    switch (anchor.vertical) {
    case Anchor::VERTICAL_VCENTER:
        // Half the height, rounded down: a height of 15 moves the point up by 7.
        y -= static_cast<float>(sh >> 1);
        break;
    case Anchor::VERTICAL_BOTTOM:
        y -= static_cast<float>(sh);
        break;
    case Anchor::VERTICAL_BASELINE:
    case Anchor::VERTICAL_VPIVOT:
        y -= static_cast<float>(sprite->getPivotY());
        break;
    default:
        break;
    }
    switch (anchor.horizontal) {
    case Anchor::HORIZONTAL_HCENTER:
        x -= static_cast<float>(sw >> 1);
        break;
    case Anchor::HORIZONTAL_RIGHT:
        x -= static_cast<float>(sw);
        break;
    case Anchor::HORIZONTAL_HPIVOT:
        x -= static_cast<float>(sprite->getPivotX());
        break;
    default:
        break;
    }
    if (!m_image)
        return;
    // With a texture, the precomputed coordinates are used; otherwise the image copies the
    // sprite's pixel rectangle.
    if (m_image->getTexture())
        m_image->draw(context, x, y, width, height, sprite->getTextureCoordinates());
    else
        m_image->draw(context, x, y, sprite->getPositionInSheetX(), sprite->getPositionInSheetY(), sw, sh, width,
                      height);
}

} // namespace game
