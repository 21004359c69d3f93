/*
 * Packs a vertex layout into six bytes holding one 4-bit DataFormat code per DataType. Vertex
 * sizes come from per-format sizes and two alignments. Single elements convert between storage
 * kinds through a float4. copyData copies raw bytes when formats match; otherwise it decodes each
 * element with getData and re-encodes it with setData.
 */
#include <gr/VertexFormat.h>

#include "Half.h"

#include <cstdint>
#include <cstring>

namespace gr {

namespace {

enum Storage { STORAGE_NONE, STORAGE_FLOAT, STORAGE_SHORT, STORAGE_BYTE, STORAGE_5551, STORAGE_HALF };

struct FormatInfo {
    Storage storage;
    int dim;
    int size;
};

// Indexed by DataFormat value: storage kind, component count and byte size.
const FormatInfo FORMAT_INFO[] = {
    {STORAGE_NONE, 0, 0},   {STORAGE_FLOAT, 1, 4}, {STORAGE_SHORT, 1, 2},  {STORAGE_BYTE, 1, 1},  {STORAGE_FLOAT, 2, 8},
    {STORAGE_SHORT, 2, 4},  {STORAGE_BYTE, 2, 2},  {STORAGE_FLOAT, 3, 12}, {STORAGE_SHORT, 3, 6}, {STORAGE_BYTE, 3, 3},
    {STORAGE_FLOAT, 4, 16}, {STORAGE_SHORT, 4, 8}, {STORAGE_BYTE, 4, 4},   {STORAGE_5551, 4, 2},  {STORAGE_HALF, 2, 4},
    {STORAGE_HALF, 3, 6},   {STORAGE_HALF, 4, 8},
};

// Out-of-range values fall back to entry 0, no storage and size 0.
const FormatInfo& info(VertexFormat::DataFormat format) {
    unsigned f = unsigned(format);
    return FORMAT_INFO[f < sizeof(FORMAT_INFO) / sizeof(FORMAT_INFO[0]) ? f : 0];
}

float component(const math::float4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

// Truncates toward zero into 0 .. 2^32-1; NaN gives 0.
uint32_t toUnsigned(float f) {
    if (!(f > 0.0f))
        return 0;
    if (f >= 4294967296.0f)
        return 0xFFFFFFFF;
    return uint32_t(f);
}

// Truncates toward zero into the int range; NaN gives 0.
int32_t toSigned(float f) {
    if (!(f == f))
        return 0;
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}

} // namespace

// Alignments of 1 add no padding.
VertexFormat::VertexFormat() : m_formats{0, 0, 0, 0, 0, 0}, m_align(1), m_alignEach(1) {}

void VertexFormat::setDataFormat(DataType type, DataFormat format) {
    // Even types use the low nibble of byte type / 2 and odd types the high nibble. Only a
    // format's low 4 bits are stored.
    unsigned char& b = m_formats[type / 2];
    if (type % 2 == 0)
        b = static_cast<unsigned char>((b & 0xF0) | (format & 0x0F));
    else
        b = static_cast<unsigned char>((b & 0x0F) | ((format & 0x0F) << 4));
}

VertexFormat::DataFormat VertexFormat::getDataFormat(DataType type) const {
    unsigned char b = m_formats[type / 2];
    return DataFormat(type % 2 == 0 ? b & 0x0F : b >> 4);
}

void VertexFormat::addPosition(DataFormat format) { setDataFormat(POSITION, format); }

void VertexFormat::addTransformedPosition(DataFormat format) { setDataFormat(TRANSFORMED_POSITION, format); }

void VertexFormat::addDiffuse(DataFormat format) { setDataFormat(DIFFUSE, format); }

// Fills the first TEXCOORD slot still NONE; when all four are taken, the call does nothing.
void VertexFormat::addTextureCoordinate(DataFormat format) {
    for (int t = TEXCOORD0; t <= TEXCOORD3; ++t) {
        if (getDataFormat(DataType(t)) == NONE) {
            setDataFormat(DataType(t), format);
            return;
        }
    }
}

void VertexFormat::setAlignEach(int align) { m_alignEach = static_cast<unsigned char>(align); }

// Compares only the packed formats, not m_align or m_alignEach.
bool VertexFormat::operator==(const VertexFormat& other) const {
    return std::memcmp(m_formats, other.m_formats, sizeof(m_formats)) == 0;
}

// Pads each present element to m_alignEach, then the total to m_align. Both roundings mask bits,
// so alignments must be powers of two. Sizes 12 and 3 with alignEach 4 and align 8 give 12 + 4 =
// 16.
int VertexFormat::vertexSize() const {
    int size = 0;
    for (int t = 0; t < DATATYPE_COUNT; ++t) {
        DataFormat f = getDataFormat(DataType(t));
        if (f != NONE)
            size += getDataSizeAligned(f, m_alignEach);
    }
    return (size + m_align - 1) & ~(m_align - 1);
}

int VertexFormat::getDataSize(DataFormat format) { return info(format).size; }

int VertexFormat::getDataSizeAligned(DataFormat format, int align) {
    return (getDataSize(format) + align - 1) & ~(align - 1);
}

int VertexFormat::getDataDim(DataFormat format) { return info(format).dim; }

// NONE and unknown formats return without touching *out. Shorts and bytes are read as signed
// integers without normalising. Missing components are 0, so a 2D element gives w = 0.
void VertexFormat::getData(DataFormat format, const void* data, math::float4* out) {
    const FormatInfo& fi = info(format);
    if (fi.storage == STORAGE_NONE)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    float v[4] = {0, 0, 0, 0};
    switch (fi.storage) {
    case STORAGE_FLOAT:
        std::memcpy(v, p, size_t(fi.dim) * 4);
        break;
    case STORAGE_SHORT:
        for (int i = 0; i < fi.dim; ++i)
            v[i] = float(int16_t(uint16_t(p[2 * i] | p[2 * i + 1] << 8)));
        break;
    case STORAGE_BYTE:
        for (int i = 0; i < fi.dim; ++i)
            v[i] = float(int8_t(p[i]));
        break;
    // x is bits 0-4, y bits 5-9, z bits 10-14, and w the top bit as 0 or 1.
    case STORAGE_5551: {
        uint32_t w = uint32_t(p[0] | p[1] << 8);
        v[0] = float(w & 31);
        v[1] = float(w >> 5 & 31);
        v[2] = float(w >> 10 & 31);
        v[3] = float(w >> 15);
        break;
    }
    case STORAGE_HALF:
        for (int i = 0; i < fi.dim; ++i)
            v[i] = halfToFloat(uint16_t(p[2 * i] | p[2 * i + 1] << 8));
        break;
    default:
        break;
    }
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
    out->w = v[3];
}

// Shorts and bytes are encoded from truncated unsigned values. Negatives and NaN become 0, and
// only the low 16 or 8 bits survive, so 300 stored as a byte becomes 44.
void VertexFormat::setData(DataFormat format, void* data, const math::float4& value) {
    const FormatInfo& fi = info(format);
    uint8_t* p = static_cast<uint8_t*>(data);
    switch (fi.storage) {
    case STORAGE_FLOAT:
        for (int i = 0; i < fi.dim; ++i) {
            float f = component(value, i);
            std::memcpy(p + 4 * i, &f, 4);
        }
        break;
    case STORAGE_SHORT:
        for (int i = 0; i < fi.dim; ++i) {
            uint32_t u = toUnsigned(component(value, i));
            p[2 * i] = uint8_t(u);
            p[2 * i + 1] = uint8_t(u >> 8);
        }
        break;
    case STORAGE_BYTE:
        for (int i = 0; i < fi.dim; ++i)
            p[i] = uint8_t(toUnsigned(component(value, i)));
        break;
    // Keeps the low 5 bits of each truncated value, so -1 gives 31, and sets the top bit for any w
    // that truncates to nonzero.
    case STORAGE_5551: {
        uint32_t w = uint32_t(toSigned(value.x) & 31) | uint32_t(toSigned(value.y) & 31) << 5 |
                     uint32_t(toSigned(value.z) & 31) << 10 | (toSigned(value.w) != 0 ? 0x8000u : 0u);
        p[0] = uint8_t(w);
        p[1] = uint8_t(w >> 8);
        break;
    }
    case STORAGE_HALF:
        for (int i = 0; i < fi.dim; ++i) {
            uint16_t h = floatToHalf(component(value, i));
            p[2 * i] = uint8_t(h);
            p[2 * i + 1] = uint8_t(h >> 8);
        }
        break;
    default:
        break;
    }
}

void VertexFormat::copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src, int srcPitch,
                            DataFormat srcFormat, int count) {
    if (count <= 0)
        return;
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    // Matching formats skip float conversion; one memcpy serves when both pitches equal the
    // element size.
    if (dstFormat == srcFormat) {
        const int size = getDataSize(dstFormat);
        if (dstPitch == size && srcPitch == size) {
            std::memcpy(d, s, size_t(count) * size_t(size));
            return;
        }
        for (int i = 0; i < count; ++i, d += dstPitch, s += srcPitch)
            std::memcpy(d, s, size_t(size));
        return;
    }
    for (int i = 0; i < count; ++i, d += dstPitch, s += srcPitch) {
        // Zeroed first because getData leaves v untouched for a NONE source.
        math::float4 v;
        v.x = v.y = v.z = v.w = 0.0f;
        getData(srcFormat, s, &v);
        setData(dstFormat, d, v);
    }
}

} // namespace gr
