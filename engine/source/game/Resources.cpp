/*
 * Keeps loaded sprite sheets, composite sprite sets, fonts and text groups in tables keyed by the
 * base name of their files. Sprite names from sheets and composite sets also go into one registry,
 * m_sprites, which maps each name to its kind, owning key and object. Drawing and queries use that
 * registry to find a sprite by name alone. Creating the same key again returns the cached object
 * unless reload is asked; a reload or release first takes the old set's names out of the registry.
 * Files are resolved against the path given to setPath.
 */
#include <game/Resources.h>

#include <audio/AudioClip.h>
#include <audio/AudioInput.h>
#include <audio/AudioOutput.h>
#include <game/BitmapFont.h>
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <lang/Debug.h>

namespace game {

namespace {

// The table key of a resource name: its base name, without folder and
// extension ("a/b/ui.v2.dat" gives "ui.v2").
lang::String keyOf(const lang::String& name) { return io::PathName(name).m_basename; }

template <class T>
void addNames(lang::Hashtable<lang::String, Resources::SpriteEntry>& registry,
              const lang::Hashtable<lang::String, lang::Ptr<T>>& names, int kind, const lang::String& key) {
    for (lang::HashtableIterator<lang::String, lang::Ptr<T>> it(names); it.valid(); it.next()) {
        // The index operator creates or overwrites, so a name present in several loaded sets
        // belongs to the set added last.
        Resources::SpriteEntry& entry = registry[it.key()];
        entry.kind = kind;
        entry.owner = key;
        entry.object = it.value();
    }
}

template <class T>
void removeNames(lang::Hashtable<lang::String, Resources::SpriteEntry>& registry,
                 const lang::Hashtable<lang::String, lang::Ptr<T>>& names) {
    // Entries are removed by name regardless of which key owns them.
    for (lang::HashtableIterator<lang::String, lang::Ptr<T>> it(names); it.valid(); it.next())
        registry.remove(it.key());
}

// What a release takes out of its table: the object stored under the name's
// key, or null; the diagnostic line names it as the caller did.
template <class T>
lang::Ptr<T> takeOut(lang::Hashtable<lang::String, lang::Ptr<T>>& table, const lang::String& name, const char* line) {
    const lang::String key = keyOf(name);
    lang::Ptr<T> object = table.get(key);
    if (object) {
        lang::Debug::printf(line, name.c_str());
        table.remove(key);
    }
    return object;
}

} // namespace

Resources::Resources(gr::Context* context)
    : m_context(context), m_clipRect(-10000, -10000, 10000, 10000), m_font(nullptr), m_locale("en_EN") {}

Resources::~Resources() {}

void Resources::setPath(const lang::String& path) { m_path = io::PathName(path); }

lang::String Resources::fileOf(const lang::String& name) const {
    return io::PathName(m_path.m_path, io::PathName(name).m_path).m_path;
}

template <class T, class Load>
T* Resources::loadSprites(lang::Hashtable<lang::String, lang::Ptr<T>>& loaded, const lang::String& name, bool reload,
                          Load load) {
    const lang::String key = keyOf(name);
    // Only the base name is compared, so "a/ui.dat" and "b/ui.dat" share the key "ui", and without
    // reload the second returns the first's object.
    if (!reload && loaded.containsKey(key))
        return loaded.get(key);
    // The file is loaded before the old set leaves the registry, so a load that throws leaves the
    // old set cached and registered.
    lang::Ptr<T> sprites = load(fileOf(name));
    // Dropping the old set's names first removes names the new set lacks; the new names are then
    // registered under the same key.
    if (T* old = loaded.get(key))
        removeSpritesFromRegistry(old);
    addSpritesToRegistry(sprites, key);
    loaded[key] = sprites;
    return sprites;
}

SpriteSheet* Resources::createSpriteSheet(const lang::String& name, bool reload) {
    return loadSprites(m_spriteSheets, name, reload,
                       [this](const lang::String& file) { return new SpriteSheet(m_context, file); });
}

CompoSpriteSet* Resources::createCompoSpriteSet(const lang::String& name, bool reload) {
    // Passing this lets the set take its part sprites from the registry, so their sheets must be
    // loaded first.
    return loadSprites(m_compoSpriteSets, name, reload,
                       [this](const lang::String& file) { return new CompoSpriteSet(file, this); });
}

IFont* Resources::createBitmapFont(const lang::String& name, bool reload) {
    const lang::String key = keyOf(name);
    if (!reload && m_fonts.containsKey(key))
        return m_fonts.get(key);
    lang::Ptr<IFont> font = new BitmapFont(m_context, fileOf(name));
    // If the replaced font was the current one, m_font is cleared so it does not keep a font the
    // table drops.
    if (m_font && m_font == m_fonts.get(key))
        m_font = nullptr;
    m_fonts[key] = font;
    return font;
}

// Returns null and caches nothing.
IFont* Resources::createSystemFont(const lang::String&, bool) { return nullptr; }

TextGroupSet* Resources::createTextGroupSet(const lang::String& name, bool reload) {
    const lang::String key = keyOf(name);
    if (!reload && m_textGroupSets.containsKey(key))
        return m_textGroupSets.get(key);
    lang::Ptr<TextGroupSet> set = new TextGroupSet(fileOf(name));
    // Locale codes are read at creation.
    set->loadLocaleCodes();
    m_textGroupSets[key] = set;
    return set;
}

void Resources::releaseSpriteSheet(const lang::String& name) {
    if (lang::Ptr<SpriteSheet> sheet = takeOut(m_spriteSheets, name, "Releasing spritesheet %s\n"))
        removeSpritesFromRegistry(sheet);
}

void Resources::releaseCompoSpriteSet(const lang::String& name) {
    if (lang::Ptr<CompoSpriteSet> set = takeOut(m_compoSpriteSets, name, "Releasing spritesheet %s\n"))
        removeSpritesFromRegistry(set);
}

void Resources::releaseFont(const lang::String& name) {
    // An unknown name gives null, which equals m_font only when no font is current, so m_font
    // stays null.
    if (takeOut(m_fonts, name, "Releasing font %s\n") == m_font)
        m_font = nullptr;
}

void Resources::releaseTextGroupSet(const lang::String& name) {
    takeOut(m_textGroupSets, name, "Releasing textgroupset %s\n");
}

SpriteSheet* Resources::getSpriteSheet(const lang::String& key) const { return m_spriteSheets.get(key); }

void Resources::addSpritesToRegistry(SpriteSheet* sheet, const lang::String& key) {
    addNames(m_sprites, sheet->getSprites(), SpriteEntry::KIND_SPRITE, key);
}

void Resources::addSpritesToRegistry(CompoSpriteSet* set, const lang::String& key) {
    addNames(m_sprites, set->getCompoSprites(), SpriteEntry::KIND_COMPO, key);
}

void Resources::removeSpritesFromRegistry(SpriteSheet* sheet) { removeNames(m_sprites, sheet->getSprites()); }

void Resources::removeSpritesFromRegistry(CompoSpriteSet* set) { removeNames(m_sprites, set->getCompoSprites()); }

Sprite* Resources::getSprite(const lang::String& name) {
    const SpriteEntry& entry = entryOf(name);
    // A name registered as a composite, or not registered at all, gives null.
    return entry.kind == SpriteEntry::KIND_SPRITE ? static_cast<Sprite*>(entry.object) : nullptr;
}

CompoSprite* Resources::getCompoSprite(const lang::String& name) const {
    const SpriteEntry& entry = entryOf(name);
    return entry.kind == SpriteEntry::KIND_COMPO ? static_cast<CompoSprite*>(entry.object) : nullptr;
}

namespace {

// The value a query gives for an entry: of its sprite or composite sprite, else 0.
template <class Query>
int ask(const Resources::SpriteEntry& entry, Query query) {
    if (entry.kind == Resources::SpriteEntry::KIND_SPRITE)
        return query(*static_cast<const Sprite*>(entry.object));
    if (entry.kind == Resources::SpriteEntry::KIND_COMPO)
        return query(*static_cast<const CompoSprite*>(entry.object));
    return 0;
}

} // namespace

int Resources::getSpriteWidth(const lang::String& name) const {
    return ask(entryOf(name), [](const auto& s) { return s.getWidth(); });
}

int Resources::getSpriteHeight(const lang::String& name) const {
    return ask(entryOf(name), [](const auto& s) { return s.getHeight(); });
}

int Resources::getSpritePivotX(const lang::String& name) const {
    return ask(entryOf(name), [](const auto& s) { return s.getPivotX(); });
}

int Resources::getSpritePivotY(const lang::String& name) const {
    return ask(entryOf(name), [](const auto& s) { return s.getPivotY(); });
}

void Resources::drawSprite(const lang::String& name, float x, float y, Anchor anchor) const {
    const SpriteEntry& entry = entryOf(name);
    if (entry.kind == SpriteEntry::KIND_SPRITE)
        static_cast<const Sprite*>(entry.object)->draw(m_context, x, y, anchor);
    else if (entry.kind == SpriteEntry::KIND_COMPO)
        static_cast<const CompoSprite*>(entry.object)->draw(m_context, x, y, anchor);
}

// Composite sprites take no size, so that branch draws them as the unsized overload does.
void Resources::drawSprite(const lang::String& name, float x, float y, float width, float height, Anchor anchor) const {
    const SpriteEntry& entry = entryOf(name);
    if (entry.kind == SpriteEntry::KIND_SPRITE)
        static_cast<const Sprite*>(entry.object)->draw(m_context, x, y, width, height, anchor);
    else if (entry.kind == SpriteEntry::KIND_COMPO)
        static_cast<const CompoSprite*>(entry.object)->draw(m_context, x, y, anchor);
}

} // namespace game
