/*
 * Keeps a primitive's vertices and 16-bit indices in one zeroed heap block. Each vertex data type
 * in the format gets its own array, laid out back to back with the indices after them, and
 * m_streams points at each array. Setters and getters convert between float4 and the stored
 * format, and quietly skip or zero the types the format lacks. setFormat must come first; it
 * reallocates the block and resets the ranges. Streams can point at outside memory until
 * returnBorrowedVertexData. Bones can be renumbered to the used ones, and triangles reordered by
 * distance through a caller-supplied buffer.
 */
#include <gr/DIPrimitive.h>

#include <gr/GraphicsException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace gr {

namespace {

// Largest index count, matching 16-bit index storage.
constexpr int MAX_INDICES = 65535;
// Bone indices run from 0 to 254, so each fits an unsigned char in the packed list.
constexpr int MAX_BONES = 255;

// Only counts above the limit throw; negative ones pass.
void checkIndexCount(int n) {
    if (n > MAX_INDICES)
        lang::throwError(GraphicsException(lang::Format("Too many indices: {0,#}, at most {1,#}", n, MAX_INDICES)));
}

// Truncates toward zero, so 2.7 gives bone 2 and -0.5 gives 0; anything outside 0 to boneCount - 1
// throws.
int boneIndex(float value, int boneCount) {
    const int i = static_cast<int>(value);
    if (i < 0 || i >= boneCount)
        lang::throwError(GraphicsException(lang::Format("Bone index {0,#} outside 0 to {1,#}", i, boneCount - 1)));
    return i;
}

} // namespace

// Frees the used-bone list, then the block.
DIPrimitive::~DIPrimitive() {
    clearPrimitive();
    DIPrimitive::deallocate();
}

// Resets counts, ranges and the used-bone list but keeps the block; deallocate frees that.
void DIPrimitive::clearPrimitive() {
    m_format = VertexFormat();
    m_vertices = m_indices = 0;
    m_vertexRangeBegin = m_vertexRangeEnd = m_indexRangeBegin = m_indexRangeEnd = 0;
    std::free(m_usedBones);
    m_usedBones = nullptr;
    m_usedBoneCount = 0;
}

void DIPrimitive::setFormat(const VertexFormat& format, int vertices, int indices) {
    // Checked before anything is cleared, so a count that is too large leaves the old data intact.
    checkIndexCount(indices);
    clearPrimitive();
    deallocate();
    m_format = format;
    m_vertices = vertices;
    m_indices = indices;
    m_vertexRangeBegin = 0;
    m_vertexRangeEnd = vertices;
    m_indexRangeBegin = 0;
    m_indexRangeEnd = indices;
    allocate(m_format, vertices, indices);
}

void DIPrimitive::allocate(const VertexFormat& format, int vertices, int indices) {
    // Vertex bytes plus two per index: 4 vertices of 32 bytes and 6 indices give 128 + 12 = 140.
    const size_t size = static_cast<size_t>(vertices) * format.vertexSize() + 2 * static_cast<size_t>(indices);
    // At least one byte, so an empty primitive still gets a block and a null result means out of
    // memory.
    m_block = static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
    if (!m_block)
        lang::throw_OutOfMemoryException();
    placeStreams(format, vertices, indices);
}

void DIPrimitive::placeStreams(const VertexFormat& format, int vertices, int indices) {
    unsigned char* p = m_block;
    for (int t = 0; t < DATA_TYPES; ++t) {
        const auto f = format.getDataFormat(VertexFormat::DataType(t));
        m_streams[t] = nullptr;
        if (f == VertexFormat::NONE)
            continue;
        m_streams[t] = p;
        // Each stream holds one element per vertex at its aligned size, so the next type starts
        // right after it.
        p += static_cast<size_t>(vertices) * VertexFormat::getDataSizeAligned(f, format.alignEach());
    }
    m_indexData = indices > 0 ? reinterpret_cast<unsigned short*>(p) : nullptr;
    // Recomputing from the block undoes any borrowing.
    m_borrowed = 0;
}

