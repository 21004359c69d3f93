/*
 * Prints the failed condition with its file and line through Debug::report, then aborts the
 * process without returning.
 */
#include <lang/Assert.h>

#include <lang/Debug.h>

#include <cstdlib>

namespace lang {

void assertionFailed(const char* condition, const char* file, int line) {
    Debug::report("%s:%d: assertion failed: %s\n", file, line, condition);
    std::abort();
}

} // namespace lang
