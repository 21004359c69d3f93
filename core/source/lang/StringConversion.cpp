/*
 * Converts between the string's internal UTF-8 bytes and other encodings through Converter
 * objects, and splits strings on a separator. Each conversion walks the input with decodeAll,
 * which skips a single byte wherever decoding fails, and then re-encodes each code point. Input
 * that can't be decoded is dropped rather than reported.
 */
#include <lang/String.h>

#include <lang/Array.h>
#include <lang/UTFConverter.h>

namespace lang {

namespace {

// Calls sink(codepoint) for each code point that dec reads from [p, end),
// skipping one byte wherever decoding fails.
template <class Sink>
void decodeAll(const char* p, const char* end, const Converter& dec, Sink sink) {
    while (p < end) {
        int consumed = 0;
        int cp = 0;
        if (dec.decode(p, end, &consumed, &cp) && consumed > 0) {
            p += consumed;
            sink(cp);
        } else {
            ++p;
        }
    }
}

} // namespace

String::String(const void* bytes, int len, const Converter& dec) : String() {
    if (len <= 0)
        return;
    const UTFConverter utf8(UTFConverter::UTF8);
    const char* begin = static_cast<const char*>(bytes);
    const char* end = begin + len;
    // Two passes over the same decoding steps, so the text is allocated once.
    int total = 0;
    decodeAll(begin, end, dec, [&](int cp) {
        char scratch[32];
        int written = 0;
        if (utf8.encode(scratch, scratch + sizeof scratch, &written, cp))
            total += written;
    });
    // Input with no decodable code point leaves the string empty.
    if (total <= 0)
        return;
    reserve(total);
    char* out = data();
    decodeAll(begin, end, dec, [&](int cp) {
        int written = 0;
        // The output is bounded by the size measured in the first pass.
        if (utf8.encode(out, data() + total, &written, cp))
            out += written;
    });
    m_size = total;
    data()[m_size] = 0;
}

int String::getBytes(void* dst, int dstSize, const Converter& enc) const {
    const UTFConverter utf8(UTFConverter::UTF8);
    char* out = static_cast<char*>(dst);
    int pos = 0;
    // Every encoded byte is counted, but only bytes below dstSize are stored. The return value can
    // therefore exceed dstSize, and it tells the size a full copy needs.
    decodeAll(c_str(), c_str() + m_size, utf8, [&](int cp) {
        char scratch[8];
        int written = 0;
        if (!enc.encode(scratch, scratch + sizeof scratch, &written, cp))
            return;
        for (int i = 0; i < written; ++i, ++pos) {
            if (pos < dstSize)
                out[pos] = scratch[i];
        }
    });
    return pos;
}

int String::getUTF16(short* dst, int dstChars) const {
    if (dstChars < 1)
        return 0;
    // Example: "hello" into 4 units makes getBytes return 10, so n is 5. n is then clamped to 3,
    // and dst[3] gets the terminator.
    int n = getBytes(dst, 2 * dstChars, UTFConverter(UTFConverter::UTF16)) / 2;
    if (n >= dstChars)
        n = dstChars - 1;
    dst[n] = 0;
    return n;
}

String String::fromUTF16(const short* text) {
    int units = 0;
    while (text[units] != 0)
        ++units;
    // UTFConverter reads UTF16 without a stated byte order as little-endian.
    return String(text, 2 * units, UTFConverter(UTFConverter::UTF16));
}

Array<String> String::split(const String& sep) const {
    Array<String> pieces;
    // An empty text or an empty separator gives a single piece, the whole string. Otherwise
    // adjacent separators yield empty pieces: "a,,b" split on "," gives "a", "" and "b".
    if (m_size == 0 || sep.m_size == 0) {
        pieces.add(*this);
        return pieces;
    }
    int start = 0;
    for (int at = indexOf(sep, start); at >= 0; at = indexOf(sep, start)) {
        pieces.add(String().assign(*this, start, static_cast<unsigned>(at - start)));
        start = at + sep.m_size;
    }
    // This is the remainder after the last separator, which is empty when the text ends with one.
    pieces.add(String().assign(*this, start, ~0u));
    return pieces;
}

} // namespace lang