void DIPrimitive::deallocate() {
    std::free(m_block);
    m_block = nullptr;
    std::fill(std::begin(m_streams), std::end(m_streams), nullptr);
    m_indexData = nullptr;
    m_borrowed = 0;
}

// Points one stream at caller memory and marks its bit; access to that type then uses that memory
// until returnBorrowedVertexData.
void DIPrimitive::borrowVertexData(VertexFormat::DataType type, const void* data) {
    m_streams[type] = static_cast<unsigned char*>(const_cast<void*>(data));
    m_borrowed |= 1u << type;
}

void DIPrimitive::returnBorrowedVertexData() {
    // Any borrowed bit makes every stream point back into the block.
    if (m_borrowed)
        placeStreams(m_format, m_vertices, m_indices);
}

// Streams are separate arrays, so the stride is one element's aligned size.
int DIPrimitive::pitch(VertexFormat::DataType type) const {
    return VertexFormat::getDataSizeAligned(m_format.getDataFormat(type), m_format.alignEach());
}

// These wrappers pass float4 data, and setVertexData converts it to the stream's stored format.
void DIPrimitive::setVertexPositions(int first, const math::float4* v, int n) {
    setVertexData(VertexFormat::POSITION, first, v, VertexFormat::FLOAT4, n);
}
void DIPrimitive::setVertexTransformedPositions(int first, const math::float4* v, int n) {
    setVertexData(VertexFormat::TRANSFORMED_POSITION, first, v, VertexFormat::FLOAT4, n);
}
void DIPrimitive::setVertexNormals(int first, const math::float4* v, int n) {
    setVertexData(VertexFormat::NORMAL, first, v, VertexFormat::FLOAT4, n);
}
void DIPrimitive::setVertexDiffuseColors(int first, const math::float4* v, int n) {
    setVertexData(VertexFormat::DIFFUSE, first, v, VertexFormat::FLOAT4, n);
}
void DIPrimitive::setVertexSpecularColors(int first, const math::float4* v, int n) {
    setVertexData(VertexFormat::SPECULAR, first, v, VertexFormat::FLOAT4, n);
}
void DIPrimitive::setVertexTangents(int first, const math::float4* v, int n) {
    setVertexData(VertexFormat::TANGENT, first, v, VertexFormat::FLOAT4, n);
}
void DIPrimitive::setVertexBoneWeights(int first, const math::float4* v, int n) {
    setVertexData(VertexFormat::BONE_WEIGHTS, first, v, VertexFormat::FLOAT4, n);
}
void DIPrimitive::setVertexBoneIndices(int first, const math::float4* v, int n) {
    setVertexData(VertexFormat::BONE_INDICES, first, v, VertexFormat::FLOAT4, n);
}
void DIPrimitive::setVertexTextureCoordinates(int set, int first, const math::float4* v, int n) {
    setVertexData(VertexFormat::DataType(VertexFormat::TEXCOORD0 + set), first, v, VertexFormat::FLOAT4, n);
}

void DIPrimitive::setVertexTextureCoordinateScaleBias(const math::float4& sb) {
    m_texCoordScaleBias = sb;
    // The flag is set only for exactly (1, 0, 0, 0).
    m_texCoordScaleBiasIsIdentity = sb.x == 1 && sb.y == 0 && sb.z == 0 && sb.w == 0;
}

void DIPrimitive::setVertexData(VertexFormat::DataType type, int first, const void* data,
                                VertexFormat::DataFormat format, int count) {
    unsigned char* stream = m_streams[type];
    // A type the format lacks is ignored without error.
    if (!stream)
        return;
    const int p = pitch(type);
    // first counts vertices and is scaled by the stream's pitch to a byte offset.
    VertexFormat::copyData(stream + static_cast<size_t>(first) * p, p, m_format.getDataFormat(type), data,
                           VertexFormat::getDataSize(format), format, count);
}

