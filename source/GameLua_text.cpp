/*
 * Breaks a resource string into lines no wider than a maximum and hands them to the scripts. The
 * string is turned into UTF-16 units, and TextClipper picks the breaks, measuring each candidate
 * part through the resources' string width. The lines go into m_clippedText as a 'lines' table
 * counted from 1, with the widest line's width in 'widestLine'.
 */
#include <GameLua.h>

#include <TextClipper.h>

#include <game/Resources.h>
#include <lang/UTFConverter.h>
#include <lua/LuaTable.h>

#include <algorithm>
#include <vector>

void GameLua::clipText(lang::String setKey, lang::String id, float maxWidth) {
    const lang::String text = m_resources->getString(setKey, id);
    // Room for one unit per character of the string, plus one.
    std::vector<short> buffer(static_cast<size_t>(text.length()) + 1);
    const int length = text.getUTF16(buffer.data(), static_cast<int>(buffer.size()));
    const unsigned short* units = reinterpret_cast<const unsigned short*>(buffer.data());
    const lang::UTFConverter utf16(lang::UTFConverter::UTF16);
    // A part is rebuilt from 2 bytes per unit: first 4 and count 3 take 6 bytes starting at unit
    // 4.
    const auto part = [&](int first, int count) { return lang::String(units + first, 2 * count, utf16); };

    // Each width is taken of its own part, so that a text costs about its
    // length whatever its size.
    lang::Array<TextClipper::Line> lines;
    TextClipper::clip(units, length, maxWidth,
                      [&](int first, int count) { return m_resources->getStringWidth(part(first, count), 0, count); },
                      lines);

    lua::LuaTable texts(m_state);
    int widest = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // Lines are stored from index 1, as scripts count; end is one past the line's last unit.
        texts.setString(i + 1, part(lines[i].begin, lines[i].end - lines[i].begin));
        widest = std::max(widest, lines[i].width);
    }
    m_clippedText.setTable("lines", texts);
    m_clippedText.setNumber("widestLine", static_cast<float>(widest));
}
