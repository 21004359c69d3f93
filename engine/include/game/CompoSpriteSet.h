#pragma once

#include <game/CompoSprite.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace game {

class SpriteProvider;

// The composite sprites of one data file by name (exact, case-sensitive).
class CompoSpriteSet : public lang::Object {
public:
    // Reads a composite file (CompoFile), resolving every part's sprite
    // through the provider, which must already know them. A later composite
    // replaces an earlier one of the same name. Throws what CompoFile::read
    // throws, and lang::Exception "Sprite \"{0}\" not loaded while loading
    // {1}" for a part the provider does not know.
    CompoSpriteSet(const lang::String& fileName, SpriteProvider* provider);

    // Stores a composite under the name, releasing one stored there before.
    void add(const lang::String& name, CompoSprite* compo);
    const lang::Hashtable<lang::String, lang::Ptr<CompoSprite>>& getCompoSprites() const { return m_compos; }

private:
    lang::Hashtable<lang::String, lang::Ptr<CompoSprite>> m_compos;
};

} // namespace game
