#pragma once

#include <gr/Primitive.h>
#include <gr/SortBuffer.h>
#include <math/float3.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr {

// Everything of a primitive that does not depend on the graphics API: all
// streams and the 16-bit indices in one zero-filled block, ranges,
// scale-biases, bound, used bones and triangle sorting.
class DIPrimitive : public Primitive {
public:
    // Vertex streams a format can hold (POSITION to TANGENT).
    static constexpr int DATA_TYPES = 12;

    DIPrimitive() = default;
    ~DIPrimitive() override;
    DIPrimitive(const DIPrimitive&) = delete;
    DIPrimitive& operator=(const DIPrimitive&) = delete;

    void setVertexPositions(int first, const math::float4* values, int count) override;
    void setVertexPositionScaleBias(const math::float4& scaleBias) override { m_positionScaleBias = scaleBias; }
    void setVertexTransformedPositions(int first, const math::float4* values, int count) override;
    void setVertexNormals(int first, const math::float4* values, int count) override;
    void setVertexDiffuseColors(int first, const math::float4* values, int count) override;
    void setVertexSpecularColors(int first, const math::float4* values, int count) override;
    void setVertexTangents(int first, const math::float4* values, int count) override;
    void setVertexBoneWeights(int first, const math::float4* values, int count) override;
    void setVertexBoneIndices(int first, const math::float4* values, int count) override;
    void setVertexTextureCoordinates(int set, int first, const math::float4* values, int count) override;
    void setVertexTextureCoordinateScaleBias(const math::float4& scaleBias) override;
    void setVertexData(VertexFormat::DataType type, int first, const void* data, VertexFormat::DataFormat format,
                       int count) override;
    void setIndexData(int first, const void* data, int size, int count) override;
    void setIndices(int first, const int* indices, int count) override;
    void packBones() override;
    void setUsedBones(const unsigned char* bones, int count) override;
    void getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* pitch) override;
    void getIndexDataPtr(unsigned short** data, int* indexSize) override;
    void setVertexRangeBegin(int v) override { m_vertexRangeBegin = v; }
    void setVertexRangeEnd(int v) override { m_vertexRangeEnd = v; }
    void setIndexRangeBegin(int v) override;
    void setIndexRangeEnd(int v) override;
    void setBound(const math::float3& boundMin, const math::float3& boundMax, float radius) override;
    int vertexRangeBegin() const override { return m_vertexRangeBegin; }
    int vertexRangeEnd() const override { return m_vertexRangeEnd; }
    int indexRangeBegin() const override { return m_indexRangeBegin; }
    int indexRangeEnd() const override { return m_indexRangeEnd; }
    const unsigned char* usedBoneArray() const override { return m_usedBones; }
    int usedBones() const override { return m_usedBoneCount; }
    int vertices() const override { return m_vertices; }
    int indices() const override { return m_indices; }
    const VertexFormat& vertexFormat() const override { return m_format; }
    void getVertexPositions(int first, math::float4* values, int count) const override;
    void getVertexTransformedPositions(int first, math::float4* values, int count) const override;
    void getVertexNormals(int first, math::float4* values, int count) const override;
    void getVertexDiffuseColors(int first, math::float4* values, int count) const override;
    void getVertexSpecularColors(int first, math::float4* values, int count) const override;
    void getVertexTangents(int first, math::float4* values, int count) const override;
    void getVertexBoneWeights(int first, math::float4* values, int count) const override;
    void getVertexBoneIndices(int first, math::float4* values, int count) const override;
    void getVertexTextureCoordinates(int set, int first, math::float4* values, int count) const override;
    void getVertexData(VertexFormat::DataType type, int first, math::float4* values, int count) const override;
    void getIndices(int first, int* indices, int count) const override;
    bool vertexTextureCoordinateScaleBiasIsIdentity() const override { return m_texCoordScaleBiasIsIdentity; }
    const math::float4& vertexTextureCoordinateScaleBias() const override { return m_texCoordScaleBias; }
    const math::float4& vertexPositionScaleBias() const override { return m_positionScaleBias; }
    const math::float3& boundMin() const override { return m_boundMin; }
    const math::float3& boundMax() const override { return m_boundMax; }
    float boundRadius() const override { return m_boundRadius; }

    // Reads and draws the stream from the caller's memory, laid out as the
    // format lays it out, instead of from the primitive's own, until the
    // streams are returned or a new format is set. The memory must hold the
    // vertices drawn and stay until then.
    void borrowVertexData(VertexFormat::DataType type, const void* data);
    // Every stream back to the primitive's own memory, which holds whatever
    // it held before it was lent.
    void returnBorrowedVertexData();

    // Allocates the data block for the format; throws lang::OutOfMemoryException.
    virtual void allocate(const VertexFormat& format, int vertices, int indices);
    virtual void deallocate();

    // Replaces format, counts, ranges and storage. More than 65535 indices
    // throw GraphicsException: they cannot be drawn with 16-bit indices.
    void setFormat(const VertexFormat& format, int vertices, int indices);

    // Centre of the box around all vertex positions; (0, 0, 0) without vertices.
    math::float3 center() const;

    // Fills order with 0 to triangles - 1 and distances with each triangle's
    // squared distance from point (skinned with bones when given, else through world).
    // Bone indices must lie below boneCount; otherwise GraphicsException.
    void getTriangleDistances(const math::float3& point, const math::float4x4& world, const math::float4x4* bones,
                              int boneCount, unsigned short* order, float* distances, int triangles) const;

    void sortBackToFront(const math::float3& camera, const math::float4x4& world, const math::float4x4* bones,
                         int boneCount, SortBuffer& buffer);
    void sortFrontToBack(const math::float3& camera, const math::float4x4& world, const math::float4x4* bones,
                         int boneCount, SortBuffer& buffer);
    void sortInsideOut(SortBuffer& buffer);
    void sortOutsideIn(SortBuffer& buffer);

    // Rewrites the indices triangle by triangle in the given order; scratch holds the index count.
    void reorderTriangles(const unsigned short* order, unsigned short* scratch);

private:
    enum SortOrder { SORTORDER_DESCENDING, SORTORDER_ASCENDING };

    void clearPrimitive();
    // Points the streams and the indices into the data block laid out for
    // the format and counts.
    void placeStreams(const VertexFormat& format, int vertices, int indices);
    void sortByDistance(const math::float3& point, const math::float4x4& world, const math::float4x4* bones,
                        int boneCount, SortBuffer& buffer, SortOrder order);
    int pitch(VertexFormat::DataType type) const;
    math::float3 position(int vertex) const;

    math::float4 m_positionScaleBias = math::float4(1, 0, 0, 0);
    math::float4 m_texCoordScaleBias = math::float4(1, 0, 0, 0);
    math::float3 m_boundMin = math::float3(0, 0, 0);
    math::float3 m_boundMax = math::float3(0, 0, 0);
    float m_boundRadius = 0;
    unsigned char* m_block = nullptr;
    unsigned char* m_streams[DATA_TYPES] = {};
    // Bit t set while stream t is borrowed.
    unsigned m_borrowed = 0;
    unsigned short* m_indexData = nullptr;
    unsigned char* m_usedBones = nullptr;
    int m_vertices = 0;
    int m_indices = 0;
    int m_vertexRangeBegin = 0;
    int m_vertexRangeEnd = 0;
    int m_indexRangeBegin = 0;
    int m_indexRangeEnd = 0;
    VertexFormat m_format;
    int m_usedBoneCount = 0;
    bool m_texCoordScaleBiasIsIdentity = true;
};

} // namespace gr
