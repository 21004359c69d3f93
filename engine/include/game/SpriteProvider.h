#pragma once

#include <lang/String.h>

namespace game {

class Sprite;

// Resolves sprite names for composite sprite sets.
class SpriteProvider {
public:
    virtual ~SpriteProvider() = default;

    // The plain sprite of that name, or null.
    virtual Sprite* getSprite(const lang::String& name) = 0;
};

} // namespace game
