#pragma once

#include <lang/String.h>

namespace lang {

// One argument of a lang::Format: a number or a text. Integers go in as numbers.
class Formattable {
public:
    enum Type {
        TYPE_NONE = 0,
        TYPE_NUMBER = 1,
        TYPE_STRING = 2,
    };

    Formattable() : m_number(0), m_type(TYPE_NONE) {}
    Formattable(double number) : m_number(number), m_type(TYPE_NUMBER) {}
    // text must not be null.
    Formattable(const char* text) : m_number(0), m_string(text), m_type(TYPE_STRING) {}
    Formattable(const String& text) : m_number(0), m_string(text), m_type(TYPE_STRING) {}

    // Writes the argument's text into dst, cut to dstSize - 1 bytes and a NUL
    // when it does not fit (nothing at all when dstSize is 0). A number is shaped by
    // the characters of pattern from specStart up to the next '}'.
    // Returns the full length of the text, also when it was cut.
    int format(char* dst, int dstSize, const String& pattern, int specStart) const;

private:
    double m_number;
    String m_string;
    Type m_type;

    int formatNumber(char* dst, int dstSize, const String& pattern, int specStart) const;
};

} // namespace lang
