#pragma once

#include <lang/Array.h>
#include <lang/String.h>

#include <functional>

namespace gamecore {

// Breaks a text into lines narrower than a width, at new lines (forced),
// spaces, hyphens and slashes (both kept at the end of their line, so a path
// breaks between its folders) and zero-width spaces.
// Spaces at a break leave both lines; a word wider than a line alone is cut
// where it stops fitting, never inside a surrogate pair. Positions count
// UTF-16 code units.
class TextClipper {
public:
    struct Line {
        lang::String text;
        int width;
    };

    // The width in pixels of a piece of the text.
    using Measure = std::function<int(const lang::String& piece)>;

    // The lines of the text, in order, into lines (emptied first). A line
    // fits when it measures less than maxWidth. Each line starts after the
    // one before, so the text always comes to its end. Widths add up as the
    // game's fonts measure them: a piece measures what its characters measure
    // alone, plus tracking() between each two. Each distinct character is
    // measured once and tracking asked at most once, after the first
    // measure, so a text costs about its length, however long its words.
    // Exceptions of both pass.
    static void clip(const lang::String& text, float maxWidth, const Measure& width,
                     const std::function<int()>& tracking, lang::Array<Line>& lines);
};

} // namespace gamecore
