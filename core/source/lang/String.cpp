/*
 * Implements the byte-level parts of a string that keeps its text either inline or in a heap
 * block, with a terminating zero after the last byte. grow and allocate create the heap block, and
 * the other methods reach the text through c_str and data. The assign and append methods clamp
 * their counts, reserve room, copy, and then rewrite m_size and the terminator after every change.
 * Searches compare raw bytes, and toUpperCase changes only ASCII letters. The static scanString
 * and scanDouble parse a word or a decimal number from zero-terminated text and report where they
 * stopped.
 */
#include <lang/String.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace lang {

// 10^-1 .. 10^-18 for the fraction digits of scanDouble.
const double FRAC_TABLE[18] = {
    1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18,
};

namespace {

// White space of the POSIX locale; no byte above 127 counts.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigitByte(char c) { return c >= '0' && c <= '9'; }

} // namespace

void String::grow(int n) {
    // The new capacity is 1.5 times the old one, or n if that is larger. A capacity of 20 asked
    // for 25 becomes 30, and asked for 50 becomes 50. The extra byte of the block holds the
    // terminator.
    int cap = m_capacity + m_capacity / 2;
    if (n > cap)
        cap = n;
    char* block = new char[cap + 1];
    // The current bytes are copied from wherever they live now, inline or heap. The old block is
    // freed only after that copy, and only when it is on the heap.
    std::memcpy(block, c_str(), m_size);
    block[m_size] = 0;
    if (isHeap())
        delete[] m_data.m_ptr;
    m_data.m_ptr = block;
    m_capacity = cap;
}

char* String::allocate(int n) {
    const int grown = INLINE_CAPACITY + INLINE_CAPACITY / 2;
    // Unlike grow, this copies nothing, so the caller must fill the fresh block. Its capacity is
    // at least half again the inline capacity.
    m_capacity = n > grown ? n : grown;
    m_data.m_ptr = new char[m_capacity + 1];
    return m_data.m_ptr;
}

int String::indexOf(const String& s, int from) const {
    // An empty text or an empty pattern finds nothing. Candidates run from from up to the last
    // start where the whole pattern still fits, and the first byte is checked before memcmp.
    // Example: "abcabc" searched for "bc" from 2 returns 4.
    if (m_size == 0 || s.m_size == 0)
        return -1;
    const char* text = c_str();
    const char* pat = s.c_str();
    for (int i = from; i <= m_size - s.m_size; ++i) {
        if (text[i] == pat[0] && std::memcmp(text + i, pat, s.m_size) == 0)
            return i;
    }
    return -1;
}

