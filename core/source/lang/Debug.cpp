/*
 * Two outputs for formatted text. printf hands text to a sink installed by setSink and drops it
 * when none is set, while report always writes to stderr prefixed with the application name.
 */
#include <lang/Debug.h>

#include <lang/Application.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace lang {

namespace {

// The pointer is atomic so that a sink set on one thread is read whole by printf on another.
std::atomic<void (*)(const char*)> s_sink{nullptr};

std::string formatted(const char* fmt, va_list args) {
    va_list again;
    // The first vsnprintf only measures and uses up args, so the copy feeds the second; the extra
    // byte holds the zero std::string keeps after its text.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, fmt, args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        std::vsnprintf(&text[0], text.size() + 1, fmt, again);
    va_end(again);
    return text;
}

} // namespace

void Debug::printf(const char* fmt, ...) {
    void (*sink)(const char*) = s_sink.load();
    if (!sink)
        return;
    va_list args;
    va_start(args, fmt);
    const std::string text = formatted(fmt, args);
    va_end(args);
    sink(text.c_str());
}

void Debug::setSink(void (*sink)(const char* text)) { s_sink.store(sink); }

void Debug::report(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // One write, so that lines of other threads do not cut into it.
    const std::string line = std::string(Application::NAME) + ": " + formatted(fmt, args);
    va_end(args);
    std::fputs(line.c_str(), stderr);
}

} // namespace lang
