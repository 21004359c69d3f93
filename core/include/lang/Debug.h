#pragma once

namespace lang {

class Debug {
public:
    // The diagnostic line of the whole system, in printf syntax. It writes
    // nothing; callers still compute the arguments. Safe from any thread.
    static void printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace lang
