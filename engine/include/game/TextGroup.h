#pragma once

#include <lang/Hashtable.h>
#include <lang/String.h>

namespace game {

// The texts of one language by text id (exact, case-sensitive).
class TextGroup : public lang::Object {
public:
    // The text of an id. An id without a text is stored as its own text
    // first, so a missing text shows as its id. The reference lasts until the
    // next text is stored.
    const lang::String& get(const lang::String& id) const;

    // Stores a text, replacing the id's earlier one.
    void put(const lang::String& id, const lang::String& text) { m_texts[id] = text; }

    const lang::Hashtable<lang::String, lang::String>& getTexts() const { return m_texts; }

private:
    mutable lang::Hashtable<lang::String, lang::String> m_texts;
};

} // namespace game
