/*
 * Checks TextClipper::clip, which breaks UTF-16 text into lines narrower than a width limit by
 * means of a caller's width callback, against a bitmap font built in a temporary directory. Each
 * row gives a text, the limit, the expected lines and the widest width. The test converts the text
 * to UTF-16 units, clips it and cuts each line back out by its unit range. It then checks both the
 * line's text and that its reported width matches the font's measure.
 */
#include <TextClipper.h>

#include "support/GLContextTest.h"
#include "support/ImageFiles.h"
#include "support/RowName.h"
#include "support/TempDir.h"

#include <datapack/Packer.h>
#include <game/BitmapFont.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include <string>
#include <vector>

namespace {

// Every glyph 10 pixels wide but the zero-width space; a new line has none.
// Both halves of a surrogate pair are glyphs of their own.
const char FONT[] = "font fonts/f.dat f.png 12 0\n"
                    "glyph 97 0 0 10 10 8\n"  // a
                    "glyph 98 0 0 10 10 8\n"  // b
                    "glyph 99 0 0 10 10 8\n"  // c
                    "glyph 100 0 0 10 10 8\n" // d
                    "glyph 101 0 0 10 10 8\n" // e
                    "glyph 102 0 0 10 10 8\n" // f
                    "glyph 103 0 0 10 10 8\n" // g
                    "glyph 104 0 0 10 10 8\n" // h
                    "glyph 32 0 0 10 10 8\n"
                    "glyph 45 0 0 10 10 8\n"
                    "glyph U+200B 0 0 0 10 8\n"
                    "glyph U+D83D 0 0 10 10 8\n"
                    "glyph U+DE00 0 0 10 10 8\n";

// U+1F600: the units D83D DE00.
#define GRIN "\xF0\x9F\x98\x80"
#define ZWSP "\xE2\x80\x8B"

// lines holds the expected line texts in UTF-8; widest is the largest line width in pixels.
struct ClipRow {
    const char* name;
    const char* text;
    float maxWidth;
    std::vector<std::string> lines;
    int widest;
};

// A line must be strictly narrower than the limit: 'ab cd' is 50 wide, so a limit of 50 breaks it
// and 51 keeps it. A cut word fills 30 of 35 with three letters. A surrogate pair counts 20 and
// moves whole, so 'ab' ends at 20, and the grin with c makes 30.
const ClipRow CLIP_ROWS[] = {
    {"a_line_as_wide_as_the_limit_breaks", "ab cd", 50, {"ab", "cd"}, 20},
    {"a_line_narrower_than_the_limit_stays", "ab cd", 51, {"ab cd"}, 50},
    {"a_word_too_wide_is_cut", "abcdefgh", 35, {"abc", "def", "gh"}, 30},
    {"a_hyphen_stays_on_its_line", "ab-cd", 35, {"ab-", "cd"}, 30},
    {"a_new_line_breaks", "ab\ncd", 21, {"ab", "cd"}, 20},
    {"two_new_lines_make_an_empty_line", "ab\n\ncd", 21, {"ab", "", "cd"}, 20},
    {"spaces_at_a_break_leave_both_lines", "ab   cd", 45, {"ab", "cd"}, 20},
    {"spaces_before_a_new_line_stay", "ab  \ncd", 100, {"ab  ", "cd"}, 40},
    {"a_zero_width_space_breaks", "ab" ZWSP "cd", 35, {"ab", "cd"}, 20},
    {"a_zero_width_space_stays_inside_a_line", "ab" ZWSP "cd", 45, {"ab" ZWSP "cd"}, 40},
    {"a_character_wider_than_the_limit_takes_a_line", "a", 5, {"a"}, 10},
    {"an_empty_text_has_no_lines", "", 50, {}, 0},
    {"a_cut_moves_a_surrogate_pair_whole", "ab" GRIN "cd", 35, {"ab", GRIN "c", "d"}, 30},
    {"a_surrogate_pair_wider_than_the_limit_takes_a_line", GRIN, 5, {GRIN}, 20},
};

class TextClipperTest : public testsupport::GLContextTest, public ::testing::WithParamInterface<ClipRow> {
protected:
    TextClipperTest() {
        testsupport::PngImage png;
        png.width = 16;
        png.height = 16;
        // Colour type 6 is RGBA, so the rows hold 16 x 16 x 4 bytes, all 0xff.
        png.colorType = 6;
        png.rows.assign(16 * 16 * 4, '\xff');
        m_dir.write("fonts/f.png", testsupport::makePng(png));
        // The manifest is packed into the same directory, from which the font then loads f.dat.
        datapack::pack(m_dir.write("manifest.txt", FONT), m_dir.path(), datapack::WriteOptions());
        m_font = new game::BitmapFont(m_context, (m_dir.path() + "/fonts/f.dat").c_str());
    }

    testsupport::TempDir m_dir;
    lang::Ptr<game::BitmapFont> m_font;
};

} // namespace

TEST_P(TextClipperTest, BreaksIntoLinesNarrowerThanTheLimit) {
    const ClipRow& row = GetParam();
    const lang::String text(row.text);
    // Sized one past the text's length; length is the number of units getUTF16 reports.
    std::vector<short> units(text.length() + 1);
    const int length = text.getUTF16(units.data(), static_cast<int>(units.size()));
    lang::Array<TextClipper::Line> lines;

    // The callback measures a unit range of the text with the font, the same measure each line's
    // width is checked against.
    TextClipper::clip(reinterpret_cast<const unsigned short*>(units.data()), length, row.maxWidth,
                      [&](int first, int count) { return m_font->getStringWidth(text, first, count); }, lines);

    std::vector<std::string> texts;
    int widest = 0;
    for (int i = 0; i < lines.size(); ++i) {
        std::vector<short> line(units.begin() + lines[i].begin, units.begin() + lines[i].end);
        // fromUTF16 takes only a pointer, so the units need the pushed 0 to end them.
        line.push_back(0);
        texts.push_back(lang::String::fromUTF16(line.data()).c_str());
        EXPECT_EQ(m_font->getStringWidth(text, lines[i].begin, lines[i].end - lines[i].begin), lines[i].width);
        widest = std::max(widest, lines[i].width);
    }
    EXPECT_EQ(row.lines, texts);
    EXPECT_EQ(row.widest, widest);
}

INSTANTIATE_TEST_SUITE_P(Rows, TextClipperTest, ::testing::ValuesIn(CLIP_ROWS), testsupport::RowName());