int String::lastIndexOf(const String& s, int from) const {
    // This is widened so that from plus the pattern length can't overflow. start is pulled back so
    // the pattern fits: "abcabc" searched for "bc" from 10 starts at 4 and matches there. A
    // pattern longer than the text makes start negative, which returns -1.
    long long start = from;
    if (start + s.m_size > m_size)
        start = m_size - s.m_size;
    const char* text = c_str();
    for (long long i = start; i >= 0; --i) {
        if (s.m_size == 0 || std::memcmp(text + i, s.c_str(), s.m_size) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void String::getChars(int begin, int end, char* dst) const {
    if (begin < end)
        std::memcpy(dst, c_str() + begin, end - begin);
}

void String::get(char* dst, int dstSize) const {
    if (dstSize < 1)
        return;
    // At most dstSize - 1 bytes are copied, so the terminator always fits. A 10-byte string copied
    // into dstSize 4 gives 3 bytes and a zero.
    int n = m_size < dstSize ? m_size : dstSize - 1;
    std::memcpy(dst, c_str(), n);
    dst[n] = 0;
}

String& String::assign(const String& s, int start, unsigned count) {
    // count is clamped to the bytes left after start. Because count is unsigned, ~0u means "up to
    // the end".
    unsigned avail = static_cast<unsigned>(s.m_size - start);
    if (count > avail)
        count = avail;
    int n = static_cast<int>(count);
    // Assigning a part of itself can only shrink the text. The bytes therefore move within the
    // current block with memmove, and no reserve takes place.
    if (&s == this) {
        char* d = data();
        std::memmove(d, d + start, n);
        m_size = n;
        d[n] = 0;
        return *this;
    }
    reserve(n);
    char* d = data();
    std::memcpy(d, s.c_str() + start, n);
    m_size = n;
    d[n] = 0;
    return *this;
}

String& String::assign(const char* text, unsigned count) {
    uintptr_t t = reinterpret_cast<uintptr_t>(text);
    uintptr_t own = reinterpret_cast<uintptr_t>(c_str());
    // A pointer into this string's own bytes goes through the self-assign path, because reserve
    // could free the block before it is copied.
    if (text && t >= own && t < own + m_size)
        return assign(*this, static_cast<int>(t - own), count);
    int n = static_cast<int>(count);
    reserve(n);
    char* d = data();
    // An empty text may come as a null pointer (an empty file or body).
    if (n > 0)
        std::memcpy(d, text, n);
    m_size = n;
    d[n] = 0;
    return *this;
}

String& String::append(const String& s, int start, unsigned count) {
    unsigned avail = static_cast<unsigned>(s.m_size - start);
    if (count > avail)
        count = avail;
    // Nothing to add leaves the string untouched, and no reserve is made.
    if (count == 0)
        return *this;
    int n = m_size + static_cast<int>(count);
    reserve(n);
    // When s is this string its bytes are read from the grown block.
    char* d = data();
    std::memcpy(d + m_size, s.c_str() + start, count);
    m_size = n;
    d[n] = 0;
    return *this;
}

String String::toUpperCase() const {
    String r;
    r.reserve(m_size);
    const char* s = c_str();
    char* d = r.data();
    for (int i = 0; i < m_size; ++i) {
        char c = s[i];
        // Only bytes from a to z change. Bytes of 128 and up fall outside that range whether char
        // is signed or not, so UTF-8 sequences pass through unchanged.
        d[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    r.m_size = m_size;
    d[m_size] = 0;
    return r;
}

// Skips leading white space, then copies one white-space-delimited word into dst, cut to dstSize -
// 1 bytes plus a terminator. *end points just past the whole word even when the copy was cut. The
// return value is the number of bytes copied.
int String::scanString(const char* src, char* dst, int dstSize, const char** end) {
    while (*src && isSpace(*src))
        ++src;
    const char* w = src;
    while (*w && !isSpace(*w))
        ++w;
    if (end)
        *end = w;
    int n = static_cast<int>(w - src);
    if (n >= dstSize)
        n = dstSize - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
    return n;
}

// Parses an optional sign, integer digits, an optional fraction and an optional exponent marked E,
// e, D or d. Example: "  -3.25e2" gives sign -1, value 3 + 0.2 + 0.05 and power 100, for a result
// of -325. Text that is empty, or that ends right after a sign or an exponent marker, returns 0. A
// '.' with digits on neither side, or an exponent with no digits, sets *err to a nonzero code.
// Overflow in the mantissa, the exponent or the product returns signed HUGE_VAL.
double String::scanDouble(const char* text, const char** end, int* err) {
    int errLocal;
    const char* endLocal;
    if (!err)
        err = &errLocal;
    if (!end)
        end = &endLocal;
    *err = 0;
    *end = text;

    const char* p = text;
    // Every character examined moves *end to it; the terminator never does.
    auto at = [&]() {
        if (*p)
            *end = p;
        return *p;
    };

    while (isSpace(at()))
        ++p;
    if (!at())
        return 0;

    double sign = 1;
    if (*p == '+' || *p == '-') {
        sign = *p == '-' ? -1 : 1;
        ++p;
        if (!at())
            return 0;
    }

    const double inf = HUGE_VAL;
    double value = 0;
    bool intDigits = false;
    // at() never moves *end onto the terminator, so "12" leaves *end on the '2', not past it.
    while (isDigitByte(at())) {
        // The check comes before the multiply, so a very long run of digits returns signed
        // infinity instead of growing further.
        if (value * 10 >= DBL_MAX)
            return sign * inf;
        value = value * 10 + (*p - '0');
        intDigits = true;
        ++p;
    }

    if (*p == '.') {
        ++p;
        // Text that ends at the point keeps the integer part, so "7." returns 7.
        if (!at())
            return sign * value;
        if (!intDigits && !isDigitByte(*p)) {
            *err = 623;
            return 0;
        }
        double power = 1;
        for (int k = 1; isDigitByte(at()); ++k) {
            // The k-th fraction digit is weighted by 10^-k. The weight comes from FRAC_TABLE for
            // the first 18 digits and from repeated tenths after that.
            power = k <= 18 ? FRAC_TABLE[k - 1] : power * 0.1;
            value += (*p - '0') * power;
            ++p;
        }
    }

    char c = at();
    if (c != 'E' && c != 'e' && c != 'D' && c != 'd')
        return sign * value;
    ++p;
    if (!at())
        return 0;
    double expSign = 1;
    if (*p == '+' || *p == '-') {
        expSign = *p == '-' ? -1 : 1;
        ++p;
        if (!at())
            return 0;
    }
    if (!isDigitByte(*p)) {
        *err = 648;
        return 0;
    }
    double exponent = 0;
    while (isDigitByte(at())) {
        if (exponent * 10 >= DBL_MAX)
            return sign * inf;
        exponent = exponent * 10 + (*p - '0');
        ++p;
    }
    // A negative exponent gives a power below one, so "5e-1" yields 0.5.
    double power = std::pow(10.0, expSign * exponent);
    if (power >= DBL_MAX)
        return sign * inf;
    double result = sign * power * value;
    if (std::fabs(result) >= DBL_MAX)
        return result < 0 ? -inf : inf;
    return result;
}

} // namespace lang
