/*
 * Collects 2D lines and textured or coloured quads into growing position, texture-coordinate and
 * colour arrays while consecutive items share type, shader, image and line width. It draws them as
 * one dynamic primitive on flush. flush lends the position and texture-coordinate arrays to the
 * primitive by pointer, sets colours with the alpha factor folded in, and runs the shader's passes
 * with identity world and view matrices under an orthographic projection. The loan lasts until
 * begin, reset or the destructor calls takeArraysBack. m_ready is false while a flush draws, which
 * blocks queuing and nested flushes.
 */
#include <gr/ogles/EGL_RenderBatcher.h>

#include <gr/Image.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_Primitive.h>
#include <lang/Assert.h>

namespace gr {

namespace {

// Appends the items in the given order, with one capacity check for the run.
template <class T, int N>
void appendInOrder(lang::Array<T>& a, const T* items, const int (&order)[N]) {
    // One append of N slots, then each slot copies the item its order entry names, so an order can
    // pick or repeat items.
    T* out = a.append(N);
    for (int i = 0; i < N; ++i)
        out[i] = items[order[i]];
}

// Positions are always appended, while texture coordinates and colours only when given. Within one
// batch, every item must give them or none may, which flush asserts.
template <int N>
void appendItem(lang::Array<math::float3>& positions, lang::Array<math::float2>& texCoords,
                lang::Array<math::float4>& colorArray, const math::float3* p, const math::float2* uv,
                const math::float4* colors, const int (&order)[N]) {
    appendInOrder(positions, p, order);
    if (uv)
        appendInOrder(texCoords, uv, order);
    if (colors)
        appendInOrder(colorArray, colors, order);
}

// Two endpoints, each once, in order.
const int LINE[] = {0, 1};

} // namespace

// m_current is the live 2D render state, and begin copies it into each batch.
EGL_RenderBatcher::EGL_RenderBatcher(EGL_Context* context)
    : m_context(context), m_current(context->getRenderState2D()), m_statistics(context->statistics) {}

EGL_RenderBatcher::~EGL_RenderBatcher() { takeArraysBack(); }

void EGL_RenderBatcher::takeArraysBack() {
    if (m_borrower) {
        m_borrower->returnBorrowedVertexData();
        // After the return, the primitive must no longer point into these arrays.
        LANG_ASSERT(!drawsFromArrays(*m_borrower));
        m_borrower = nullptr;
    }
}

bool EGL_RenderBatcher::drawsFromArrays(EGL_Primitive& prim) const {
    // A match means the primitive's data pointer is the array's start. A null start, as for an
    // array with no storage, never matches.
    auto reads = [&prim](VertexFormat::DataType type, const void* array) {
        unsigned char* data;
        int pitch;
        prim.getVertexDataPtr(type, &data, &pitch);
        return array && data == array;
    };
    return reads(VertexFormat::POSITION, m_positions.begin()) || reads(VertexFormat::TEXCOORD0, m_texCoords.begin());
}

void EGL_RenderBatcher::render(Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
                               const math::float4* colors, Image* image, int lineWidth) {
    // Nothing is queued while a flush is drawing: empty() would drop it.
    LANG_ASSERT(shader && m_ready);
    if (type == TYPE_TEXTURED_QUAD)
        m_statistics.renderedImages += 1;
    // A non-empty batch that the new item cannot join is drawn first, so items keep their
    // submission order.
    if (m_positions.size() > 0 && !joins(type, shader, image, lineWidth))
        flush();
    add(type, shader, positions, texCoords, colors, image, lineWidth);
}

void EGL_RenderBatcher::queueTexturedQuad(Shader* shader, Corners x, Corners y, Corners u, Corners v, Image* image) {
    LANG_ASSERT(shader && m_ready);
    m_statistics.renderedImages += 1;
    if (m_positions.size() > 0 && !joins(TYPE_TEXTURED_QUAD, shader, image, 1))
        flush();
    // begin runs only for an empty batch, because it snapshots the state the whole batch is drawn
    // with.
    if (m_positions.size() == 0)
        begin(TYPE_TEXTURED_QUAD, shader, image, 1);
    storeTexturedQuad(x, y, u, v);
}

void EGL_RenderBatcher::add(Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
                            const math::float4* colors, Image* image, int lineWidth) {
    if (m_positions.size() == 0)
        begin(type, shader, image, lineWidth);
    // Holds because render and queueTexturedQuad flush any batch the item cannot join before
    // calling add.
    LANG_ASSERT(joins(type, shader, image, lineWidth));
    if (type == TYPE_LINE)
        appendItem(m_positions, m_texCoords, m_colors, positions, texCoords, colors, LINE);
    else
        appendItem(m_positions, m_texCoords, m_colors, positions, texCoords, colors, EGL_RenderBatcher::QUAD);
}

void EGL_RenderBatcher::begin(Type type, Shader* shader, Image* image, int lineWidth) {
    // The arrays may move as they grow.
    takeArraysBack();
    m_type = type;
    m_shader = shader;
    m_image = image;
    // The clip rect and alpha factor in effect when the batch began are used at flush, even if
    // m_current changes meanwhile.
    m_state = m_current;
    m_lineWidth = lineWidth;
}

void EGL_RenderBatcher::flush() {
    // After empty both image and shader are null, so flushing an empty batch returns here. A flush
    // re-entered while drawing returns through m_ready.
    if (!m_ready || (!m_image && !m_shader))
        return;
    if (m_type == TYPE_TEXTURED_QUAD)
        m_statistics.renderedImageFlushes += 1;
    // EGL_Shader_Default::begin calls this batcher's flush. Clearing m_ready makes that nested
    // call return instead of drawing this batch twice.
    m_ready = false;

    const int n = m_positions.size();
    // Every vertex has a texture coordinate and a colour, or none has: the primitive reads n of each.
    LANG_ASSERT((m_texCoords.size() == 0 || m_texCoords.size() == n) && (m_colors.size() == 0 || m_colors.size() == n));
    VertexFormat format;
    format.addPosition(VertexFormat::FLOAT3);
    if (m_texCoords.size() > 0)
        format.addTextureCoordinate(VertexFormat::FLOAT2);
    if (m_colors.size() > 0)
        format.addDiffuse(VertexFormat::BYTE4);
    // No indices: the batch is drawn as n vertices, as lines or as triangles.
    EGL_Primitive* prim = m_context->getDynamicPrimitive(
        m_type == TYPE_LINE ? Primitive::PRIM_LINES : Primitive::PRIM_TRIANGLES, format, n, 0);
    {
        ContextObject::Lock lock(prim, ContextObject::LOCK_WRITE);
        // Positions and texture coordinates are drawn from the batch's own
        // arrays, which keep them until the next batch begins. The last
        // batch's loan has ended: begin took the arrays back.
        LANG_ASSERT(!m_borrower);
        prim->borrowVertexData(VertexFormat::POSITION, m_positions.begin());
        if (m_texCoords.size() > 0)
            prim->borrowVertexData(VertexFormat::TEXCOORD0, m_texCoords.begin());
        m_borrower = prim;
        if (m_colors.size() > 0) {
            // A colour array overrides the current colour the shader fades, so
            // the alpha factor goes into the vertices.
            if (m_state.alphaFactor != 1)
                for (int i = 0; i < n; ++i)
                    m_colors[i].w *= m_state.alphaFactor;
            prim->setVertexData(VertexFormat::DIFFUSE, 0, m_colors.begin(), VertexFormat::FLOAT4, n);
        }
        prim->setVertexRangeBegin(0);
        // The whole batch, 0 to n, is drawn.
        prim->setVertexRangeEnd(n);
    }

    m_context->setClipRect(m_state.clipRect);
    m_context->setOrthographicProjection();
    if (m_type == TYPE_LINE)
        m_shader->setFloat("LINE_WIDTH", static_cast<float>(m_lineWidth));
    m_shader->setFloat("ALPHA_FACTOR", m_state.alphaFactor);
    if (m_image)
        m_shader->setTexture("BASEMAP", m_image->getTexture());
    prim->setShader(m_shader);

    const int passes = m_shader->begin();
    const math::float4x4 identity(1);
    // Identity world and view matrices leave positions in the orthographic projection's space.
    m_shader->setMatrix(Shader::PARAM_WORLDTM, identity);
    m_shader->setMatrix(Shader::PARAM_VIEWTM, identity);
    for (int pass = 0; pass < passes; ++pass) {
        m_shader->beginPass(pass);
        prim->render();
        m_shader->endPass();
    }
    m_shader->end();
    // The shader keeps the texture without a reference and outlives the image.
    if (m_image)
        m_shader->setTexture("BASEMAP", nullptr);
    empty();
    m_ready = true;
}

void EGL_RenderBatcher::reset() {
    // Drops queued items without drawing them.
    takeArraysBack();
    empty();
}

void EGL_RenderBatcher::empty() {
    m_ready = false;
    m_positions.clear();
    m_texCoords.clear();
    m_colors.clear();
    // Nulling the image and shader is what makes a later flush return early.
    m_image = nullptr;
    m_shader = nullptr;
    m_ready = true;
}

} // namespace gr
