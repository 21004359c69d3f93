/*
 * Texts by id; get stores and returns the id itself when absent.
 */
#include <game/TextGroup.h>

namespace game {

const lang::String& TextGroup::get(const lang::String& id) const {
    if (!m_texts.containsKey(id))
        m_texts[id] = id;
    return m_texts[id];
}

} // namespace game
