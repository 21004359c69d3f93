#include <lang/Float.h>

#include <lang/FormatException.h>
#include <lang/String.h>
#include <lang/throwError.h>

#include <cmath>

namespace lang {

float Float::parse(const char* text, const char** end, int* err) {
    int errLocal = 0;
    double value = String::scanDouble(text, end, err ? err : &errLocal);
    if (errLocal != 0)
        throwError(FormatException(Format("Double::parse({0}) failed", text)));
    if (err && *err != 0)
        return 0;
    // Halfway between the largest float and 2^128 already rounds to infinity;
    // converting anything beyond the float range is undefined.
    if (std::fabs(value) >= 0x1.ffffffp127)
        return value < 0 ? -HUGE_VALF : HUGE_VALF;
    return static_cast<float>(value);
}

} // namespace lang
