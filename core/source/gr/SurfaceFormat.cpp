/*
 * Describes each surface format by a table of bit depth and channel masks, derives sizes and
 * upload substitutes from it, and converts runs of pixels between formats. copyPixels takes one of
 * three routes. Matching formats are copied raw. Whole-byte integer pixels without palettes go
 * through convertPacked. Everything else goes through a per-pixel loop that works on 8-bit and
 * float channel values, reads source palette entries and picks the nearest destination palette
 * entry. Channels and Widening turn a format's masks into widths, shifts and scale steps once per
 * call, so the per-pixel work is masking, shifting and one multiply.
 */
#include <gr/SurfaceFormat.h>

#include "Half.h"

#include <cstdint>
#include <cstring>

namespace gr {

namespace {

// One row per format in enum order, since desc() indexes the table by the enum value. A zero mask
// marks an absent channel, and bits is 0 for UNKNOWN and the three DXT formats.
struct FormatDesc {
    uint32_t type;
    uint32_t bits;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t alpha;
};

// Masks apply to the pixel read as a little-endian integer of `bits` bits.
const FormatDesc FORMATDESC[SurfaceFormat::SURFACEFORMAT_COUNT] = {
    {SurfaceFormat::UNKNOWN, 0, 0, 0, 0, 0},
    {SurfaceFormat::R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {SurfaceFormat::B8G8R8, 24, 0xFF, 0xFF00, 0xFF0000, 0},
    {SurfaceFormat::A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {SurfaceFormat::X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {SurfaceFormat::X8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {SurfaceFormat::A8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {SurfaceFormat::R5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0},
    {SurfaceFormat::R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {SurfaceFormat::R6G6B6, 32, 0x3F000, 0xFC0, 0x3F, 0},
    {SurfaceFormat::P4, 4, 0, 0, 0, 0},
    {SurfaceFormat::P8, 8, 0, 0, 0, 0},
    {SurfaceFormat::L8, 8, 0xFF, 0xFF, 0xFF, 0},
    {SurfaceFormat::A8L8, 16, 0xFF, 0xFF, 0xFF, 0xFF00},
    {SurfaceFormat::A1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {SurfaceFormat::X4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0},
    {SurfaceFormat::A4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {SurfaceFormat::A4B4G4R4, 16, 0xF, 0xF0, 0xF00, 0xF000},
    {SurfaceFormat::R4G4B4A4, 16, 0xF000, 0xF00, 0xF0, 0xF},
    {SurfaceFormat::A1B5G5R5, 16, 0x1F, 0x3E0, 0x7C00, 0x8000},
    {SurfaceFormat::R5G5B5A1, 16, 0xF800, 0x7C0, 0x3E, 0x1},
    {SurfaceFormat::R3G3B2, 8, 0xE0, 0x1C, 0x3, 0},
    {SurfaceFormat::R3G2B3, 8, 0xE0, 0x18, 0x7, 0},
    {SurfaceFormat::A8, 8, 0, 0, 0, 0xFF},
    {SurfaceFormat::A8R3G3B2, 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {SurfaceFormat::A8R3G2B3, 16, 0xE0, 0x18, 0x7, 0xFF00},
    {SurfaceFormat::DXT1, 0, 0, 0, 0, 0},
    {SurfaceFormat::DXT3, 0, 0, 0, 0, 0},
    {SurfaceFormat::DXT5, 0, 0, 0, 0, 0},
    {SurfaceFormat::RGB_PVRTC_GL_2BPP, 2, 0, 0, 0, 0},
    {SurfaceFormat::RGBA_PVRTC_GL_2BPP, 2, 0, 0, 0, 0},
    {SurfaceFormat::RGB_PVRTC_GL_4BPP, 4, 0, 0, 0, 0},
    {SurfaceFormat::RGBA_PVRTC_GL_4BPP, 4, 0, 0, 0, 0},
    {SurfaceFormat::ETC1_RGB_4BPP, 4, 0, 0, 0, 0},
    {SurfaceFormat::R16F, 16, 0, 0, 0, 0},
    {SurfaceFormat::G16R16F, 32, 0, 0, 0, 0},
    {SurfaceFormat::A16B16G16R16F, 64, 0, 0, 0, 0},
    {SurfaceFormat::R32F, 32, 0, 0, 0, 0},
    {SurfaceFormat::G32R32F, 64, 0, 0, 0, 0},
    {SurfaceFormat::A32B32G32R32F, 128, 0, 0, 0, 0},
    {SurfaceFormat::D32, 32, 0, 0, 0, 0},
    {SurfaceFormat::D24, 24, 0, 0, 0, 0},
    {SurfaceFormat::D16, 16, 0, 0, 0, 0},
    {SurfaceFormat::D24S8, 32, 0, 0, 0, 0},
};

// Indexed by the enum value like FORMATDESC, so both tables must keep the enum's order.
const char* const FORMAT_NAMES[SurfaceFormat::SURFACEFORMAT_COUNT] = {
    "UNKNOWN",
    "R8G8B8",
    "B8G8R8",
    "A8R8G8B8",
    "X8R8G8B8",
    "X8B8G8R8",
    "A8B8G8R8",
    "R5G6B5",
    "R5G5B5",
    "R6G6B6",
    "P4",
    "P8",
    "L8",
    "A8L8",
    "A1R5G5B5",
    "X4R4G4B4",
    "A4R4G4B4",
    "A4B4G4R4",
    "R4G4B4A4",
    "A1B5G5R5",
    "R5G5B5A1",
    "R3G3B2",
    "R3G2B3",
    "A8",
    "A8R3G3B2",
    "A8R3G2B3",
    "DXT1",
    "DXT3",
    "DXT5",
    "RGB_PVRTC_GL_2BPP",
    "RGBA_PVRTC_GL_2BPP",
    "RGB_PVRTC_GL_4BPP",
    "RGBA_PVRTC_GL_4BPP",
    "ETC1_RGB_4BPP",
    "R16F",
    "G16R16F",
    "A16B16G16R16F",
    "R32F",
    "G32R32F",
    "A32B32G32R32F",
    "D32",
    "D24",
    "D16",
    "D24S8",
};

// Float formats: bits per channel and the element index of red, green, blue
// and alpha inside the pixel (-1 = absent).
struct HdrInfo {
    int bitsPerChannel;
    int index[4];
};

// Indexed by type minus R16F, which relies on the six float formats following R16F in this order
// in the enum, as isFloat also does.
const HdrInfo HDR_INFO[6] = {
    {16, {0, -1, -1, -1}}, // R16F
    {16, {0, 1, -1, -1}},  // G16R16F
    {16, {0, 1, 2, 3}},    // A16B16G16R16F
    {32, {0, -1, -1, -1}}, // R32F
    {32, {0, 1, -1, -1}},  // G32R32F
    {32, {0, 1, 2, 3}},    // A32B32G32R32F
};

// Out-of-range values fall back to the UNKNOWN row, whose bits and masks are all zero.
const FormatDesc& desc(SurfaceFormat::SurfaceFormatType type) {
    unsigned t = unsigned(type);
    return FORMATDESC[t < SurfaceFormat::SURFACEFORMAT_COUNT ? t : 0];
}

bool isFloat(SurfaceFormat::SurfaceFormatType t) {
    return t >= SurfaceFormat::R16F && t <= SurfaceFormat::A32B32G32R32F;
}

bool isPaletted(SurfaceFormat::SurfaceFormatType t) { return t == SurfaceFormat::P4 || t == SurfaceFormat::P8; }

// A channel value of one width as another: narrowing drops the low bits,
// widening repeats the value's bits downwards, so that full stays full (5-bit
// 31 is 8-bit 255, not 248). Both are (value * repeat) >> drop: the copies of
// a value never overlap, so the product lays them side by side.
struct Widening {
    uint32_t repeat = 1;
    int drop = 0;

    Widening() = default;
    // An absent channel (from 0) gives 0.
    Widening(int from, int to) : repeat(from > 0), drop(from > to ? from - to : 0) {
        // Absent, narrowing and equal widths need no copies; the initialiser has already set
        // repeat and drop for them.
        if (from <= 0 || from >= to)
            return;
        // Example 5 to 8 bits: repeat goes from 1 to 33 while bits reaches 10, so drop is 2 and 31
        // * 33 >> 2 = 255. For 6 to 8, repeat is 65 and drop is 4, giving 63 * 65 >> 4 = 255.
        // Narrowing 8 to 5 keeps repeat 1 and drop 3, so 255 becomes 31.
        int bits = from;
        for (; bits < to; bits += from)
            repeat = repeat << from | 1;
        drop = bits - to;
    }

    uint32_t operator()(uint32_t value) const { return value * repeat >> drop; }
};

// Width (set bits) and shift (lowest set bit) of each of red, green, blue, alpha.
struct Channels {
    int width[4];
    int shift[4];
    uint32_t mask[4];
    Widening to8[4];

    // Counts set bits for the width and keeps the last, lowest one as the shift. Masks are taken
    // as contiguous: 0x7E0 gives width 6 and shift 5. A channel without a mask keeps width 0 and
    // shift 32.
    explicit Channels(const FormatDesc& d) {
        const uint32_t masks[4] = {d.red, d.green, d.blue, d.alpha};
        for (int c = 0; c < 4; ++c) {
            mask[c] = masks[c];
            width[c] = 0;
            shift[c] = 32;
            for (int b = 31; b >= 0; --b) {
                if (masks[c] & (1u << b)) {
                    ++width[c];
                    shift[c] = b;
                }
            }
            to8[c] = Widening(width[c], 8);
        }
    }

    // Channel c of an integer colour as 8 bits.
    uint32_t expand(uint32_t colour, int c) const {
        // Avoids the shift by 32 that an absent channel would otherwise use, which is undefined
        // for 32-bit values.
        if (width[c] == 0)
            return 0;
        return to8[c]((colour & mask[c]) >> shift[c]);
    }
};

// Little-endian read of a 32-, 24- or 16-bit pixel; any other size reads one byte.
uint32_t readColour(const uint8_t* p, uint32_t bits) {
    switch (bits) {
    case 32:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    case 24:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    case 16:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    default:
        return p[0];
    }
}

// Halves are assembled little-endian, while 32-bit floats are copied in memory order; index counts
// elements, not bytes.
float readElement(const uint8_t* p, int bitsPerChannel, int index) {
    if (bitsPerChannel == 16) {
        const uint8_t* e = p + 2 * index;
        return halfToFloat(uint16_t(e[0] | e[1] << 8));
    }
    float f;
    std::memcpy(&f, p + 4 * index, 4);
    return f;
}

void writeElement(uint8_t* p, int bitsPerChannel, int index, float value) {
    if (bitsPerChannel == 16) {
        uint16_t h = floatToHalf(value);
        p[2 * index] = uint8_t(h);
        p[2 * index + 1] = uint8_t(h >> 8);
    } else {
        std::memcpy(p + 4 * index, &value, 4);
    }
}

// P4 has 16 entries and every other format 256; the count is only used when that side is actually
// paletted.
int paletteEntries(SurfaceFormat::SurfaceFormatType t) { return t == SurfaceFormat::P4 ? 16 : 256; }

// Writes the low bits/8 bytes little-endian through the fallthrough. Other sizes write nothing,
// which is why the general loop stores 4-bit destinations itself.
void writeColour(uint8_t* d, uint32_t value, int bits) {
    switch (bits) {
    case 32:
        d[3] = uint8_t(value >> 24);
        [[fallthrough]];
    case 24:
        d[2] = uint8_t(value >> 16);
        [[fallthrough]];
    case 16:
        d[1] = uint8_t(value >> 8);
        [[fallthrough]];
    case 8:
        d[0] = uint8_t(value);
        break;
    default:
        break;
    }
}

// Integer pixels of whole bytes on both sides without palettes, the common case
// of the readers and texture uploads: the channel rules of the general loop
// folded into one mask-shift-shift step per channel, worked out once per call.
void convertPacked(uint8_t* d, int dstBits, const Channels& dstCh, const uint8_t* s, int srcBits, const Channels& srcCh,
                   int count) {
    // One source channel's route: mask it and shift it down, rescale its width, shift it into the
    // destination position, then clear the bits a later channel owns.
    struct Move {
        uint32_t mask;
        int right;
        Widening widening;
        int left;
        uint32_t keep;
    };
    Move moves[4];
    int n = 0;
    // Starts all ones, so destination bits that no source channel fills end up set. This covers an
    // X8 padding byte and alpha missing from the source, so R5G6B5 to A8R8G8B8 gives alpha 255.
    uint32_t base = 0xFFFFFFFF;
    for (int c = 0; c < 4; ++c) {
        const uint32_t m = dstCh.mask[c];
        if (m == 0)
            continue;
        if (srcCh.width[c] == 0) {
            base |= m;
            continue;
        }
        // A later channel on the same bits overwrites an earlier one (L8 keeps blue).
        for (int k = 0; k < n; ++k)
            moves[k].keep &= ~m;
        base &= ~m;
        // Example R5G6B5 to A8R8G8B8, red: mask 0xF800, right 11, Widening(5, 8), left 16, so red
        // 31 becomes 0xFF0000.
        moves[n++] = {srcCh.mask[c], srcCh.shift[c], Widening(srcCh.width[c], dstCh.width[c]), dstCh.shift[c], m};
    }
    const int srcBytes = srcBits / 8, dstBytes = dstBits / 8;
    // The caller guarantees whole-byte pixels of 8 to 32 bits, so both pointers step by whole
    // bytes.
    for (int i = 0; i < count; ++i, s += srcBytes, d += dstBytes) {
        const uint32_t colour = readColour(s, uint32_t(srcBits));
        uint32_t value = base;
        for (int k = 0; k < n; ++k)
            value |= (moves[k].widening((colour & moves[k].mask) >> moves[k].right) << moves[k].left) & moves[k].keep;
        writeColour(d, value, dstBits);
    }
}

} // namespace

// Gives 0 for UNKNOWN and DXT, whose storage comes from getMemoryUsage instead.
int SurfaceFormat::bitsPerPixel() const { return int(desc(m_type).bits); }

// Compressed formats with alpha have no masks in the table, so they are listed by name.
bool SurfaceFormat::hasAlpha() const {
    return desc(m_type).alpha != 0 || m_type == DXT1 || m_type == DXT3 || m_type == DXT5 ||
           m_type == RGBA_PVRTC_GL_2BPP || m_type == RGBA_PVRTC_GL_4BPP;
}

// Relies on DXT1 through ETC1_RGB_4BPP being consecutive in the enum: the three DXT formats, the
// four PVRTC formats and ETC1.
bool SurfaceFormat::compressed() const { return m_type >= DXT1 && m_type <= ETC1_RGB_4BPP; }

const char* SurfaceFormat::toString() const {
    unsigned t = unsigned(m_type);
    return FORMAT_NAMES[t < SURFACEFORMAT_COUNT ? t : 0];
}

int64_t SurfaceFormat::getMemoryUsage(int width, int height) const {
    // Negative sides count as 0, so every case then returns 0 or a block-format minimum.
    const int64_t w = width > 0 ? width : 0;
    const int64_t h = height > 0 ? height : 0;
    auto atLeast = [](int64_t v, int64_t min) { return v > min ? v : min; };
    // Each product below stays under 2^63 for sides up to INT_MAX except the
    // last, which saturates.
    switch (m_type) {
    // DXT rounds each side up to 4-pixel blocks: 5 x 5 gives 2 * 2 * 8 = 32 bytes.
    case DXT1:
        return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case DXT3:
    case DXT5:
        return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    case RGB_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_2BPP:
        // 2bpp is w * h / 4 bytes with a 16 x 8 minimum, so an 8 x 8 surface still takes 16 * 8 /
        // 4 = 32 bytes. 4bpp has an 8 x 8 minimum, so 4 x 4 also takes 32 bytes.
        return atLeast(w, 16) * atLeast(h, 8) / 4;
    case RGB_PVRTC_GL_4BPP:
    case RGBA_PVRTC_GL_4BPP:
        return atLeast(w, 8) * atLeast(h, 8) / 2;
    case ETC1_RGB_4BPP:
        // Whole 4 x 4 blocks, also for sizes that are no multiple of 4.
        return ((atLeast(w, 4) + 3) / 4) * ((atLeast(h, 4) + 3) / 4) * 8;
    // A 5-pixel P4 row takes (20 + 7) / 8 = 3 bytes.
    case P4:
        // Rows start on whole bytes.
        return (w * 4 + 7) / 8 * h;
    default: {
        // Every other format has whole bytes per pixel.
        const int64_t pixels = w * h;
        const int64_t bytesPerPixel = bitsPerPixel() / 8;
        // UNKNOWN has 0 bytes per pixel, so the division is skipped and the result is 0.
        return bytesPerPixel != 0 && pixels > INT64_MAX / bytesPerPixel ? INT64_MAX : pixels * bytesPerPixel;
    }
    }
}

// Compressed formats are kept only when the matching flag is set. Otherwise PVRTC maps to A8B8G8R8
// and ETC1 to R5G6B5, and formats not listed map to themselves.
SurfaceFormat SurfaceFormat::uploadFormat(bool etc1Supported, bool pvrtcSupported) const {
    switch (m_type) {
    case R8G8B8:
    case X8R8G8B8:
    case R6G6B6:
    case R16F:
    case G16R16F:
    case R32F:
    case G32R32F:
        return B8G8R8;
    case A8R8G8B8:
    // Opaque all the same (the conversion fills alpha): rows already in this
    // order go to GL as they are, where GL would convert three-byte ones.
    case X8B8G8R8:
    case P4:
    case P8:
    case A8R3G3B2:
    case A8R3G2B3:
    case DXT1:
    case DXT3:
    case DXT5:
    case A16B16G16R16F:
    case A32B32G32R32F:
        return A8B8G8R8;
    case R5G5B5:
    case X4R4G4B4:
    case R3G3B2:
    case R3G2B3:
        return R5G6B5;
    case A1R5G5B5:
    case A1B5G5R5:
        return R5G5B5A1;
    case A4R4G4B4:
    case A4B4G4R4:
        return R4G4B4A4;
    case A8:
        return A8L8;
    case RGB_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_2BPP:
    case RGB_PVRTC_GL_4BPP:
    case RGBA_PVRTC_GL_4BPP:
        return pvrtcSupported ? *this : SurfaceFormat(A8B8G8R8);
    case ETC1_RGB_4BPP:
        return etc1Supported ? *this : SurfaceFormat(R5G6B5);
    default:
        return *this;
    }
}

// Converts count pixels from src in srcFormat to dst in this format. A palette is used only when
// its side is P4 or P8 and the pointer is non-null; its format then supplies the colour layout.
void SurfaceFormat::copyPixels(void* dst, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
                               const SurfaceFormat& srcFormat, const void* src, const SurfaceFormat& srcPaletteFormat,
                               const void* srcPalette, int count) const {
    if (count <= 0)
        return;
    // Three P4 pixels copy (12 + 7) / 8 = 2 bytes. Indices are copied unchanged, whatever the two
    // palettes hold.
    if (m_type == srcFormat.m_type) {
        // Rounded up so that an odd last P4 pixel comes along.
        std::memcpy(dst, src, (size_t(count) * size_t(bitsPerPixel()) + 7) / 8);
        return;
    }
    // Compressed data is decoded by the row overload; this overload writes nothing for it.
    if (compressed() || srcFormat.compressed())
        return;

    const bool srcPaletted = isPaletted(srcFormat.m_type) && srcPalette;
    const bool dstPaletted = isPaletted(m_type) && dstPalette;
    const FormatDesc& srcColour = desc(srcPaletted ? srcPaletteFormat.m_type : srcFormat.m_type);
    const FormatDesc& dstColour = desc(dstPaletted ? dstPaletteFormat.m_type : m_type);
    const Channels srcCh(srcColour);
    const Channels dstCh(dstColour);
    const bool srcFloat = isFloat(SurfaceFormatType(srcColour.type));
    // Palette entries are matched through the integer rule, whatever their format.
    const bool dstFloat = !dstPaletted && isFloat(m_type);
    // Only valid for R16F to A32B32G32R32F, which isFloat has just checked.
    const HdrInfo* srcHdr = srcFloat ? &HDR_INFO[srcColour.type - R16F] : nullptr;
    const HdrInfo* dstHdr = dstFloat ? &HDR_INFO[dstColour.type - R16F] : nullptr;

    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    const int srcBits = srcFormat.bitsPerPixel();
    const int dstBits = bitsPerPixel();
    // The fast path needs whole-byte integer pixels of at most 32 bits on both sides and no
    // palette.
    if (!srcPaletted && !dstPaletted && !srcFloat && !dstFloat && srcBits >= 8 && srcBits <= 32 && srcBits % 8 == 0 &&
        dstBits >= 8 && dstBits <= 32 && dstBits % 8 == 0) {
        convertPacked(d, dstBits, dstCh, s, srcBits, srcCh, count);
        return;
    }
    const uint8_t* srcPal = static_cast<const uint8_t*>(srcPalette);
    const uint8_t* dstPal = static_cast<const uint8_t*>(dstPalette);
    const int srcEntries = paletteEntries(srcFormat.m_type);
    const int dstEntries = paletteEntries(m_type);
    int srcBit = 0;
    int dstBit = 0;

    for (int i = 0; i < count; ++i) {
        const uint8_t* colourPtr = s;
        if (srcPaletted) {
            // P8 takes the whole byte. P4 takes the high nibble while srcBit is 0 and the low
            // nibble after it.
            int index = srcFormat.m_type == P8 ? s[0] : (srcBit == 0 ? s[0] >> 4 : s[0] & 0xF);
            // Masking keeps the index inside the palette's 16 or 256 entries.
            index &= srcEntries - 1;
            colourPtr = srcPal + index * int(srcColour.bits / 8);
        }

        uint32_t ch8[4] = {0, 0, 0, 0};
        // The defaults give float channels the layout lacks 0, and alpha 1.
        float chf[4] = {0, 0, 0, 1};
        bool present[4];
        if (srcFloat) {
            for (int c = 0; c < 4; ++c) {
                if (srcHdr->index[c] >= 0)
                    chf[c] = readElement(colourPtr, srcHdr->bitsPerChannel, srcHdr->index[c]);
                // Every float channel counts as present, with missing ones taking the defaults.
                // The 8-bit value truncates: 0.5 gives 127, 1.5 gives 255 and -0.2 gives 0.
                present[c] = true;
                // NaN fails both comparisons and ends up 0.
                ch8[c] = chf[c] > 1.0f ? 255 : chf[c] >= 0.0f ? uint32_t(chf[c] * 255.0f) : 0;
            }
        } else {
            uint32_t colour = readColour(colourPtr, srcColour.bits);
            for (int c = 0; c < 4; ++c) {
                ch8[c] = srcCh.expand(colour, c);
                present[c] = srcCh.width[c] != 0;
                // 0.003921569 is 1/255, so 255 maps to 1.0.
                chf[c] = float(ch8[c]) * 0.003921569f;
            }
        }

        // Float destinations write only the elements their layout has; R16F keeps red alone.
        if (dstFloat) {
            for (int c = 0; c < 4; ++c) {
                if (dstHdr->index[c] >= 0)
                    writeElement(d, dstHdr->bitsPerChannel, dstHdr->index[c], chf[c]);
            }
        } else {
            uint32_t value;
            // Picks the entry with the smallest summed squared 8-bit difference over all four
            // channels. best starts above the largest sum, 4 * 255^2 = 260100, so the first entry
            // is always taken. Ties keep the lower index, and an exact match ends the search.
            if (dstPaletted) {
                value = 0;
                uint32_t best = 1u << 30;
                const int entryBytes = int(dstColour.bits / 8);
                for (int e = 0; e < dstEntries && best != 0; ++e) {
                    uint32_t entry = readColour(dstPal + e * entryBytes, dstColour.bits);
                    uint32_t dist = 0;
                    for (int c = 0; c < 4; ++c) {
                        int diff = int(dstCh.expand(entry, c)) - int(ch8[c]);
                        dist += uint32_t(diff * diff);
                    }
                    if (dist < best) {
                        best = dist;
                        value = uint32_t(e);
                    }
                }
            } else {
                // A channel present in the source replaces its bits with the top bits of its 8-bit
                // value, truncating: 8-bit 255 becomes 5-bit 31 and 7 becomes 0. Channels the
                // source lacks, and bits outside every mask, stay all ones.
                value = 0xFFFFFFFF;
                for (int c = 0; c < 4; ++c) {
                    if (dstCh.width[c] == 0)
                        continue;
                    if (present[c]) {
                        value &= ~dstCh.mask[c];
                        value |= (ch8[c] >> (8 - dstCh.width[c])) << dstCh.shift[c];
                    } else {
                        value |= dstCh.mask[c];
                    }
                }
            }
            // A 4-bit destination writes one nibble and keeps the other half of the byte.
            if (dstBits == 4)
                d[0] = dstBit == 0 ? uint8_t((d[0] & 0xF0) | (value & 0xF))
                                   : uint8_t((d[0] & 0x0F) | ((value & 0xF) << 4));
            else
                writeColour(d, value, dstBits);
        }

        // Bit counters let 4-bit formats step one byte every second pixel: P4 goes to 4, then to
        // 8, which moves the pointer and wraps to 0. Whole-byte formats move every pixel.
        srcBit += srcBits;
        s += srcBit / 8;
        srcBit %= 8;
        dstBit += dstBits;
        d += dstBit / 8;
        dstBit %= 8;
    }
}

} // namespace gr
