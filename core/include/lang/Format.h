#pragma once

#include <lang/Formattable.h>
#include <lang/String.h>

namespace lang {

// A message pattern with numbered placeholders and up to four arguments,
// formatted only when the text is asked for. "{0}" is argument 0; "{0,x}"
// shapes a number (x X d i as integers, 0 # . as fixed-point); a backslash
// makes the next character literal. Outside text belongs in an argument, never
// in the pattern.
class Format {
public:
    Format() : m_argc(0) {}
    Format(const String& pattern) : m_pattern(pattern), m_argc(0) {}
    Format(const String& pattern, const Formattable& a0) : m_pattern(pattern), m_argc(1) { m_args[0] = a0; }
    Format(const String& pattern, const Formattable& a0, const Formattable& a1) : m_pattern(pattern), m_argc(2) {
        m_args[0] = a0;
        m_args[1] = a1;
    }
    Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2)
        : m_pattern(pattern), m_argc(3) {
        m_args[0] = a0;
        m_args[1] = a1;
        m_args[2] = a2;
    }
    Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
           const Formattable& a3)
        : m_pattern(pattern), m_argc(4) {
        m_args[0] = a0;
        m_args[1] = a1;
        m_args[2] = a2;
        m_args[3] = a3;
    }

    // Writes the text, cut to size - 1 bytes, and a NUL into buf (size >= 1).
    // Returns the complete length plus one: more than size means it was cut.
    // Throws lang::FormatException for a malformed placeholder, leaving what
    // was written so far in buf unterminated.
    int format(char* buf, int size) const;

    // The complete text. Throws lang::FormatException as above, and
    // lang::OutOfMemoryException when a long text finds no memory.
    String format() const;

private:
    enum { MAX_ARGS = 10 };

    String m_pattern;
    int m_argc;
    Formattable m_args[MAX_ARGS];
};

} // namespace lang
