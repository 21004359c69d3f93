/*
 * Tests BitmapFont as loaded from a packed font manifest: metrics taken from the glyphs, string
 * widths over ranges of UTF-16 units, where an anchor puts the pen and baseline, what a missing
 * glyph does, filtering, repeated codes, and the built-in pixel font rendered and read back. Each
 * glyph line gives its code, x, y, width, height and baseline; the header gives leading, then
 * tracking. Placement is checked through the top-left corners of the recorded draws.
 */
#include "GameGL.h"

#include "support/Pixels.h"
#include "support/ThrownMessage.h"

#include <game/BitmapFont.h>
#include <lang/Exception.h>

using game::Anchor;
using game::BitmapFont;

namespace {

// Glyph widths 10, 7, 8 and 6; baselines 10, 12, 12, 10; descents 4, 1, 1, 5.
const char FONT[] = "font fonts/f.dat f.png 14 2\n"
                    "glyph 65 0 0 10 14 10\n"
                    "glyph 66 10 0 7 13 12\n"
                    "glyph 67 17 0 8 13 12\n"
                    "glyph 68 25 0 6 15 10\n"
                    "glyph U+D83D 0 0 3 10 10\n"
                    "glyph U+DE00 3 0 4 10 10\n"
                    "glyph U+FFFF 7 0 5 10 10\n";

// U+1F600, two UTF-16 units: D83D DE00.
const char GRIN[] = "\xF0\x9F\x98\x80";

class BitmapFontTest : public GameGLTest {
protected:
    lang::Ptr<BitmapFont> load(const std::string& manifest) {
        // The image the manifest names must exist before packing; a white 32 x 16 covers every
        // glyph rectangle in FONT.
        writeColumns("fonts/f.png", 32, 16, {0xFFFFFFFF});
        return new BitmapFont(m_context, (pack(manifest) + "/fonts/f.dat").c_str());
    }
};

} // namespace

TEST_F(BitmapFontTest, MetricsComeFromTheGlyphs) {
    lang::Ptr<BitmapFont> font = load("font fonts/f.dat f.png 14 -1\n"
                                      "glyph 65 0 0 10 14 10\n"
                                      "glyph 66 10 0 7 13 12\n");
    // Ascending is the largest baseline (10 and 12 give 12); descending is the largest height less
    // baseline (14 - 10 = 4 beats 13 - 12 = 1).
    EXPECT_EQ(font->getMaxAscending(), 12);
    EXPECT_EQ(font->getMaxDescending(), 4);
    EXPECT_EQ(font->getLeading(), 14);
    EXPECT_EQ(font->getTracking(), -1);
}

TEST_F(BitmapFontTest, WidthIsGlyphsPlusTrackingOverTheCutRange) {
    lang::Ptr<BitmapFont> font = load(FONT);
    const struct {
        const char* name;
        const char* text;
        int begin, count, width;
    } rows[] = {
        {"three glyphs", "ABC", 0, 100, 29},
        {"missing glyph adds only tracking", "AxB", 0, 100, 21},
        {"empty text", "", 0, 100, 0},
        {"empty range", "ABC", 3, 1, -2},
        {"begin past the end", "ABC", 9, 1, -2},
        {"count cut to the text", "ABCDA", 2, 100, 8 + 6 + 10 + 4},
        {"largest count from a later begin", "ABCDA", 3, 2147483647, 6 + 10 + 2},
        {"range from before the start", "ABC", -1, 2, 10},
        {"negative count", "ABC", 1, -5, -2},
        {"surrogate pair is two units", GRIN, 0, 100, 3 + 4 + 2},
        {"code 65535", "\xEF\xBF\xBF", 0, 100, 5},
    };
    // Width sums the glyphs in range plus tracking between neighbours: "ABC" is 10 + 7 + 8 + 2 x 2
    // = 29, so no glyphs give -2. A range of two units from -1 covers only "A", and begin 3 with
    // the largest count still gives "DA", 6 + 10 + 2.
    for (const auto& row : rows)
        EXPECT_EQ(font->getStringWidth(row.text, row.begin, row.count), row.width) << row.name;
}

