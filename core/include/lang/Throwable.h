#pragma once

#include <lang/Format.h>

namespace lang {

// Root of the exception family. The message stays unformatted until a catcher
// asks for its text. Thrown and caught by value, never deleted through a base
// pointer, so there is no virtual destructor.
class Throwable {
public:
    Throwable() {}

    // Formats the message once for the diagnostic line, so a malformed pattern
    // throws lang::FormatException from here.
    Throwable(const Format& msg);

    const Format& getMessage() const { return m_msg; }

    // Prints "EXCEPTION: <message>" on standard output, in every build.
    void showExceptionDialog() const;

private:
    Format m_msg;
};

} // namespace lang
