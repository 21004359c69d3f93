#pragma once

#include <functional>

namespace framework {

// The shell's trace: one line per shell event and application call, for
// --trace and for tests. Off until a sink is set. Main thread only.
class Trace {
public:
    // Receives each line without its newline; an empty function turns the trace off.
    static void setSink(std::function<void(const char* line)> sink);
    static bool enabled();
    // printf syntax; writes nothing while off.
    static void line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace framework