TEST_F(BitmapFontTest, AnchorPlacesTheBaselineAndTheLine) {
    lang::Ptr<BitmapFont> font = load(FONT);
    // "ABC": 29 wide; the glyphs start at 0, 12 and 21 from the pen.
    const struct {
        const char* name;
        Anchor anchor;
        float penX, baselineY;
    } rows[] = {
        {"top", Anchor(0, 0), 100, 112},      {"vcenter", Anchor(1, 0), 100, 104}, {"bottom", Anchor(2, 0), 100, 95},
        {"baseline", Anchor(3, 0), 100, 100}, {"vpivot", Anchor(4, 0), 100, 100},  {"hcenter", Anchor(3, 1), 86, 100},
        {"right", Anchor(3, 2), 71, 100},     {"hpivot", Anchor(3, 3), 100, 100},
    };
    // The pen steps by width plus tracking: A at 0, B at 12, C at 21. Each glyph's top sits its
    // own baseline above the line's: 10 for A, 12 for B and C. Right moves the pen the full 29
    // left (71) and hcenter about half (86). Top puts the baseline 12, the largest ascent, below
    // y.
    for (const auto& row : rows) {
        m_context->draws.clear();
        font->drawString(m_context, "ABC", 100, 100, row.anchor);
        const Corners want = {
            {row.penX, row.baselineY - 10}, {row.penX + 12, row.baselineY - 12}, {row.penX + 21, row.baselineY - 12}};
        EXPECT_EQ(drawnCorners(), want) << row.name;
    }
}

TEST_F(BitmapFontTest, MissingGlyphThrowsAfterTheGlyphsBeforeIt) {
    lang::Ptr<BitmapFont> font = load(FONT);
    // 120 is the code of "x"; A and B are already drawn when it throws.
    EXPECT_EQ(thrownMessage([&] { font->drawString(m_context, "ABxC", 0, 0, Anchor(3, 3)); }),
              "Trying to draw character not present in font: 120");
    EXPECT_EQ(drawnCorners(), (Corners{{0, -10}, {12, -12}}));
}

TEST_F(BitmapFontTest, RangeAndSurrogatesDrawUnitByUnit) {
    lang::Ptr<BitmapFont> font = load(FONT);
    // Units 2 onward of "ABCDA" draw C, D and A: C at 0, D at 8 + 2 = 10, A at 10 + 6 + 2 = 18,
    // with C's baseline 12 and the others' 10.
    font->drawString(m_context, "ABCDA", 2, 100, 0, 0, Anchor(3, 3));
    EXPECT_EQ(drawnCorners(), (Corners{{0, -12}, {10, -10}, {18, -10}}));

    m_context->draws.clear();
    // The grin becomes its two surrogate units, each drawn as a glyph of its own: A at 0, D83D at
    // 12, DE00 at 12 + 3 + 2 = 17.
    font->drawString(m_context, std::string("A").append(GRIN).c_str(), 0, 0, Anchor(3, 3));
    EXPECT_EQ(drawnCorners(), (Corners{{0, -10}, {12, -10}, {17, -10}}));

    m_context->draws.clear();
    font->drawString(m_context, "", 0, 0, Anchor());
    // Begin 5 is past the end of "ABC", so neither call draws anything.
    font->drawString(m_context, "ABC", 5, 2, 0, 0, Anchor());
    EXPECT_TRUE(m_context->draws.empty());
}

TEST_F(BitmapFontTest, FilterKeepsWhatTheFontCanDraw) {
    lang::Ptr<BitmapFont> font = load(FONT);
    // "x" and U+00E4 have no glyph and are dropped; the grin stays because both of its units have
    // one.
    EXPECT_STREQ(font->filter(std::string("AxB")
                                  .append(GRIN)
                                  .append("\xC3\xA4"
                                          "C")
                                  .c_str())
                     .c_str(),
                 std::string("AB").append(GRIN).append("C").c_str());
    EXPECT_STREQ(font->filter("").c_str(), "");
    EXPECT_STREQ(font->filter("xyz").c_str(), "");
}

