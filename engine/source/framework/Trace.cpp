/*
 * Sends formatted trace lines to one sink shared by the whole process. Tracing stays off, and
 * line() returns before formatting, until setSink is given a non-empty function.
 */
#include <framework/Trace.h>

#include <cstdarg>
#include <cstdio>

namespace framework {

namespace {

std::function<void(const char*)>& sink() {
    static std::function<void(const char*)> s;
    return s;
}

} // namespace

void Trace::setSink(std::function<void(const char* line)> s) { sink() = std::move(s); }

bool Trace::enabled() { return static_cast<bool>(sink()); }

void Trace::line(const char* fmt, ...) {
    if (!enabled())
        return;
    // vsnprintf cuts longer lines to 511 characters and still terminates them.
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    sink()(buf);
}

} // namespace framework
