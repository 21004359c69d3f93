#pragma once

#include <game/Anchor.h>
#include <game/Sprite.h>
#include <gr/Image.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {
class Context;
}

namespace game {

// One image and its sprites by name (exact, case-sensitive). The sheet holds
// the image and every sprite; whoever keeps a plain Sprite* must not use it
// after the sheet is released. Main thread only.
class SpriteSheet : public lang::Object {
public:
    // Reads a sheet file (SheetFile); each of its sheet chunks in turn
    // replaces the image, which is the named image file beside the data file,
    // and adds its sprites. Throws what SheetFile::read and
    // gr::Context::createImage throw.
    SpriteSheet(gr::Context* context, const lang::String& fileName);
    // An empty sheet over an image (or none), for sprites made with createSprite.
    explicit SpriteSheet(gr::Image* image);

    // Makes a sprite of this sheet under the name, releasing one stored there
    // before; the sheet keeps the only reference.
    Sprite* createSprite(const lang::String& name, int x, int y, int width, int height, int pivotX, int pivotY);
    // Null for a name the sheet lacks.
    Sprite* getSprite(const lang::String& name) const;
    const lang::Hashtable<lang::String, lang::Ptr<Sprite>>& getSprites() const { return m_sprites; }
    gr::Image* getImage() const { return m_image; }

    // Draws a sprite of this sheet at (x, y) in screen pixels, width x height
    // large, through the context's 2D render state. The anchor moves the
    // point by the sprite's own size and pivot, also when stretched; a half
    // size is shifted as an integer, so an odd size loses its half pixel.
    void drawSprite(gr::Context* context, const Sprite* sprite, float x, float y, float width, float height,
                    Anchor anchor) const;

private:
    lang::Ptr<gr::Image> m_image;
    lang::Hashtable<lang::String, lang::Ptr<Sprite>> m_sprites;
};

} // namespace game
