/*
 * Splits a string into lines narrower than maxWidth, measuring each candidate piece with the
 * caller's Measure and working on UTF-16 units. A line may break after a word ending at a space,
 * zero-width space or hyphen, and the hyphen stays on the line. A newline always ends a line and
 * is dropped, as are the spaces after the last word that fits. A word too wide for a line of its
 * own is cut unit by unit, keeping surrogate pairs whole where it can. Each line is stored with
 * its measured width.
 */
#include <TextClipper.h>

#include <lang/UTFConverter.h>

#include <algorithm>
#include <vector>

namespace {

const unsigned short NEW_LINE = 0x000A;
const unsigned short SPACE = 0x0020;
const unsigned short HYPHEN = 0x002D;
const unsigned short ZERO_WIDTH_SPACE = 0x200B;

bool isBreak(unsigned short unit) {
    return unit == NEW_LINE || unit == SPACE || unit == HYPHEN || unit == ZERO_WIDTH_SPACE;
}

bool isHighSurrogate(unsigned short unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned short unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

void TextClipper::clip(const lang::String& text, float maxWidth, const Measure& width, lang::Array<Line>& lines) {
    lines.clear();
    std::vector<short> buffer(static_cast<size_t>(text.length()) + 1);
    const int length = text.getUTF16(buffer.data(), static_cast<int>(buffer.size()));
    const unsigned short* t = reinterpret_cast<const unsigned short*>(buffer.data());
    const lang::UTFConverter utf16(lang::UTFConverter::UTF16);
    // The converter takes a byte count, so a piece of n units is 2n bytes.
    const auto piece = [&](int begin, int end) { return lang::String(t + begin, 2 * (end - begin), utf16); };
    const auto fits = [&](int begin, int end) { return static_cast<float>(width(piece(begin, end))) < maxWidth; };
    int s = 0;
    while (s < length) {
        int p = s;
        int wordsTaken = 0;
        int lastEnd = s;
        int end;
        int next;
        for (;;) {
            int e = p;
            while (e < length && !isBreak(t[e]))
                ++e;
            if (e < length && t[e] == HYPHEN)
                ++e;
            if (fits(s, e)) {
                if (e == length || t[e] == NEW_LINE) {
                    end = e;
                    next = e;
                    break;
                }
                int q = e;
                while (q < length && (t[q] == SPACE || t[q] == ZERO_WIDTH_SPACE))
                    ++q;
                if (q == length) {
                    end = e;
                    next = length;
                    break;
                }
                lastEnd = e;
                ++wordsTaken;
                p = q;
                continue;
            }
            if (wordsTaken > 0) {
                end = lastEnd;
                next = p;
                break;
            }
            // The first word alone is too wide: cut it before the unit that
            // makes it reach the width, keeping at least one unit.
            const int most = std::max(1, e - s);
            int k = 1;
            while (k < most && fits(s, s + k))
                ++k;
            // k stops at the first prefix that does not fit. For a 5-unit word whose first 3 units
            // fit but 4 do not, k is 4 and end is s + 3. If not even one unit fits, one unit is
            // still taken so the loop moves on.
            end = std::max(s + 1, s + k - 1);
            // Half a character would be lost from both lines.
            if (end < length && isHighSurrogate(t[end - 1]) && isLowSurrogate(t[end]))
                end += end - 1 > s ? -1 : 1;
            next = end;
            break;
        }
        const lang::String line = piece(s, end);
        lines.add(Line{line, width(line)});
        // The newline is consumed here, so the next line does not begin with it.
        if (next < length && t[next] == NEW_LINE)
            ++next;
        s = next;
    }
}
