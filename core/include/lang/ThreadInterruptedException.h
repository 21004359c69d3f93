#pragma once

#include <lang/Exception.h>

namespace lang {

// Interruption of a thread.
class ThreadInterruptedException : public Exception {
public:
    ThreadInterruptedException() {}
    ThreadInterruptedException(const Format& msg) : Exception(msg) {}
};

} // namespace lang
