#pragma once

namespace lang {

// The system's diagnostics. Safe from any thread.
class Debug {
public:
    // The diagnostic line of the whole system, in printf syntax. It goes to
    // the sink when one is set and nowhere by default; callers still compute
    // the arguments.
    static void printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    // Where printf's text goes from now on; null drops it again. The text
    // brings its own newline.
    static void setSink(void (*sink)(const char* text));

    // Tells the person running the program, on standard error after the
    // program's name and a colon ("kivo: "), in printf syntax. The text
    // brings its own newline. Printed in every build.
    static void report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace lang
