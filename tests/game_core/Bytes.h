#pragma once

#include <lang/Array.h>

#include <string>

// Byte strings for the cipher's tests.
inline lang::Array<unsigned char> bytes(const std::string& s) {
    lang::Array<unsigned char> a;
    a.resize(static_cast<int>(s.size()));
    for (size_t i = 0; i < s.size(); ++i)
        a[static_cast<int>(i)] = static_cast<unsigned char>(s[i]);
    return a;
}

inline std::string text(const lang::Array<unsigned char>& a) {
    return std::string(reinterpret_cast<const char*>(a.begin()), static_cast<size_t>(a.size()));
}

inline std::string hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

// n bytes that differ from one another and from those of another step.
inline std::string pattern(int n, int step) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('a' + (i * step) % 26);
    return s;
}
