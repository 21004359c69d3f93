#pragma once

namespace lang {

// The one way the system throws: a copy of e, by value.
template <class T>
[[noreturn]] void throwError(T e) {
    throw e;
}

// Throws lang::OutOfMemoryException with an empty message.
[[noreturn]] void throw_OutOfMemoryException();

} // namespace lang
