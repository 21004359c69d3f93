#pragma once

#include <lang/Object.h>

namespace lang {

// Turns bytes of one character encoding into Unicode code points and back, one
// code point per call. Neither direction validates Unicode.
class Converter : public Object {
public:
    // Reads one code point from [src, srcEnd). On failure returns false and
    // stores through consumed how many bytes the failure concerns.
    virtual bool decode(const void* src, const void* srcEnd, int* consumed, int* codepoint) const = 0;

    // Writes one code point into [dst, dstEnd). On failure returns false,
    // stores 0 through written and writes no byte.
    virtual bool encode(void* dst, void* dstEnd, int* written, int codepoint) const = 0;
};

} // namespace lang