TEST_F(BitmapFontTest, RepeatedCodeKeepsTheLaterGlyph) {
    game::FontFile file;
    file.found = true;
    file.image = "f.png";
    // Both entries are code 65. The later one, 3 wide, sets the width, while the largest ascent,
    // 10, comes from the earlier one, whose baseline is above the later one's 2.
    file.glyphs = {{65, 0, 0, 10, 14, 10}, {65, 0, 0, 3, 4, 2}};
    writeColumns("f.png", 16, 16, {0xFFFFFFFF});
    lang::Ptr<BitmapFont> font =
        new BitmapFont(m_context, m_dir.write("repeated.dat", datapack::writeFont(file, {})).c_str());
    EXPECT_EQ(font->getStringWidth("A", 0, 1), 3);
    // The metrics saw both.
    EXPECT_EQ(font->getMaxAscending(), 10);
}

TEST_F(BitmapFontTest, BuiltInPixelFontDrawsItsCharacters) {
    lang::Ptr<BitmapFont> font =
        new BitmapFont(m_context, (pack("font f.dat f.png 11 1 builtin\n") + "/f.dat").c_str());
    // With no dot size in the manifest, the built-in font reaches 8 above the baseline and 2
    // below.
    EXPECT_EQ(font->getMaxAscending(), 8);
    EXPECT_EQ(font->getMaxDescending(), 2);
    m_context->clear(0xFF203040, true, true, false);
    font->drawString(m_context, "Hello, World!", 2, 2, Anchor());
    font->drawString(m_context, "0123456789 {}[]()", 2, 14, Anchor());
    font->drawString(m_context,
                     "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA5 \xC3\x84\xC3\x96\xC3\x9C\xC3\x85 "
                     "\xC3\xA9\xC3\xA8\xC3\xA7\xC3\xB1\xC3\x9F gjpqy",
                     2, 26, Anchor());
    m_context->present();
    // The frame read back is compared with a stored golden image.
    EXPECT_TRUE(testsupport::matchesGolden(m_gl->lastFrame(), "game/pixel-font", 2));
}

// Drawn at its own size, a built-in font of large dots has them sharp: each
// pixel is the glyphs' white or the background, none between.
TEST_F(BitmapFontTest, BuiltInPixelFontOfLargeDotsIsThatLargeAndSharp) {
    constexpr int DOT = 4;
    lang::Ptr<BitmapFont> font =
        new BitmapFont(m_context, (pack("font f.dat f.png 44 4 builtin 4\n") + "/f.dat").c_str());
    EXPECT_EQ(font->getMaxAscending(), 8 * DOT);
    EXPECT_EQ(font->getMaxDescending(), 2 * DOT);
    EXPECT_EQ(font->getStringWidth("I", 0, 1), 5 * DOT);
    m_context->clear(0xFF203040, true, true, false);
    font->drawString(m_context, "KIVO", 3, 5, Anchor());
    m_context->present();
    const testsupport::Pixels& frame = m_gl->lastFrame();
    // The corner pixel is taken as the colour the clear left.
    const std::uint32_t background = frame.at(0, 0);
    int white = 0, between = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::uint32_t pixel = frame.at(x, y);
            white += pixel == 0xFFFFFFFFu;
            // A pixel neither white nor background would be a blend at a glyph's edge; instead
            // each dot should give DOT x DOT white pixels.
            between += pixel != 0xFFFFFFFFu && pixel != background;
        }
    EXPECT_EQ(between, 0);
    // K, I, V and O have 14, 11, 13 and 16 dots.
    EXPECT_EQ(white, (14 + 11 + 13 + 16) * DOT * DOT);
}
