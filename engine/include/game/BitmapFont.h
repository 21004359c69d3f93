#pragma once

#include <game/IFont.h>
#include <game/SpriteSheet.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>

namespace game {

// A font whose glyphs are sprites of one image, one per UTF-16 code unit
// (a character above U+FFFF is two glyphs, one per surrogate). A line is
// drawn left to right, each glyph's left edge and baseline row at the pen,
// which then moves by the glyph's width plus the tracking; no wrapping, no
// kerning. Conversions use scratch memory, never the heap. Main thread only.
class BitmapFont : public IFont {
public:
    // Reads a font file (FontFile) and loads its image beside it; a container
    // without a font chunk gives a font without glyphs. Throws what
    // FontFile::read and gr::Context::createImage throw.
    BitmapFont(gr::Context* context, const lang::String& fileName);

    // The vertical anchor places the baseline: "TOP" puts the top of the
    // tallest glyph at y, "BOTTOM" the lowest descent, "BASELINE" and
    // "VPIVOT" the baseline itself. A character without a glyph throws
    // lang::Exception "Trying to draw character not present in font: {0}"
    // with its code, after the glyphs before it were drawn.
    void drawString(gr::Context* context, const lang::String& text, float x, float y, Anchor anchor) const override;
    void drawString(gr::Context* context, const lang::String& text, int begin, int count, float x, float y,
                    Anchor anchor) const override;
    // The same on code units already converted; [begin, begin + count) must
    // lie inside them.
    void drawString(gr::Context* context, const unsigned short* units, int begin, int count, float x, float y,
                    Anchor anchor) const;
    lang::String filter(const lang::String& text) const override;
    // The glyph widths plus the tracking between each two units; a unit
    // without a glyph adds nothing but its tracking. An empty text gives 0, an
    // empty range of another text -tracking.
    int getStringWidth(const lang::String& text, int begin, int count) const override;
    int getMaxAscending() const override { return m_maxAscending; }
    int getMaxDescending() const override { return m_maxDescending; }
    int getLeading() const override { return m_leading; }
    int getTracking() const override { return m_tracking; }

private:
    int unitsWidth(const unsigned short* units, int begin, int count) const;

    lang::Hashtable<unsigned short, Sprite*> m_glyphs;
    lang::Ptr<SpriteSheet> m_sheet;
    int m_tracking = 0;
    int m_maxAscending = 0;
    int m_maxDescending = 0;
    int m_leading = 0;
};

} // namespace game
