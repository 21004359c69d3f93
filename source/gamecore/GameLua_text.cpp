/*
 * Wraps a string from the resources to a maximum width with TextClipper. The lines go to Lua
 * through m_clippedText, as a 1-based "lines" array and "widestLine", the widest line's width.
 * Widths come from the resources' measure of each whole piece, plus the font tracking.
 */
#include "GameLua.h"

#include "TextClipper.h"

#include <game/Resources.h>
#include <lua/LuaTable.h>

#include <algorithm>
#include <climits>

namespace gamecore {

void GameLua::clipText(lang::String setKey, lang::String id, float maxWidth) {
    // Without resources nothing is written, so m_clippedText keeps its previous contents.
    if (!m_resources)
        return;
    lang::Array<TextClipper::Line> lines;
    TextClipper::clip(
        m_resources->getString(setKey, id), maxWidth,
        [&](const lang::String& piece) { return m_resources->getStringWidth(piece, 0, INT_MAX); },
        [&] { return m_resources->getFontTracking(); }, lines);

    lua::LuaTable texts(m_state);
    int widest = 0;
    for (int i = 0; i < lines.size(); ++i) {
        texts.setString(i + 1, lines[i].text);
        widest = std::max(widest, lines[i].width);
    }
    m_clippedText.setTable("lines", texts);
    m_clippedText.setNumber("widestLine", static_cast<float>(widest));
}

} // namespace gamecore
