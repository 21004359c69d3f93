/*
 * Writes one Format argument, a number or a string, into a caller's buffer. It returns the full
 * length of its text without the zero, as snprintf does, so Format can count what did not fit.
 * formatNumber reads the spec from specStart to '}'. The letters x, X, i or d print the value as
 * an int. Otherwise '0' and '#' before a '.' set the width and mark an integer pattern, and each
 * '0' or '#' after the '.' adds a fraction digit.
 */
#include <lang/Formattable.h>

#include <climits>
#include <cstdio>

namespace lang {

int Formattable::format(char* dst, int dstSize, const String& pattern, int specStart) const {
    switch (m_type) {
    case TYPE_NUMBER:
        return formatNumber(dst, dstSize, pattern, specStart);
    case TYPE_STRING: {
        int len = m_string.length();
        // With no room, only the length is reported and dst is left untouched.
        if (dstSize <= 0)
            return len;
        if (len < dstSize) {
            std::memcpy(dst, m_string.c_str(), len);
            dst[len] = 0;
        } else {
            // Too long: the text is cut to dstSize - 1 bytes and terminated, yet the full length
            // is returned.
            std::memcpy(dst, m_string.c_str(), dstSize - 1);
            dst[dstSize - 1] = 0;
        }
        return len;
    }
    // Other types write nothing and count as empty.
    default:
        return 0;
    }
}

int Formattable::formatNumber(char* dst, int dstSize, const String& pattern, int specStart) const {
    const char* p = pattern.c_str();
    const int len = pattern.length();
    int width = 0;
    int fraction = 0;
    bool integerPattern = false;
    bool afterPoint = false;
    char conversion = 0;
    // Scanning stops at the first conversion letter, so characters after it are ignored.
    for (int i = specStart; i < len && p[i] != '}' && !conversion; ++i) {
        switch (p[i]) {
        case 'X':
        case 'x':
        case 'i':
        case 'd':
            conversion = p[i];
            break;
        case '.':
            afterPoint = true;
            break;
        case '0':
            if (afterPoint) {
                ++fraction;
            } else {
                ++width;
                integerPattern = true;
            }
            break;
        case '#':
            if (afterPoint)
                ++fraction;
            else
                integerPattern = true;
            break;
        default:
            break;
        }
    }

    if (dstSize < 0)
        dstSize = 0;
    if (dstSize == 0)
        dst = nullptr;
    // Printing straight into dst with its size: snprintf cuts and terminates
    // exactly as the text rule asks, and no scratch can overflow.
    char templ[32];
    if (conversion) {
        std::snprintf(templ, sizeof templ, "%%%c", conversion);
        int value;
        // NaN, the only value unequal to itself, prints as 0, and values beyond int are clamped
        // before the conversion.
        if (m_number != m_number)
            value = 0;
        else if (m_number >= static_cast<double>(INT_MAX))
            value = INT_MAX;
        else if (m_number <= static_cast<double>(INT_MIN))
            value = INT_MIN;
        else
            value = static_cast<int>(m_number);
        // Hex prints the int's bits as unsigned, so -1 shows as ffffffff.
        if (conversion == 'x' || conversion == 'X')
            return std::snprintf(dst, dstSize, templ, static_cast<unsigned>(value));
        return std::snprintf(dst, dstSize, templ, value);
    }
    // Examples: no spec gives %g, "#" gives %.0f, and "00.#" gives %02.1f.
    if (fraction == 0 && !integerPattern)
        std::snprintf(templ, sizeof templ, "%%g");
    else if (width == 0)
        std::snprintf(templ, sizeof templ, "%%.%if", fraction);
    else
        std::snprintf(templ, sizeof templ, "%%0%i.%if", width, fraction);
    return std::snprintf(dst, dstSize, templ, m_number);
}

} // namespace lang
