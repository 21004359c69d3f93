#include <lang/Assert.h>

#include <cstdio>
#include <cstdlib>

namespace lang {

void assertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::abort();
}

} // namespace lang
