#pragma once

#include <math/float4.h>

namespace gr {

// Which data a vertex carries and how each item is stored. A plain value of a
// few bytes: primitives keep their own copy and pools compare them with ==.
class VertexFormat {
public:
    enum DataType {
        POSITION = 0,
        TRANSFORMED_POSITION = 1,
        BONE_WEIGHTS = 2,
        BONE_INDICES = 3,
        NORMAL = 4,
        DIFFUSE = 5,
        SPECULAR = 6,
        TEXCOORD0 = 7,
        TEXCOORD1 = 8,
        TEXCOORD2 = 9,
        TEXCOORD3 = 10,
        TANGENT = 11,
        DATATYPE_COUNT = 12
    };

    // SHORT and BYTE components are signed integers, unscaled.
    enum DataFormat {
        NONE = 0,
        FLOAT1 = 1,
        SHORT1 = 2,
        BYTE1 = 3,
        FLOAT2 = 4,
        SHORT2 = 5,
        BYTE2 = 6,
        FLOAT3 = 7,
        SHORT3 = 8,
        BYTE3 = 9,
        FLOAT4 = 10,
        SHORT4 = 11,
        BYTE4 = 12,
        PACKED_5551 = 13,
        HALF2 = 14,
        HALF3 = 15,
        // Understood by the static helpers only: a format keeps 4 bits per stream.
        HALF4 = 16
    };

    VertexFormat();

    void addPosition(DataFormat format);
    void addTransformedPosition(DataFormat format);
    void addDiffuse(DataFormat format);
    // Declares the first texture-coordinate set still absent; a fifth is dropped.
    void addTextureCoordinate(DataFormat format);

    void setAlignEach(int align);
    int alignEach() const { return m_alignEach; }

    DataFormat getDataFormat(DataType type) const;

    // Compares the stream formats only, not the alignments.
    bool operator==(const VertexFormat& other) const;
    bool operator!=(const VertexFormat& other) const { return !(*this == other); }

    // Bytes of one vertex with every present stream side by side.
    int vertexSize() const;

    static int getDataSize(DataFormat format);
    static int getDataSizeAligned(DataFormat format, int align);
    static int getDataDim(DataFormat format);
    // Reads one element; components the format lacks become 0.
    static void getData(DataFormat format, const void* data, math::float4* out);
    // Writes one element; integer components saturate to their unsigned range
    // and keep the low bits.
    static void setData(DataFormat format, void* data, const math::float4& value);
    // Copies count elements that lie dstPitch and srcPitch bytes apart,
    // converting through float4 when the formats differ.
    static void copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src, int srcPitch,
                         DataFormat srcFormat, int count);

private:
    void setDataFormat(DataType type, DataFormat format);

    unsigned char m_formats[6];
    unsigned char m_align;
    unsigned char m_alignEach;
};

} // namespace gr