void DIPrimitive::setIndexData(int first, const void* data, int size, int count) {
    unsigned short* dst = m_indexData + first;
    // Source width in bytes: 1 and 4 are converted element by element, 4 keeping only the low 16
    // bits (70000 becomes 4464), and other sizes write nothing.
    switch (size) {
    case 1:
        for (int i = 0; i < count; ++i)
            dst[i] = static_cast<const unsigned char*>(data)[i];
        break;
    case 2:
        std::memcpy(dst, data, 2 * static_cast<size_t>(count));
        break;
    case 4:
        for (int i = 0; i < count; ++i)
            dst[i] = static_cast<unsigned short>(static_cast<const unsigned*>(data)[i]);
        break;
    default:
        break;
    }
}

// Works like setIndexData with int sources: values are narrowed to 16 bits.
void DIPrimitive::setIndices(int first, const int* indices, int count) {
    for (int i = 0; i < count; ++i)
        m_indexData[first + i] = static_cast<unsigned short>(indices[i]);
}

void DIPrimitive::packBones() {
    if (m_format.getDataFormat(VertexFormat::BONE_INDICES) == VertexFormat::NONE)
        return;
    // First pass: a bone counts as used when any slot with positive weight names it. Without a
    // weight stream every weight reads as 0, so no bone is used.
    bool used[MAX_BONES] = {};
    for (int v = 0; v < m_vertices; ++v) {
        math::float4 w, b;
        getVertexBoneWeights(v, &w, 1);
        getVertexBoneIndices(v, &b, 1);
        const float weights[4] = {w.x, w.y, w.z, w.w};
        const float bones[4] = {b.x, b.y, b.z, b.w};
        for (int k = 0; k < 4; ++k)
            if (weights[k] > 0)
                used[boneIndex(bones[k], MAX_BONES)] = true;
    }
    unsigned char list[MAX_BONES];
    unsigned char map[MAX_BONES] = {};
    int n = 0;
    // Lists the used bones in ascending order, and map takes an old index to its position in that
    // list. With bones 3 and 7 used, list is {3, 7}, map[3] is 0 and map[7] is 1.
    for (int bone = 0; bone < MAX_BONES; ++bone)
        if (used[bone]) {
            map[bone] = static_cast<unsigned char>(n);
            list[n++] = static_cast<unsigned char>(bone);
        }
    setUsedBones(list, n);
    // The second pass rewrites all four slots, zero-weight ones too, so each slot must still hold
    // a valid index; a bone not in the list maps to 0.
    for (int v = 0; v < m_vertices; ++v) {
        math::float4 b;
        getVertexBoneIndices(v, &b, 1);
        const auto remap = [&](float i) { return static_cast<float>(map[boneIndex(i, MAX_BONES)]); };
        const math::float4 packed(remap(b.x), remap(b.y), remap(b.z), remap(b.w));
        setVertexBoneIndices(v, &packed, 1);
    }
}

void DIPrimitive::setUsedBones(const unsigned char* bones, int count) {
    std::free(m_usedBones);
    m_usedBones = nullptr;
    m_usedBoneCount = 0;
    if (count <= 0)
        return;
    m_usedBones = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(count)));
    if (!m_usedBones)
        lang::throw_OutOfMemoryException();
    std::memcpy(m_usedBones, bones, static_cast<size_t>(count));
    // Only the low 8 bits of count are stored, which leaves counts up to 255 unchanged.
    m_usedBoneCount = count & 0xFF;
}

// A missing stream gives a null pointer and a pitch of 0.
void DIPrimitive::getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* p) {
    *data = m_streams[type];
    *p = m_streams[type] ? pitch(type) : 0;
}

// Indices are always 16-bit here.
void DIPrimitive::getIndexDataPtr(unsigned short** data, int* indexSize) {
    *data = m_indexData;
    *indexSize = 2;
}

// Like the counts, range ends are limited to MAX_INDICES.
void DIPrimitive::setIndexRangeBegin(int v) {
    checkIndexCount(v);
    m_indexRangeBegin = v;
}

void DIPrimitive::setIndexRangeEnd(int v) {
    checkIndexCount(v);
    m_indexRangeEnd = v;
}

void DIPrimitive::setBound(const math::float3& boundMin, const math::float3& boundMax, float radius) {
    m_boundMin = boundMin;
    m_boundMax = boundMax;
    m_boundRadius = radius;
}

