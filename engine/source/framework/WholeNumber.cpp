/*
 * Strict base-10 parsing: a check on the first characters guards strtol, and range, overflow and
 * the stop character are checked afterwards.
 */
#include "WholeNumber.h"

#include <cerrno>
#include <cstdlib>

namespace framework {

bool parseWholeNumber(const char* text, char stop, long min, long max, long* value) {
    if (!startsAsNumber(text))
        return false;
    // Cleared so that ERANGE can only come from this strtol, which flags overflow beyond long.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*end != stop || errno || n < min || n > max)
        return false;
    *value = n;
    return true;
}

bool startsAsNumber(const char* text) {
    const char* digits = text[0] == '-' ? text + 1 : text;
    return digits[0] >= '0' && digits[0] <= '9';
}

} // namespace framework
