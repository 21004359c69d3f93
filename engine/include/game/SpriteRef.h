#pragma once

#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Ptr.h>

namespace game {

// A counted reference to a sprite and to the sheet it belongs to, so that a
// drawing record can keep drawing it whatever is released or reloaded
// meanwhile: the sheet's image and the sprite live as long as the reference.
// Null when made from null. The sheet must not be an object on the stack.
class SpriteRef {
public:
    SpriteRef() = default;
    SpriteRef(Sprite* sprite) : m_sprite(sprite), m_sheet(sprite ? sprite->getSheet() : nullptr) {}

    Sprite* get() const { return m_sprite; }
    Sprite* operator->() const { return m_sprite; }
    Sprite& operator*() const { return *m_sprite; }
    operator Sprite*() const { return m_sprite; }

private:
    lang::Ptr<Sprite> m_sprite;
    lang::Ptr<SpriteSheet> m_sheet;
};

} // namespace game
