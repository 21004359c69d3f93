#pragma once

namespace lang {

class Integer {
public:
    // Base-10 integer after optional white space and sign; values beyond the
    // 32-bit range give its limit, text without digits gives 0. *end, when
    // given, is the first character not used. err is never written. Any thread.
    static int parse(const char* text, const char** end, int* err);
};

} // namespace lang
