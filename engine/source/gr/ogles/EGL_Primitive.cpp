/*
 * Draws vertex and index data through the fixed-function GLES client-array pipeline. The data
 * lives in DIPrimitive memory. Unless usage is client memory, allocate creates one GL buffer per
 * present data type plus one index buffer, and unlock after a writing lock uploads the memory into
 * them. render checks that every present data type has a GL component type and may re-sort
 * triangles by the shader's sort mode. It then points each array at memory or at its buffer, loads
 * per-set texture matrices from the scale/bias, draws the vertex or index range, updates the
 * context statistics and disables the arrays again. GL state changes go through
 * EGL_State::sm_current, so its cached bindings stay in step with GL.
 */
#include <gr/ogles/EGL_Primitive.h>

#include <gr/GraphicsException.h>
#include <gr/Shader.h>
#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_GL.h>
#include <gr/ogles/EGL_State.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <GLES/gl.h>

#include <cstdint>

namespace gr {

namespace {

// render indexes this table with m_type, so its order must follow the order of the PrimType
// values.
constexpr unsigned GL_MODES[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};

// Client array for position, normal and diffuse. Texture coordinates go through per-set arrays
// instead, and any other type gets 0, meaning no array.
unsigned arrayOf(VertexFormat::DataType type) {
    switch (type) {
    case VertexFormat::POSITION:
        return GL_VERTEX_ARRAY;
    case VertexFormat::NORMAL:
        return GL_NORMAL_ARRAY;
    case VertexFormat::DIFFUSE:
        return GL_COLOR_ARRAY;
    default:
        return 0;
    }
}

bool isTexCoord(VertexFormat::DataType type) {
    return type >= VertexFormat::TEXCOORD0 && type <= VertexFormat::TEXCOORD3;
}

// GL component type from the element size per component; 0 when GL has none.
unsigned componentType(VertexFormat::DataType type, VertexFormat::DataFormat format) {
    const int dim = VertexFormat::getDataDim(format);
    // A zero dimension yields 0 instead of dividing by zero. For example, a 4-component format of
    // 4 bytes has 1 byte per component, which gives GL_UNSIGNED_BYTE for diffuse and GL_BYTE
    // otherwise.
    switch (dim ? VertexFormat::getDataSize(format) / dim : 0) {
    case 4:
        return GL_FLOAT;
    case 2:
        return GL_SHORT;
    case 1:
        return type == VertexFormat::DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE;
    default:
        return 0;
    }
}

} // namespace

// The texture set index is the offset from TEXCOORD0, so TEXCOORD2 enables set 2. Types without an
// array are ignored, yet the result is still true.
bool enableClientState(VertexFormat::DataType type) {
    if (isTexCoord(type))
        EGL_State::sm_current.setTexCoordArray(type - VertexFormat::TEXCOORD0, true);
    else if (arrayOf(type))
        EGL_State::sm_current.setClientState(arrayOf(type), true);
    return true;
}

void disableClientState(VertexFormat::DataType type) {
    if (isTexCoord(type))
        EGL_State::sm_current.setTexCoordArray(type - VertexFormat::TEXCOORD0, false);
    else if (arrayOf(type))
        EGL_State::sm_current.setClientState(arrayOf(type), false);
}

EGL_Primitive::EGL_Primitive(EGL_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices,
                             int usage)
    : m_context(context), m_type(type), m_usage(usage) {
    VertexFormat f = format;
    // Only the local copy gets setAlignEach(4) before setFormat, so the caller's format stays as
    // given.
    f.setAlignEach(4);
    setFormat(f, vertices, indices);
}

EGL_Primitive::~EGL_Primitive() { deleteBuffers(); }

// Only buffer names are made here. Their contents are first specified at unlock, and the index
// buffer exists only when indices > 0.
void EGL_Primitive::allocate(const VertexFormat& format, int vertices, int indices) {
    DIPrimitive::allocate(format, vertices, indices);
    if (m_usage == USAGE_CLIENT_MEMORY)
        return;
    if (indices > 0)
        gl().glGenBuffers(1, &m_indexBuffer);
    for (int t = 0; t < DATA_TYPES; ++t)
        if (format.getDataFormat(VertexFormat::DataType(t)) != VertexFormat::NONE)
            gl().glGenBuffers(1, &m_vertexBuffers[t]);
}

// Zero names are skipped. EGL_State must forget each deleted name, or its cache could skip a later
// bind of the same name once GL reuses it.
void EGL_Primitive::deleteBuffers() {
    if (m_usage == USAGE_CLIENT_MEMORY)
        return;
    const auto remove = [](unsigned& b) {
        if (!b)
            return;
        gl().glDeleteBuffers(1, &b);
        EGL_State::sm_current.bufferDeleted(b);
        b = 0;
    };
    remove(m_indexBuffer);
    for (unsigned& b : m_vertexBuffers)
        remove(b);
}

void EGL_Primitive::deallocate() {
    DIPrimitive::deallocate();
    deleteBuffers();
}

// A write lock first ends any loan of outside vertex arrays, so the writes land in the primitive's
// own memory.
void EGL_Primitive::lock(LockType type) {
    m_lockType = type;
    if (type == LOCK_WRITE)
        returnBorrowedVertexData();
}

void EGL_Primitive::unlock() {
    const int lockType = m_lockType;
    // The lock type is cleared before the early returns, so every unlock ends the lock.
    m_lockType = 0;
    // Uploading happens only for buffer-backed primitives whose lock type has bit value 2 set. Bit
    // value 4 skips the index upload below.
    if (m_usage == USAGE_CLIENT_MEMORY || !(lockType & 2))
        return;
    EGL_State& state = EGL_State::sm_current;
    if (!(lockType & 4) && m_indexBuffer) {
        unsigned short* data;
        int size;
        getIndexDataPtr(&data, &size);
        state.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        // Two bytes per unsigned short index, re-specifying the whole buffer: 300 indices upload
        // 600 bytes. The binding is then reset to 0.
        gl().glBufferData(GL_ELEMENT_ARRAY_BUFFER, 2 * static_cast<std::ptrdiff_t>(indices()), data, GL_STATIC_DRAW);
        state.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    for (int t = 0; t < DATA_TYPES; ++t) {
        if (!m_vertexBuffers[t])
            continue;
        unsigned char* data;
        int pitch;
        getVertexDataPtr(VertexFormat::DataType(t), &data, &pitch);
        state.bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[t]);
        // Each data type has its own buffer of vertices × pitch bytes; for example, 100 vertices
        // with pitch 12 upload 1200 bytes.
        gl().glBufferData(GL_ARRAY_BUFFER, static_cast<std::ptrdiff_t>(vertices()) * pitch, data, GL_STATIC_DRAW);
        state.bindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void EGL_Primitive::setShader(Shader* shader) { m_shader = shader; }

Shader* EGL_Primitive::shader() const { return m_shader; }

void EGL_Primitive::render() {
    const VertexFormat& format = vertexFormat();
    for (int t = 0; t < DATA_TYPES; ++t) {
        const auto f = format.getDataFormat(VertexFormat::DataType(t));
        // Undrawable formats throw here, before any GL state has been touched.
        if (f != VertexFormat::NONE && !componentType(VertexFormat::DataType(t), f))
            lang::throwError(
                GraphicsException(lang::Format("Vertex data type {0} in format {1} cannot be drawn", t, f)));
    }
    EGL_State& state = EGL_State::sm_current;
    const bool clientMemory = m_usage == USAGE_CLIENT_MEMORY;

    const Shader::SortType sort = m_shader->sort();
    // Triangles are counted from indices when present, else from vertices. With 2 indices this
    // gives 0, so no sorting happens.
    const int triangles = (indices() > 0 ? indices() : vertices()) / 3;
    if (sort != Shader::SORT_NONE && m_type == PRIM_TRIANGLES && triangles > 0) {
        // The lock's scope covers only the sort, so its unlock runs before the arrays are bound.
        Lock lock(this, LOCK_READWRITE);
        const math::float3 camera = m_context->cameraPosition().xyz();
        const auto& bones = m_context->boneMatrices();
        // An empty bone list is passed as a null pointer with a count of 0.
        const math::float4x4* boneArray = bones.size() ? &bones[0] : nullptr;
        switch (sort) {
        case Shader::SORT_BACK_TO_FRONT:
            sortBackToFront(camera, m_context->worldMatrix(), boneArray, bones.size(), m_context->sortBuffer());
            break;
        case Shader::SORT_FRONT_TO_BACK:
            sortFrontToBack(camera, m_context->worldMatrix(), boneArray, bones.size(), m_context->sortBuffer());
            break;
        case Shader::SORT_INSIDE_OUT:
            sortInsideOut(m_context->sortBuffer());
            break;
        default:
            // Any other sort mode that isn't SORT_NONE sorts outside-in.
            sortOutsideIn(m_context->sortBuffer());
            break;
        }
    }

    if (clientMemory)
        state.bindBuffer(GL_ARRAY_BUFFER, 0);
    for (int t = 0; t < DATA_TYPES; ++t) {
        const auto type = VertexFormat::DataType(t);
        const auto f = format.getDataFormat(type);
        if (f == VertexFormat::NONE)
            continue;
        enableClientState(type);
        unsigned char* data;
        int pitch;
        getVertexDataPtr(type, &data, &pitch);
        const void* pointer = data;
        if (!clientMemory) {
            state.bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[t]);
            // With this type's buffer bound, a null pointer means offset 0 into that buffer.
            pointer = nullptr;
        }
        const unsigned ctype = componentType(type, f);
        const int dim = VertexFormat::getDataDim(f);
        if (type == VertexFormat::POSITION)
            gl().glVertexPointer(dim, ctype, pitch, pointer);
        else if (type == VertexFormat::NORMAL)
            gl().glNormalPointer(ctype, pitch, pointer);
        else if (type == VertexFormat::DIFFUSE)
            gl().glColorPointer(dim, ctype, pitch, pointer);
        else if (isTexCoord(type))
            gl().glTexCoordPointer(dim, ctype, pitch, pointer);
    }

    for (int set = 0; set < 4; ++set) {
        if (format.getDataFormat(VertexFormat::DataType(VertexFormat::TEXCOORD0 + set)) == VertexFormat::NONE)
            continue;
        // Identity unless a scale/bias is set: sb.x scales both u and v, while sb.y and sb.z bias
        // u and v. For example, sb = (0.5, 0.25, 0, …) maps u = 1 to 0.75.
        math::float4x4 m(1);
        if (!vertexTextureCoordinateScaleBiasIsIdentity()) {
            const math::float4& sb = vertexTextureCoordinateScaleBias();
            m(0, 0) = sb.x;
            m(1, 1) = sb.x;
            m(0, 3) = sb.y;
            m(1, 3) = sb.z;
        }
        // EGL_State keys the GL_TEXTURE matrix by active unit, so the unit must be selected before
        // loadMatrix.
        state.setActiveTexture(GL_TEXTURE0 + set);
        state.loadMatrix(GL_TEXTURE, m);
    }

    const unsigned mode = GL_MODES[m_type];
    Context::Statistics& stats = m_context->statistics;
    if (indices() > 0) {
        unsigned short* data;
        int size;
        getIndexDataPtr(&data, &size);
        // With a buffer object the pointer is an offset into it.
        std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
        if (!clientMemory) {
            state.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
            start = 0;
        }
        // Only the index range is drawn. The offset is 2 bytes per index, so indexRangeBegin 6
        // starts at byte 12 of the memory or buffer.
        const int n = indexRangeEnd() - indexRangeBegin();
        gl().glDrawElements(mode, n, GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(start + 2 * static_cast<std::uintptr_t>(indexRangeBegin())));
        // Points are counted from the vertex range, not from the number of indices drawn.
        stats.renderedPoints += vertexRangeEnd() - vertexRangeBegin();
        stats.renderedTriangles += n / 3;
    } else {
        state.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        const int n = vertexRangeEnd() - vertexRangeBegin();
        gl().glDrawArrays(mode, vertexRangeBegin(), n);
        stats.renderedPoints += n;
        // Counts n − 2 whatever the mode; 6 vertices add 4.
        stats.renderedTriangles += n - 2;
    }
    stats.renderedPrimitives += 1;

    // The arrays are turned off again so that a later draw with fewer data types does not read
    // stale pointers.
    for (int t = 0; t < DATA_TYPES; ++t)
        if (format.getDataFormat(VertexFormat::DataType(t)) != VertexFormat::NONE)
            disableClientState(VertexFormat::DataType(t));
}

} // namespace gr
