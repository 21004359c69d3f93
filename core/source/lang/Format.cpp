/*
 * Expands a pattern into text. A backslash emits the next character literally, "{d}" or "{d,spec}"
 * inserts argument d (one digit) as formatted by Formattable with that spec, and anything else is
 * copied. The buffer form writes what fits, zero-terminated, and returns the length the whole text
 * needs including its zero. The String form tries a 512-byte stack buffer and retries on the heap
 * with that length.
 */
#include <lang/Format.h>

#include <lang/Character.h>
#include <lang/FormatException.h>
#include <lang/throwError.h>

#include <cstdlib>
#include <memory>

namespace lang {

namespace {

// The position goes in as a double so it is formatted as a number.
[[noreturn]] void fail(const char* message, const String& pattern, int position) {
    throwError(FormatException(Format(message, pattern, static_cast<double>(position))));
}

} // namespace

int Format::format(char* buf, int size) const {
    const char* p = m_pattern.c_str();
    const int len = m_pattern.length();
    int n = 0;
    // Past the end of buf only counting goes on; the last byte holds the NUL.
    auto put = [&](char c) {
        if (n < size - 1)
            buf[n] = c;
        else if (n == size - 1)
            buf[n] = 0;
        ++n;
    };

    for (int i = 0; i < len; ++i) {
        char c = p[i];
        if (c == '\\') {
            if (++i < len)
                put(p[i]);
            continue;
        }
        // A '{' as the last character has no index and is printed as is.
        if (c != '{' || i + 1 == len) {
            put(c);
            continue;
        }
        const int at = i + 1;
        int close = at;
        while (close < len && p[close] != '}')
            ++close;
        if (close == len)
            fail("Failed to format \"{0}\", '}' not found after {1}", m_pattern, at);
        if (close == at)
            fail("Failed to format \"{0}\", argument index not found at {1}", m_pattern, at);
        if (!Character::isDigit(p[at]))
            fail("Failed to format \"{0}\", digit expected at {1}", m_pattern, at);
        // Only one digit is read: "{12}" takes argument 1 and passes the '2' on as its spec.
        const int index = p[at] - '0';
        if (index >= m_argc)
            fail("Failed to format \"{0}\", invalid argument index at {1}", m_pattern, at);
        int specStart = at + 1;
        // For "{1,#}" the spec handed on starts at '#'; the argument reads it up to the '}'.
        if (p[specStart] == ',')
            ++specStart;
        // Once the buffer is full, arguments are only asked for their length; n grows by the full
        // length either way.
        if (n < size)
            n += m_args[index].format(buf + n, size - n, m_pattern, specStart);
        else
            n += m_args[index].format(nullptr, 0, m_pattern, specStart);
        i = close;
    }

    if (n < size)
        buf[n] = 0;
    // Trace: pattern "a{0}" with argument "xyz" and size 3 writes "ax" plus its zero and returns
    // 5, for the four characters and the zero.
    return n + 1;
}

String Format::format() const {
    char buf[512];
    const int needed = format(buf, sizeof buf);
    // needed counts the zero, so a value below 512 means the stack buffer held the whole text.
    if (needed < static_cast<int>(sizeof buf))
        return String(buf);

    // Zero-filled with two spare bytes, and released by free when big leaves scope, also when
    // format throws.
    std::unique_ptr<char, void (*)(void*)> big(static_cast<char*>(std::calloc(needed + 2, 1)), std::free);
    if (!big)
        throw_OutOfMemoryException();
    format(big.get(), needed + 2);
    return String(big.get());
}

} // namespace lang
