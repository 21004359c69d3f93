/*
 * Decodes one code point from a byte range, or encodes one into it, for ASCII, UTF-8, and UTF-16
 * or UTF-32 in either byte order. decode and encode first measure the range, then dispatch on
 * m_encoding to byte-level helpers. The helpers report the bytes read through consumed, or return
 * the number of bytes written. A false or zero result means failure. A failed decode still sets
 * consumed to the bytes the failure covers, or to 0 when the range is empty.
 */
#include <lang/UTFConverter.h>

#include <cstdint>

namespace lang {

namespace {

bool decodeUTF8(const uint8_t* s, int n, int* consumed, int* codepoint) {
    if (n < 1) {
        *consumed = 0;
        return false;
    }
    const int b = s[0];
    if (b < 0x80) {
        *codepoint = b;
        *consumed = 1;
        return true;
    }
    int len = 0;
    // len counts the leading one bits of the lead byte, so 0xE2 gives 3. Its payload is then
    // masked with 0x7F >> 3, which keeps the low four bits.
    while (len < 8 && (b & (0x80 >> len)))
        ++len;
    // A continuation byte in lead position, a 5+ byte form, or a cut sequence.
    if (len < 2 || len > 4 || n < len) {
        *consumed = 1;
        return false;
    }
    int cp = b & (0x7F >> len);
    // Each following byte adds six bits: C3 A9 gives 3 * 64 + 0x29 = 0xE9.
    for (int i = 1; i < len; ++i)
        cp = cp * 64 + (s[i] & 0x3F);
    *codepoint = cp;
    *consumed = len;
    return true;
}

bool decodeUTF16(const uint8_t* s, int n, bool bigEndian, int* consumed, int* codepoint) {
    // Combines two bytes into one 16-bit unit in the chosen byte order.
    auto unit = [bigEndian](const uint8_t* p) { return bigEndian ? p[0] * 256 + p[1] : p[1] * 256 + p[0]; };
    if (n < 2) {
        *consumed = 0;
        return false;
    }
    const int u = unit(s);
    // Units from D800 to DBFF open a surrogate pair, so the next unit is needed too. D83D DE00
    // gives 0x10000 + 0x3D * 1024 + 0x200 = 0x1F600. With fewer than 4 bytes, the 2 bytes seen are
    // reported as consumed.
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (n < 4) {
            *consumed = 2;
            return false;
        }
        *codepoint = 0x10000 + (u - 0xD800) * 1024 + (unit(s + 2) - 0xDC00);
        *consumed = 4;
        return true;
    }
    *codepoint = u;
    *consumed = 2;
    return true;
}

bool decodeUTF32(const uint8_t* s, int n, bool bigEndian, int* consumed, int* codepoint) {
    if (n < 4) {
        *consumed = 0;
        return false;
    }
    // Any 32-bit value is passed on as a code point.
    uint32_t v = bigEndian ? uint32_t(s[0]) << 24 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | s[3]
                           : uint32_t(s[3]) << 24 | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
    *codepoint = static_cast<int>(v);
    *consumed = 4;
    return true;
}

int encodeUTF8(uint8_t* d, int n, int cp) {
    // Values the layout can't hold (negative ones included) and too small rooms fail.
    const uint32_t u = static_cast<uint32_t>(cp);
    int len;
    // The thresholds pick the byte count: 7 bits fit in one byte, 11 in two, 16 in three and 21 in
    // four.
    if (u < 0x80)
        len = 1;
    else if (u < 0x800)
        len = 2;
    else if (u < 0x10000)
        len = 3;
    else if (u < 0x200000)
        len = 4;
    else
        return 0;
    if (n < len)
        return 0;
    if (len == 1) {
        d[0] = static_cast<uint8_t>(u);
        return 1;
    }
    static const uint8_t lead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    // The lead byte gets the length marker plus the top bits, and each following byte carries six
    // bits under 0x80. Example: 0xE9 gives C3 A9.
    d[0] = static_cast<uint8_t>(lead[len] + (u >> (6 * (len - 1))));
    for (int i = 1; i < len; ++i)
        d[i] = static_cast<uint8_t>(0x80 + ((u >> (6 * (len - 1 - i))) & 0x3F));
    return len;
}

void putUnit16(uint8_t* d, uint32_t unit, bool bigEndian) {
    // For big-endian the high byte goes first.
    d[bigEndian ? 0 : 1] = static_cast<uint8_t>(unit >> 8);
    d[bigEndian ? 1 : 0] = static_cast<uint8_t>(unit);
}

int encodeUTF16(uint8_t* d, int n, int cp, bool bigEndian) {
    const uint32_t u = static_cast<uint32_t>(cp);
    // Values below 0x10000 take one unit, and larger ones are split into a surrogate pair.
    // Example: 0x1F600 gives D83D DE00.
    if (u < 0x10000) {
        if (n < 2)
            return 0;
        putUnit16(d, u, bigEndian);
        return 2;
    }
    if (n < 4)
        return 0;
    putUnit16(d, (0xD800 + ((u - 0x10000) >> 10)) & 0xFFFF, bigEndian);
    putUnit16(d + 2, (0xDC00 + (u & 0x3FF)) & 0xFFFF, bigEndian);
    return 4;
}

int encodeUTF32(uint8_t* d, int n, int cp, bool bigEndian) {
    if (n < 4)
        return 0;
    const uint32_t u = static_cast<uint32_t>(cp);
    // i walks from the high byte down. Each byte is stored at d[i] for big-endian and at d[3 - i]
    // otherwise.
    for (int i = 0; i < 4; ++i)
        d[bigEndian ? i : 3 - i] = static_cast<uint8_t>(u >> (24 - 8 * i));
    return 4;
}

} // namespace

