#pragma once

#include <lang/Throwable.h>

namespace lang {

// General error of every subsystem; base of every other exception.
class Exception : public Throwable {
public:
    Exception() {}
    Exception(const Format& msg) : Throwable(msg) {}
};

} // namespace lang
