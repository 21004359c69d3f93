/*
 * Draws and measures text with a font whose glyphs are sprites cut from one image sheet named by a
 * font file. The constructor reads that file, loads the sheet and maps each 16-bit code to a glyph
 * sprite, tracking the largest ascent and descent. The String entry points copy the text as UTF-16
 * units into scratch memory and clamp the requested range to it. They then pass raw units to the
 * drawing and width routines, which look each unit up in the glyph table.
 */
#include <game/BitmapFont.h>

#include <game/FontFile.h>
#include <game/VexoFile.h>
#include <gr/Context.h>
#include <lang/ByteTempBuffer.h>
#include <lang/Exception.h>
#include <lang/UTFConverter.h>
#include <lang/throwError.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace game {

namespace {

// A non-empty text's UTF-16 code units in scratch memory.
class Units {
public:
    // The buffer holds length + 1 units at two bytes each, capped at INT_MAX bytes. m_count is
    // whatever getUTF16 returns.
    explicit Units(const lang::String& text)
        : m_buffer(static_cast<int>(std::min<long long>(2LL * (text.length() + 1LL), INT_MAX))),
          m_count(text.getUTF16(reinterpret_cast<short*>(m_buffer.m_buf), text.length() + 1)) {}

    unsigned short* data() { return reinterpret_cast<unsigned short*>(m_buffer.m_buf); }
    int count() const { return m_count; }

    // Cuts the range [begin, begin + count) to the units.
    void cut(int& begin, int& count) const {
        // For 10 units, begin -3 with count 5 gives begin 0 and count 2. Begin 8 with INT_MAX
        // gives count 2; the sum is done in 64 bits so it cannot overflow. A negative count gives
        // 0.
        const long long first = std::clamp<long long>(begin, 0, m_count);
        const long long end = std::clamp<long long>(static_cast<long long>(begin) + count, first, m_count);
        begin = static_cast<int>(first);
        count = static_cast<int>(end - first);
    }

private:
    lang::ByteTempBuffer m_buffer;
    int m_count;
};

} // namespace

BitmapFont::BitmapFont(gr::Context* context, const lang::String& fileName) {
    VexoFile file(fileName);
    const FontFile font = FontFile::read(file);
    // Returns before any sheet or glyph is created.
    if (!font.found)
        return;
    m_sheet = new SpriteSheet(context->createImage(file.pathBeside(font.image)));
    m_leading = font.leading;
    m_tracking = font.tracking;
    for (const FontFile::Glyph& g : font.glyphs) {
        // Ascent is the glyph's baseline and descent the rows below it, so a 12-high glyph with
        // baseline 9 gives 9 and 3.
        m_maxAscending = std::max(m_maxAscending, g.baseline);
        m_maxDescending = std::max(m_maxDescending, g.height - g.baseline);
        char name[8];
        // Sprites are named by the decimal code, for example 65. The table key is the code cut to
        // 16 bits, so a later glyph with the same code replaces the earlier one.
        std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(g.code));
        m_glyphs[static_cast<unsigned short>(g.code)] =
            m_sheet->createSprite(name, g.x, g.y, g.width, g.height, 0, g.baseline);
    }
}

void BitmapFont::drawString(gr::Context* context, const lang::String& text, float x, float y, Anchor anchor) const {
    // A count of INT_MAX draws to the end of the text once cut clamps it.
    drawString(context, text, 0, INT_MAX, x, y, anchor);
}

void BitmapFont::drawString(gr::Context* context, const lang::String& text, int begin, int count, float x, float y,
                            Anchor anchor) const {
    // Empty text draws nothing, and Units is never built for it.
    if (text.length() <= 0)
        return;
    Units units(text);
    units.cut(begin, count);
    drawString(context, units.data(), begin, count, x, y, anchor);
}

void BitmapFont::drawString(gr::Context* context, const unsigned short* units, int begin, int count, float x, float y,
                            Anchor anchor) const {
    // With ascent 9 and descent 3, TOP moves y down 9, VCENTER moves it 9 - 6 = 3, and BOTTOM
    // moves it up 3. BASELINE and VPIVOT leave y as given.
    switch (anchor.vertical) {
    case Anchor::VERTICAL_TOP:
        y += static_cast<float>(m_maxAscending);
        break;
    case Anchor::VERTICAL_VCENTER:
        y += static_cast<float>(m_maxAscending - ((m_maxAscending + m_maxDescending) >> 1));
        break;
    case Anchor::VERTICAL_BOTTOM:
        y -= static_cast<float>(m_maxDescending);
        break;
    default:
        break;
    }
    // Centering shifts x by half the run's width, rounded down by the shift, so a width of 25
    // moves x left by 12.
    if (anchor.horizontal == Anchor::HORIZONTAL_HCENTER)
        x -= static_cast<float>(unitsWidth(units, begin, count) >> 1);
    else if (anchor.horizontal == Anchor::HORIZONTAL_RIGHT)
        x -= static_cast<float>(unitsWidth(units, begin, count));
    // Each glyph is drawn at its own pivot, so the pen position is the anchor point of every
    // glyph.
    const Anchor atPen(Anchor::VERTICAL_VPIVOT, Anchor::HORIZONTAL_HPIVOT);
    const int end = begin + count;
    for (int i = begin; i < end; ++i) {
        const Sprite* glyph = m_glyphs.get(units[i]);
        // A unit with no glyph throws mid-run, after the earlier glyphs were already drawn. filter
        // removes such units beforehand.
        if (!glyph)
            lang::throwError(lang::Exception(
                lang::Format("Trying to draw character not present in font: {0}", static_cast<double>(units[i]))));
        glyph->draw(context, x, y, atPen);
        // Tracking goes only between glyphs, matching the count - 1 gaps in unitsWidth.
        if (i < end - 1)
            x += static_cast<float>(glyph->getWidth() + m_tracking);
    }
}

int BitmapFont::unitsWidth(const unsigned short* units, int begin, int count) const {
    // The width is tracking times count - 1 gaps plus each known glyph's width, summed in 64 bits
    // and clamped to int. Three glyphs of width 5 with tracking 1 give 17. Units without a glyph
    // add nothing here.
    long long width = static_cast<long long>(m_tracking) * (count - 1LL);
    for (int i = begin; i < begin + count; ++i)
        if (const Sprite* glyph = m_glyphs.get(units[i]))
            width += glyph->getWidth();
    return static_cast<int>(std::clamp<long long>(width, INT_MIN, INT_MAX));
}

int BitmapFont::getStringWidth(const lang::String& text, int begin, int count) const {
    // Empty text measures 0 without building Units.
    if (text.length() <= 0)
        return 0;
    Units units(text);
    units.cut(begin, count);
    return unitsWidth(units.data(), begin, count);
}

lang::String BitmapFont::filter(const lang::String& text) const {
    if (text.length() <= 0)
        return lang::String();
    Units units(text);
    unsigned short* u = units.data();
    int kept = 0;
    // Compacts in place, keeping units that have a glyph. The result is built from 2 * kept bytes
    // read as UTF-16.
    for (int i = 0; i < units.count(); ++i)
        if (m_glyphs.get(u[i]))
            u[kept++] = u[i];
    return lang::String(u, 2 * kept, lang::UTFConverter(lang::UTFConverter::UTF16));
}

} // namespace game
