#include "TextClipper.h"

#include <lang/UTFConverter.h>

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <vector>

namespace gamecore {

namespace {

const unsigned short NEW_LINE = 0x000A;
const unsigned short SPACE = 0x0020;
const unsigned short HYPHEN = 0x002D;
const unsigned short SLASH = 0x002F;
const unsigned short ZERO_WIDTH_SPACE = 0x200B;

bool isBreak(unsigned short unit) {
    return unit == NEW_LINE || unit == SPACE || unit == HYPHEN || unit == SLASH || unit == ZERO_WIDTH_SPACE;
}

bool isHighSurrogate(unsigned short unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned short unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

void TextClipper::clip(const lang::String& text, float maxWidth, const Measure& width,
                       const std::function<int()>& tracking, lang::Array<Line>& lines) {
    lines.clear();
    std::vector<short> buffer(static_cast<size_t>(text.length()) + 1);
    const int length = text.getUTF16(buffer.data(), static_cast<int>(buffer.size()));
    if (length == 0)
        return;
    const unsigned short* t = reinterpret_cast<const unsigned short*>(buffer.data());
    const lang::UTFConverter utf16(lang::UTFConverter::UTF16);
    const auto piece = [&](int begin, int end) { return lang::String(t + begin, 2 * (end - begin), utf16); };

    // The width of the characters before each unit, and their count, each
    // character measured once. A surrogate pair counts at its second half, so
    // a piece that ends inside the pair measures as if the half were not
    // there, as the piece itself would; so does a lone half.
    struct Measured {
        int width;
        bool counts;
    };
    std::vector<long long> before(static_cast<size_t>(length) + 1, 0);
    std::vector<int> characters(static_cast<size_t>(length) + 1, 0);
    std::unordered_map<unsigned, Measured> measured;
    for (int i = 0; i < length;) {
        const int n = i + 1 < length && isHighSurrogate(t[i]) && isLowSurrogate(t[i + 1]) ? 2 : 1;
        const unsigned key = n == 2 ? (unsigned(t[i]) << 16 | t[i + 1]) : t[i];
        auto found = measured.find(key);
        if (found == measured.end()) {
            const lang::String character = piece(i, i + n);
            found = measured.emplace(key, Measured{width(character), character.length() > 0}).first;
        }
        if (n == 2) {
            before[i + 1] = before[i];
            characters[i + 1] = characters[i];
        }
        before[i + n] = before[i + n - 1] + found->second.width;
        characters[i + n] = characters[i + n - 1] + (found->second.counts ? 1 : 0);
        i += n;
    }
    const long long gap = characters[length] > 1 ? tracking() : 0;
    const auto widthOf = [&](int begin, int end) {
        const int count = characters[end] - characters[begin];
        if (count == 0)
            return 0;
        const long long w = before[end] - before[begin] + gap * (count - 1);
        return static_cast<int>(std::clamp<long long>(w, INT_MIN, INT_MAX));
    };
    const auto fits = [&](int begin, int end) { return static_cast<float>(widthOf(begin, end)) < maxWidth; };

    // The first break at or after each unit.
    std::vector<int> nextBreak(static_cast<size_t>(length) + 1, length);
    for (int i = length - 1; i >= 0; --i)
        nextBreak[i] = isBreak(t[i]) ? i : nextBreak[i + 1];

    int s = 0;
    while (s < length) {
        int p = s;
        int wordsTaken = 0;
        int lastEnd = s;
        int end;
        int next;
        for (;;) {
            int e = nextBreak[p];
            if (e < length && (t[e] == HYPHEN || t[e] == SLASH))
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
            end = std::max(s + 1, s + k - 1);
            // Half a character would be lost from both lines.
            if (end < length && isHighSurrogate(t[end - 1]) && isLowSurrogate(t[end]))
                end += end - 1 > s ? -1 : 1;
            next = end;
            break;
        }
        lines.add(Line{piece(s, end), widthOf(s, end)});
        if (next < length && t[next] == NEW_LINE)
            ++next;
        s = next;
    }
}

} // namespace gamecore
