#pragma once

#include <game/Anchor.h>
#include <game/SpriteRef.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace gr {
class Context;
}

namespace game {

// A picture made of sprites of loaded sheets, each placed by its pivot at an
// offset from the composite's origin, drawn as one thing. Each part keeps
// its sprite's sheet alive, so releasing or reloading the sheet never leaves
// the composite drawing a destroyed sprite. Main thread only.
class CompoSprite : public lang::Object {
public:
    struct Entry {
        // The part's sprite name as written in the file.
        lang::String name;
        SpriteRef sprite;
        // Where the part's pivot lies from the composite's origin, pixels.
        float x = 0;
        float y = 0;
    };

    // Inserts a part at index (0 to the count; later parts move up) and
    // recomputes the bounds. sprite must not be null.
    void addSprite(int index, const lang::String& name, float x, float y, Sprite* sprite);
    // Width, height and pivot of the union of the parts; all 0 without parts.
    void calculateBounds();

    // The anchor places the union of the parts ("TOP", "LEFT" and the
    // centres) or the origin ("BASELINE", "VPIVOT", "HPIVOT"); the parts are
    // drawn in order, later ones over earlier ones.
    void draw(gr::Context* context, float x, float y, Anchor anchor) const;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // The origin's place from the top-left corner of the union.
    int getPivotX() const { return m_pivotX; }
    int getPivotY() const { return m_pivotY; }
    int getSpriteCount() const { return m_entries.size(); }
    // index from 0 to getSpriteCount() - 1.
    Entry& getSpriteEntry(int index) { return m_entries[index]; }

private:
    lang::Array<Entry> m_entries;
    int m_width = 0;
    int m_height = 0;
    int m_pivotX = 0;
    int m_pivotY = 0;
};

} // namespace game