// UTF16 and UTF32 without a stated byte order are stored as their little-endian forms, so the
// switches below need no cases for them.
UTFConverter::UTFConverter(EncodingType type)
    : m_encoding(type == UTF16   ? UTF16_LE
                 : type == UTF32 ? UTF32_LE
                                 : type) {}

bool UTFConverter::decode(const void* src, const void* srcEnd, int* consumed, int* codepoint) const {
    const auto* s = static_cast<const uint8_t*>(src);
    const int n = static_cast<int>(static_cast<const uint8_t*>(srcEnd) - s);
    switch (m_encoding) {
    case ASCII:
        // ASCII decoding passes any byte through, including bytes above 127. Encoding, in
        // contrast, refuses code points above 127.
        if (n < 1) {
            *consumed = 0;
            return false;
        }
        *codepoint = s[0];
        *consumed = 1;
        return true;
    case UTF8:
        return decodeUTF8(s, n, consumed, codepoint);
    case UTF16_BE:
    case UTF16_LE:
        return decodeUTF16(s, n, m_encoding == UTF16_BE, consumed, codepoint);
    case UTF32_BE:
    case UTF32_LE:
        return decodeUTF32(s, n, m_encoding == UTF32_BE, consumed, codepoint);
    default:
        return false;
    }
}

bool UTFConverter::encode(void* dst, void* dstEnd, int* written, int codepoint) const {
    auto* d = static_cast<uint8_t*>(dst);
    const int n = static_cast<int>(static_cast<uint8_t*>(dstEnd) - d);
    int len;
    switch (m_encoding) {
    case ASCII:
        len = (n >= 1 && codepoint <= 127) ? 1 : 0;
        if (len)
            d[0] = static_cast<uint8_t>(codepoint);
        break;
    case UTF8:
        len = encodeUTF8(d, n, codepoint);
        break;
    case UTF16_BE:
    case UTF16_LE:
        len = encodeUTF16(d, n, codepoint, m_encoding == UTF16_BE);
        break;
    case UTF32_BE:
    case UTF32_LE:
        len = encodeUTF32(d, n, codepoint, m_encoding == UTF32_BE);
        break;
    // An unknown encoding returns false without setting *written. Every other case sets it, to 0
    // on failure.
    default:
        return false;
    }
    *written = len;
    return len > 0;
}

} // namespace lang