void DIPrimitive::getVertexPositions(int first, math::float4* v, int n) const {
    getVertexData(VertexFormat::POSITION, first, v, n);
}
void DIPrimitive::getVertexTransformedPositions(int first, math::float4* v, int n) const {
    getVertexData(VertexFormat::TRANSFORMED_POSITION, first, v, n);
}
void DIPrimitive::getVertexNormals(int first, math::float4* v, int n) const {
    getVertexData(VertexFormat::NORMAL, first, v, n);
}
void DIPrimitive::getVertexDiffuseColors(int first, math::float4* v, int n) const {
    getVertexData(VertexFormat::DIFFUSE, first, v, n);
}
void DIPrimitive::getVertexSpecularColors(int first, math::float4* v, int n) const {
    getVertexData(VertexFormat::SPECULAR, first, v, n);
}
void DIPrimitive::getVertexTangents(int first, math::float4* v, int n) const {
    getVertexData(VertexFormat::TANGENT, first, v, n);
}
void DIPrimitive::getVertexBoneWeights(int first, math::float4* v, int n) const {
    getVertexData(VertexFormat::BONE_WEIGHTS, first, v, n);
}
void DIPrimitive::getVertexBoneIndices(int first, math::float4* v, int n) const {
    getVertexData(VertexFormat::BONE_INDICES, first, v, n);
}
void DIPrimitive::getVertexTextureCoordinates(int set, int first, math::float4* v, int n) const {
    getVertexData(VertexFormat::DataType(VertexFormat::TEXCOORD0 + set), first, v, n);
}

void DIPrimitive::getVertexData(VertexFormat::DataType type, int first, math::float4* values, int count) const {
    const unsigned char* stream = m_streams[type];
    // A type the format lacks reads as all zeros.
    if (!stream) {
        for (int i = 0; i < count; ++i)
            values[i] = math::float4(0, 0, 0, 0);
        return;
    }
    const int p = pitch(type);
    // Reads convert from the stored format to one float4 per vertex.
    VertexFormat::copyData(values, VertexFormat::getDataSize(VertexFormat::FLOAT4), VertexFormat::FLOAT4,
                           stream + static_cast<size_t>(first) * p, p, m_format.getDataFormat(type), count);
}

void DIPrimitive::getIndices(int first, int* indices, int count) const {
    for (int i = 0; i < count; ++i)
        indices[i] = m_indexData[first + i];
}

math::float3 DIPrimitive::position(int vertex) const {
    math::float4 p;
    getVertexPositions(vertex, &p, 1);
    return math::float3(p.x, p.y, p.z);
}

