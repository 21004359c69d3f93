#pragma once

#include <lang/Array.h>
#include <lang/String.h>

#include <functional>

// Breaks a text into lines narrower than a width, at new lines (forced),
// spaces, hyphens (kept at the end of their line) and zero-width spaces.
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
    // one before, so the text always comes to its end. Each piece is
    // measured on its own, so a text costs about its length whatever its
    // size. Exceptions of the measure pass.
    static void clip(const lang::String& text, float maxWidth, const Measure& width, lang::Array<Line>& lines);
};
