// Outside text through the core scanners and the message formatter.
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/FormatException.h>
#include <lang/Integer.h>
#include <lang/String.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const char* text = input.c_str();
    // textEnd stops at the first embedded NUL, so the scanners only see the text before it.
    const char* textEnd = text + std::strlen(text);

    const char* end = nullptr;
    int err = 0;
    lang::String::scanDouble(text, &end, &err);
    if (end < text || end > textEnd || (err != 0 && err != 623 && err != 648))
        std::abort();
    // Float::parse's err goes unchecked, and Integer::parse then sets end afresh.
    lang::Float::parse(text, &end, &err);
    lang::Integer::parse(text, &end, nullptr);
    if (end < text || end > textEnd)
        std::abort();
    char word[8];
    // Eight bytes: scanString must cut a longer word and still end it within the buffer.
    lang::String::scanString(text, word, sizeof word, &end);
    if (end < text || end > textEnd || std::strlen(word) >= sizeof word)
        std::abort();

    // Placeholders in patterns taken from outside: a malformed one must throw, never overrun.
    lang::String pattern;
    // Unlike the scanners, the pattern takes the input's full byte count; the same text is also
    // its second argument.
    pattern.assign(text, static_cast<unsigned>(size));
    const lang::Format format(pattern, 1.5, pattern);
    try {
        const lang::String whole = format.format();
        char small[16];
        const int needed = format.format(small, sizeof small);
        // needed must count the terminator: a 20-character result needs at least 21, while small
        // holds at most 15 characters.
        if (whole.length() > needed - 1 || std::strlen(small) >= sizeof small)
            std::abort();
    } catch (const lang::FormatException&) {
    }
    return 0;
}
