/*
 * Builds named composite sprites from a composite file, taking each part's sprite by name from the
 * provider. The results are stored in a table keyed by composite name.
 */
#include <game/CompoSpriteSet.h>

#include <game/CompoFile.h>
#include <game/SpriteProvider.h>
#include <game/VexoFile.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

namespace game {

CompoSpriteSet::CompoSpriteSet(const lang::String& fileName, SpriteProvider* provider) {
    VexoFile file(fileName);
    const CompoFile compos = CompoFile::read(file);
    for (const CompoFile::Composite& c : compos.composites) {
        lang::Ptr<CompoSprite> compo = new CompoSprite;
        for (const CompoFile::Part& p : c.parts) {
            Sprite* sprite = provider->getSprite(p.sprite);
            // A part naming a sprite the provider lacks throws, so the sheets it uses must be
            // loaded first.
            if (!sprite)
                lang::throwError(
                    lang::Exception(lang::Format("Sprite \"{0}\" not loaded while loading {1}", p.sprite, fileName)));
            // Parts are appended in file order, which is also their draw order.
            compo->addSprite(compo->getSpriteCount(), p.sprite, static_cast<float>(p.x), static_cast<float>(p.y),
                             sprite);
        }
        // A repeated composite name replaces the earlier one.
        add(c.name, compo);
    }
}

void CompoSpriteSet::add(const lang::String& name, CompoSprite* compo) { m_compos[name] = compo; }

} // namespace game
