#pragma once

#include <lang/Assert.h>

#include <cstring>

namespace lang {

class Converter;
template <class T>
class Array;

// UTF-8 text value: every copy owns its bytes. Up to 15 bytes live inline;
// longer texts take a heap block. Always NUL-terminated, but may hold NUL
// bytes: length() is authoritative. Bytes are never validated.
// Positions and counts are the caller's to keep in range; a count of ~0u
// means everything from the start position on, and every count is clipped to
// what the source has. Heap failures pass as std::bad_alloc.
class String {
public:
    String() : m_size(0), m_capacity(INLINE_CAPACITY) { m_data.m_buf[0] = 0; }

    // Both end as assign() into an empty string would leave them.
    String(const char* text) { init(text, static_cast<int>(std::strlen(text))); }
    String(const String& other) {
        if (other.isHeap()) {
            init(other.m_data.m_ptr, other.m_size);
        } else {
            m_data = other.m_data;
            m_size = other.m_size;
            m_capacity = INLINE_CAPACITY;
        }
    }

    ~String() {
        if (isHeap())
            delete[] m_data.m_ptr;
    }

    String& operator=(const String& other) { return assign(other, 0, ~0u); }
    String& operator=(const char* text) { return assign(text, static_cast<unsigned>(std::strlen(text))); }

    String& operator+=(const String& other) { return append(other, 0, ~0u); }
    String& operator+=(const char* text) { return append(String(text), 0, ~0u); }

    const char* c_str() const { return isHeap() ? m_data.m_ptr : m_data.m_buf; }
    int length() const { return m_size; }
    // Bytes of text the storage holds without growing; 15 while inline.
    int capacity() const { return m_capacity; }
    // Position length() reads the terminator.
    char operator[](int i) const {
        LANG_ASSERT(i >= 0 && i <= m_size);
        return c_str()[i];
    }

    // h = h * 31 + byte over the bytes taken as signed, wrapping at 32 bits.
    int hashCode() const {
        const signed char* s = reinterpret_cast<const signed char*>(c_str());
        unsigned h = 0;
        int i = 0;
        // Four bytes per step with the powers of 31 written out: the same sum
        // modulo 2^32, with a quarter of the multiply chain.
        for (; i + 4 <= m_size; i += 4) {
            h = h * 923521u + static_cast<unsigned>(s[i]) * 29791u + static_cast<unsigned>(s[i + 1]) * 961u +
                static_cast<unsigned>(s[i + 2]) * 31u + static_cast<unsigned>(s[i + 3]);
        }
        for (; i < m_size; ++i)
            h = h * 31u + static_cast<unsigned>(s[i]);
        return static_cast<int>(h);
    }

    // First position >= from where s occurs; -1 when absent or s is empty.
    int indexOf(const String& s, int from = 0) const;

    // Last position <= from (clipped) where s occurs; an empty s gives the clipped position.
    int lastIndexOf(const String& s, int from = 0x7fffffff) const;

    // Copies bytes [begin, end) without a terminator.
    void getChars(int begin, int end, char* dst) const;

    // Copies the text cut to dstSize - 1 bytes and a NUL; nothing when dstSize < 1.
    void get(char* dst, int dstSize) const;

    // This string becomes the substring of s; s may be this string.
    String& assign(const String& s, int start, unsigned count);

    // This string becomes count bytes of text; text may point into this
    // string, and may be null when count is 0.
    String& assign(const char* text, unsigned count);

    // Appends the substring of s; s may be this string.
    String& append(const String& s, int start, unsigned count);

    // ASCII letters upper-cased; bytes 128 to 255 pass untouched.
    String toUpperCase() const;

    // Skips white space and copies the next word, cut to dstSize - 1 bytes and
    // a NUL, into dst (dstSize >= 1). *end, when end is given, points just
    // after the word. Returns the number of bytes copied.
    static int scanString(const char* src, char* dst, int dstSize, const char** end);

    // Reads one decimal number at the start of text. Malformed numbers (a '.'
    // without integer digits before a non-digit: 623; an exponent marker before
    // a non-digit: 648) set *err and give 0; text without a number gives 0 with
    // no error. *end is the last character examined: the one that stopped the
    // number, or the number's last character when the text ends there.
    // Overflow gives infinity of the number's sign. err and end may be null.
    static double scanDouble(const char* text, const char** end, int* err);

    // Decodes len bytes with dec into UTF-8. Bytes that fail to decode are
    // skipped and code points that UTF-8 can't hold dropped; never throws.
    String(const void* bytes, int len, const Converter& dec);

    // The text in enc's encoding, stored up to dstSize bytes (the last code
    // point may be cut) without a terminator. Returns the full encoded length,
    // which exceeds dstSize when the room was too small.
    int getBytes(void* dst, int dstSize, const Converter& enc) const;

    // Little-endian UTF-16 units and a 16-bit 0 in room for dstChars units;
    // returns the units stored before the 0 (0 and nothing stored when
    // dstChars < 1).
    int getUTF16(short* dst, int dstChars) const;

    // From little-endian UTF-16 units up to the first 0 unit.
    static String fromUTF16(const short* text);

    // The pieces between non-overlapping occurrences of sep, empty pieces
    // included; an empty string or sep gives one piece, the whole string.
    // Needs <lang/Array.h>.
    Array<String> split(const String& sep) const;

    friend bool operator==(const String& a, const String& b) {
        return a.m_size == b.m_size && std::memcmp(a.c_str(), b.c_str(), a.m_size) == 0;
    }
    friend bool operator!=(const String& a, const String& b) { return !(a == b); }
    friend bool operator<(const String& a, const String& b) { return compare(a, b) < 0; }
    friend bool operator>(const String& a, const String& b) { return compare(a, b) > 0; }
    friend bool operator<=(const String& a, const String& b) { return compare(a, b) <= 0; }
    friend bool operator>=(const String& a, const String& b) { return compare(a, b) >= 0; }

    friend String operator+(const String& a, const String& b) {
        String s(a);
        s += b;
        return s;
    }

private:
    enum { INLINE_CAPACITY = 15 };

    union Data {
        char m_buf[INLINE_CAPACITY + 1];
        char* m_ptr;
    };

    Data m_data;
    int m_size;
    int m_capacity;

    bool isHeap() const { return m_capacity > INLINE_CAPACITY; }
    char* data() { return isHeap() ? m_data.m_ptr : m_data.m_buf; }

    // Makes room for n bytes of text (and the terminator).
    void reserve(int n) {
        if (n > m_capacity)
            grow(n);
    }
    void grow(int n);
    // Fills a string under construction with n bytes of text.
    void init(const char* text, int n) {
        m_size = n;
        m_capacity = INLINE_CAPACITY;
        char* d = n > INLINE_CAPACITY ? allocate(n) : m_data.m_buf;
        std::memcpy(d, text, n);
        d[n] = 0;
    }
    // Heap block for n bytes of a string under construction, sized as growth from inline would.
    char* allocate(int n);

    // Unsigned bytes over the common length, then the shorter first.
    static int compare(const String& a, const String& b) {
        int n = a.m_size < b.m_size ? a.m_size : b.m_size;
        int c = std::memcmp(a.c_str(), b.c_str(), n);
        if (c != 0)
            return c;
        return a.m_size < b.m_size ? -1 : (a.m_size > b.m_size ? 1 : 0);
    }
};

} // namespace lang
