#include "game_core/GameFixture.h"
#include "support/ImageFiles.h"

#include <sys/time.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every glyph 10 pixels wide but the zero-width space; a new line has none.
// Both halves of a surrogate pair are glyphs of their own. The font "t" has
// the same glyphs 5 pixels apart.
const char GLYPHS[] = "glyph 97 0 0 10 10 8\n"  // a
                      "glyph 98 0 0 10 10 8\n"  // b
                      "glyph 99 0 0 10 10 8\n"  // c
                      "glyph 100 0 0 10 10 8\n" // d
                      "glyph 101 0 0 10 10 8\n" // e
                      "glyph 102 0 0 10 10 8\n" // f
                      "glyph 103 0 0 10 10 8\n" // g
                      "glyph 104 0 0 10 10 8\n" // h
                      "glyph 32 0 0 10 10 8\n"
                      "glyph 45 0 0 10 10 8\n"
                      "glyph 47 0 0 10 10 8\n"
                      "glyph U+200B 0 0 0 10 8\n"
                      "glyph U+D83D 0 0 10 10 8\n"
                      "glyph U+DE00 0 0 10 10 8\n";

// U+1F600: the units D83D DE00.
#define GRIN "\xF0\x9F\x98\x80"
#define ZWSP "\xE2\x80\x8B"

struct ClipRow {
    const char* name;
    const char* text;
    float maxWidth;
    std::vector<std::string> lines;
    int widest;
};

const ClipRow CLIP_ROWS[] = {
    {"a_line_as_wide_as_the_limit_breaks", "ab cd", 50, {"ab", "cd"}, 20},
    {"a_line_narrower_than_the_limit_stays", "ab cd", 51, {"ab cd"}, 50},
    {"a_word_too_wide_is_cut", "abcdefgh", 35, {"abc", "def", "gh"}, 30},
    {"a_hyphen_stays_on_its_line", "ab-cd", 35, {"ab-", "cd"}, 30},
    {"a_path_breaks_after_a_slash_not_inside_a_name", "ab/cdef", 55, {"ab/", "cdef"}, 40},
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

// The manifest of the font and of the text set "T", whose text "Tn" is the
// text of row n.
std::string manifest() {
    std::string m = std::string("font fonts/f.dat f.png 12 0\n") + GLYPHS + "font fonts/t.dat f.png 12 5\n" + GLYPHS;
    m += "texts localization/T.dat\nlanguage en_EN\n";
    for (size_t i = 0; i < std::size(CLIP_ROWS); ++i) {
        std::string text;
        for (const char* c = CLIP_ROWS[i].text; *c; ++c)
            text += *c == '\n' ? std::string("\\n") : std::string(1, *c);
        m += "text T" + std::to_string(i) + " \"" + text + "\"\n";
    }
    return m;
}

class ClipTextTest : public GameFixture {
protected:
    // A clipping that never ends, and grows its lines meanwhile, ends the
    // test's process after 10 s of its processor time (a hundred times what a
    // test takes, however busy the machine) rather than at the run's time-out.
    ClipTextTest() {
        const itimerval limit = {{0, 0}, {10, 0}};
        setitimer(ITIMER_PROF, &limit, nullptr);
        start();
        data.write("fonts/f.png", testsupport::columnsPng(16, 16, {0xFFFFFFFF}));
        pack(manifest());
        resources->createTextGroupSet("localization/T.dat", false);
        resources->loadLocale("T", "en_EN");
    }

    // The lines in clippedText, and its widest line.
    std::vector<std::string> lines() {
        std::vector<std::string> texts;
        const lua::LuaTable table = game().getTable("clippedText").getTable("lines");
        for (int i = 1; i <= table.size(); ++i)
            texts.push_back(table.getString(i).c_str());
        return texts;
    }
    float widest() { return game().getTable("clippedText").getNumber("widestLine"); }

    ~ClipTextTest() override {
        const itimerval off = {};
        setitimer(ITIMER_PROF, &off, nullptr);
    }
};

class ClipTextRows : public ClipTextTest, public ::testing::WithParamInterface<size_t> {};

std::string rowName(const ::testing::TestParamInfo<size_t>& info) { return CLIP_ROWS[info.param].name; }

} // namespace

TEST_P(ClipTextRows, BreaksIntoLinesNarrowerThanTheLimit) {
    const ClipRow& row = CLIP_ROWS[GetParam()];
    resources->createBitmapFont("fonts/f.dat", false);
    resources->useFont("f");
    run("clipText('T', 'T" + std::to_string(GetParam()) + "', " + std::to_string(row.maxWidth) + ")");
    EXPECT_EQ(row.lines, lines());
    EXPECT_EQ(row.widest, widest());
}

INSTANTIATE_TEST_SUITE_P(Rows, ClipTextRows, ::testing::Range<size_t>(0, std::size(CLIP_ROWS)), rowName);

TEST_F(ClipTextTest, AnIdOfASetNotLoadedIsClippedItself) {
    resources->createBitmapFont("fonts/f.dat", false);
    resources->useFont("f");
    run("clipText('NONE', 'abc def', 35)");
    EXPECT_EQ((std::vector<std::string>{"abc", "def"}), lines());
    EXPECT_EQ(30, widest());
}

// Each two characters of a line are the font's tracking apart, zero-width
// and surrogate pairs included.
TEST_F(ClipTextTest, TrackingCountsBetweenTheCharactersOfALine) {
    resources->createBitmapFont("fonts/t.dat", false);
    resources->useFont("t");
    const std::pair<std::string, std::vector<std::string>> rows[] = {
        {"clipText('NONE', 'ab cd', 70)", {"ab", "cd"}},
        {"clipText('NONE', 'ab cd', 71)", {"ab cd"}},
        {"clipText('NONE', 'abcdefgh', 40)", {"ab", "cd", "ef", "gh"}},
        {"clipText('NONE', 'ab" ZWSP "cd', 61)", {"ab" ZWSP "cd"}},
        {"clipText('NONE', 'ab" ZWSP "cd', 60)", {"ab", "cd"}},
        {"clipText('NONE', 'a" GRIN "b', 55)", {"a" GRIN, "b"}},
    };
    const int widestLines[] = {25, 70, 25, 60, 25, 40};
    for (size_t i = 0; i < std::size(rows); ++i) {
        run(rows[i].first);
        EXPECT_EQ(rows[i].second, lines()) << rows[i].first;
        EXPECT_EQ(widestLines[i], widest()) << rows[i].first;
    }
}

TEST_F(ClipTextTest, WithoutAFontTheLinesStayAsTheyWere) {
    run("clippedText.lines = {'old'} clippedText.widestLine = 3");
    EXPECT_EQ("No font is set while trying to get string width", errorOf("clipText('T', 'T0', 50)"));
    EXPECT_EQ(std::vector<std::string>{"old"}, lines());
    EXPECT_EQ(3, widest());
}
