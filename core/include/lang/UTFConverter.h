#pragma once

#include <lang/Converter.h>

namespace lang {

// ASCII, UTF-8, UTF-16 and UTF-32 in either byte order. Holds nothing but its
// encoding, so it may live on the stack and be used from any thread.
class UTFConverter : public Converter {
public:
    enum EncodingType {
        ASCII = 1,
        UTF8 = 2,
        UTF16 = 3, // machine order; stored as UTF16_LE
        UTF16_BE = 4,
        UTF16_LE = 5,
        UTF32 = 6, // machine order; stored as UTF32_LE
        UTF32_BE = 7,
        UTF32_LE = 8,
    };

    explicit UTFConverter(EncodingType type);

    bool decode(const void* src, const void* srcEnd, int* consumed, int* codepoint) const override;
    bool encode(void* dst, void* dstEnd, int* written, int codepoint) const override;

    EncodingType encoding() const { return m_encoding; }

private:
    EncodingType m_encoding;
};

} // namespace lang