// Midpoint of the positions' bounding box, not their average: x from -2 to 6 gives 2, and no
// vertices gives the origin.
math::float3 DIPrimitive::center() const {
    if (m_vertices == 0)
        return math::float3(0, 0, 0);
    math::float3 lo = position(0), hi = lo;
    for (int v = 1; v < m_vertices; ++v) {
        const math::float3 p = position(v);
        lo = math::float3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = math::float3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return math::float3((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
}

void DIPrimitive::getTriangleDistances(const math::float3& point, const math::float4x4& world,
                                       const math::float4x4* bones, int boneCount, unsigned short* order,
                                       float* distances, int triangles) const {
    // Skinning needs both bone matrices and a weight stream.
    const bool skinned = bones && m_format.getDataFormat(VertexFormat::BONE_WEIGHTS) != VertexFormat::NONE;
    for (int t = 0; t < triangles; ++t) {
        order[t] = static_cast<unsigned short>(t);
        math::float3 c(0, 0, 0);
        for (int k = 0; k < 3; ++k) {
            // Without index data, triangle t uses vertices 3t to 3t + 2.
            const int v = m_indexData ? m_indexData[3 * t + k] : 3 * t + k;
            math::float3 p = position(v);
            if (skinned) {
                math::float4 w, b;
                getVertexBoneWeights(v, &w, 1);
                getVertexBoneIndices(v, &b, 1);
                // Bone matrices keep their translation in the bottom row here.
                const auto apply = [&p](const math::float4x4& m) {
                    return math::float3(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(3, 0),
                                        m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(3, 1),
                                        m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(3, 2));
                };
                // Only the first two bone slots count, blended by the first weight: a weight of
                // 0.75 takes three quarters of the first bone's result.
                const math::float3 a = apply(bones[boneIndex(b.x, boneCount)]);
                const math::float3 d = apply(bones[boneIndex(b.y, boneCount)]);
                p = math::float3(w.x * a.x + (1 - w.x) * d.x, w.x * a.y + (1 - w.x) * d.y, w.x * a.z + (1 - w.x) * d.z);
            }
            c = math::float3(c.x + p.x, c.y + p.y, c.z + p.z);
        }
        // Centroid of the three corners.
        c = math::float3(c.x * (1.f / 3), c.y * (1.f / 3), c.z * (1.f / 3));
        float dist;
        // Skinned centroids are compared with point directly, while others go through world first;
        // squared distances keep the order without a square root.
        if (skinned) {
            const float dx = c.x - point.x, dy = c.y - point.y, dz = c.z - point.z;
            dist = dx * dx + dy * dy + dz * dz;
        } else {
            const math::float4 w = world.transform(math::float4(c, 1));
            // The w term adds nothing when world leaves w at 1, as the identity does.
            const float dx = w.x - point.x, dy = w.y - point.y, dz = w.z - point.z, dw = w.w - 1;
            dist = dx * dx + dy * dy + dz * dz + dw * dw;
        }
        distances[t] = dist;
    }
}

// The four public sorts differ only in the point, transform, bones and direction they pass here.
void DIPrimitive::sortByDistance(const math::float3& point, const math::float4x4& world, const math::float4x4* bones,
                                 int boneCount, SortBuffer& buffer, SortOrder sortOrder) {
    const int n = m_indices;
    const int triangles = n / 3;
    // The shorts hold the triangle order followed by room for n index values that reorderTriangles
    // uses as scratch; the floats hold one distance per triangle.
    buffer.reset(n + triangles, triangles);
    unsigned short* order = buffer.shorts();
    const float* dist = buffer.floats();
    getTriangleDistances(point, world, bones, boneCount, order, buffer.floats(), triangles);
    // std::sort is not stable, so triangles at equal distance may end up in any order.
    if (sortOrder == SORTORDER_DESCENDING)
        std::sort(order, order + triangles, [dist](unsigned short a, unsigned short b) { return dist[a] > dist[b]; });
    else
        std::sort(order, order + triangles, [dist](unsigned short a, unsigned short b) { return dist[a] < dist[b]; });
    reorderTriangles(order, order + triangles);
}

void DIPrimitive::sortBackToFront(const math::float3& camera, const math::float4x4& world, const math::float4x4* bones,
                                  int boneCount, SortBuffer& buffer) {
    sortByDistance(camera, world, bones, boneCount, buffer, SORTORDER_DESCENDING);
}

void DIPrimitive::sortFrontToBack(const math::float3& camera, const math::float4x4& world, const math::float4x4* bones,
                                  int boneCount, SortBuffer& buffer) {
    sortByDistance(camera, world, bones, boneCount, buffer, SORTORDER_ASCENDING);
}

void DIPrimitive::sortInsideOut(SortBuffer& buffer) {
    // Measures distances from the bounding-box center in model space, through the identity,
    // nearest first.
    sortByDistance(center(), math::float4x4(1), nullptr, 0, buffer, SORTORDER_ASCENDING);
}

void DIPrimitive::sortOutsideIn(SortBuffer& buffer) {
    sortByDistance(center(), math::float4x4(1), nullptr, 0, buffer, SORTORDER_DESCENDING);
}

void DIPrimitive::reorderTriangles(const unsigned short* order, unsigned short* scratch) {
    const int n = m_indices;
    if (n < 1)
        return;
    const int triangles = n / 3;
    // Copies triangle order[k] to slot k in scratch, then back; indices past the last whole
    // triangle stay where they are.
    for (int k = 0; k < triangles; ++k)
        for (int j = 0; j < 3; ++j)
            scratch[3 * k + j] = m_indexData[3 * order[k] + j];
    std::copy(scratch, scratch + 3 * triangles, m_indexData);
}

} // namespace gr
