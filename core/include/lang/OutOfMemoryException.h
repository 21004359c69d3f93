#pragma once

#include <lang/Exception.h>

namespace lang {

// An allocation that returned nothing; its message is empty.
class OutOfMemoryException : public Exception {
public:
    OutOfMemoryException() {}
    OutOfMemoryException(const Format& msg) : Exception(msg) {}
};

} // namespace lang
