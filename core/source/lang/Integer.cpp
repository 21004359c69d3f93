/*
 * Parses a base-10 integer with strtol and clamps it to the int range; the third argument is
 * ignored, and end receives the stop position.
 */
#include <lang/Integer.h>

#include <climits>
#include <cstdlib>

namespace lang {

int Integer::parse(const char* text, const char** end, int*) {
    char* stop;
    long value = std::strtol(text, &stop, 10);
    if (end)
        *end = stop;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace lang
