#pragma once

#include <lang/Array.h>

#include <functional>

// Breaks a text of UTF-16 code units into lines narrower than a width, at
// new lines (forced), spaces, hyphens (kept at the end of their line) and
// zero-width spaces. Spaces at a break leave both lines; a word wider than
// a line alone is cut where it stops fitting, never inside a surrogate pair.
class TextClipper {
public:
    // Units [begin, end) of the text, and their width.
    struct Line {
        int begin;
        int end;
        int width;
    };

    // The width in pixels of count units from first on.
    using Measure = std::function<int(int first, int count)>;

    // The lines of the length units, in order, into lines (emptied first).
    // A line fits when it measures less than maxWidth. Each line starts
    // after the one before, so the text always comes to its end. Exceptions
    // of the measure pass.
    static void clip(const unsigned short* units, int length, float maxWidth, const Measure& width,
                     lang::Array<Line>& lines);
};
