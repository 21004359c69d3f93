#pragma once

#include <lang/Exception.h>

namespace lang {

// A malformed message pattern, or a number that lang::Float::parse rejects.
class FormatException : public Exception {
public:
    FormatException() {}
    FormatException(const Format& msg) : Exception(msg) {}
};

} // namespace lang
