#pragma once

#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

#include <cstddef>
#include <cstring>

namespace gr {

class EGL_Context;
class EGL_Primitive;

// Collects consecutive 2D items that can share one draw call and draws them
// through one dynamic primitive of the context. The context flushes it before
// any GL state a pending batch depends on changes. Main thread only.
class EGL_RenderBatcher {
public:
    enum Type {
        TYPE_LINE = 0,
        TYPE_FILLED_QUAD = 1,
        TYPE_TEXTURED_QUAD = 2,
    };

    // One float per corner c0..c3 of a quad (top-left, top-right, bottom-left,
    // bottom-right), the four worked on together.
    typedef float Corners __attribute__((vector_size(16)));

    explicit EGL_RenderBatcher(EGL_Context* context);
    ~EGL_RenderBatcher();
    EGL_RenderBatcher(const EGL_RenderBatcher&) = delete;
    EGL_RenderBatcher& operator=(const EGL_RenderBatcher&) = delete;

    // Queues one item, flushing first when it cannot join the batch (another
    // kind, line width, image, shader, clip rectangle or alpha factor).
    // Positions are device coordinates (2 for a line, corners c0..c3 of a
    // quad); texture coordinates and colours (0 to 255 per channel) have as
    // many entries, or are null. shader must not be null.
    void render(Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
                const math::float4* colors, Image* image, int lineWidth);

    // render of a TYPE_TEXTURED_QUAD with line width 1 and no colours, its
    // corners given as device x and y and texture u and v: the same batch and
    // the same vertices, for the path every sprite takes. Inline, and the six
    // vertices are stored a vector at a time.
    void renderTexturedQuad(Shader* shader, Corners x, Corners y, Corners u, Corners v, Image* image) {
        // A quad that joins the batch and fits its arrays, the common case,
        // calls nothing.
        if (m_positions.size() > 0 && joins(TYPE_TEXTURED_QUAD, shader, image, 1) &&
            m_positions.capacity() - m_positions.size() >= 6 && m_texCoords.capacity() - m_texCoords.size() >= 6) {
            storeTexturedQuad(x, y, u, v);
            m_statistics.renderedImages += 1;
        } else {
            queueTexturedQuad(shader, x, y, u, v, image);
        }
    }

    // Draws the queued batch, if any, and empties it; does nothing while a flush is drawing.
    void flush();
    // Empties the batch without drawing, drops its image and shader and
    // ends the loan of the arrays to the primitive that drew the last batch.
    void reset();

    Image* getImage() const { return m_image; }
    // Vertices queued since the last flush.
    int vertices() const { return m_positions.size(); }

    // The depth of every 2D vertex.
    static constexpr float DEPTH = 0.001f;

private:
    bool joins(Type type, Shader* shader, Image* image, int lineWidth) const {
        const RenderState2D& s = m_current;
        return type == m_type && (type != TYPE_LINE || lineWidth == m_lineWidth) && image == m_image &&
               shader == m_shader && std::memcmp(blockOf(s), blockOf(m_state), BLOCK_BYTES) == 0 &&
               s.batchFloat == m_state.batchFloat && s.alphaFactor == m_state.alphaFactor;
    }

    // The state's clip rectangle and the batch's integers and flags: plain
    // bytes, equal exactly when the fields are.
    static constexpr size_t BLOCK_BYTES =
        offsetof(RenderState2D, batchFlagB) + sizeof(bool) - offsetof(RenderState2D, clipRect);
    static_assert(BLOCK_BYTES == sizeof(Rect) + 3 * sizeof(int) + 2 * sizeof(bool), "the block has no padding");
    static const char* blockOf(const RenderState2D& s) {
        return reinterpret_cast<const char*>(&s) + offsetof(RenderState2D, clipRect);
    }

    // renderTexturedQuad when the quad starts a batch or the arrays grow.
    void queueTexturedQuad(Shader* shader, Corners x, Corners y, Corners u, Corners v, Image* image);
    // Appends the quad's six vertices, c0, c1, c2, c2, c1, c3, a vector at a time.
    void storeTexturedQuad(Corners x, Corners y, Corners u, Corners v) {
        static_assert(sizeof(math::float3) == 3 * sizeof(float) && sizeof(math::float2) == 2 * sizeof(float),
                      "vertices are stored as runs of floats");
        // Both arrays grow before either is written: a store through the new
        // slots could otherwise alias the second array's size and capacity.
        char* p = reinterpret_cast<char*>(m_positions.append(6));
        char* t = reinterpret_cast<char*>(m_texCoords.append(6));
        // The six positions run as x0 y0 d x1 | y1 d x2 y2 | d x2 y2 d | x1 y1 d x3
        // | y3 d, d the depth: each vector one shuffle of two interleavings.
        const Corners d = {DEPTH, DEPTH, DEPTH, DEPTH};
        const Corners xy01 = __builtin_shufflevector(x, y, 0, 4, 1, 5);
        const Corners xd01 = __builtin_shufflevector(x, d, 0, 4, 1, 5);
        const Corners xd23 = __builtin_shufflevector(x, d, 2, 6, 3, 7);
        const Corners yd01 = __builtin_shufflevector(y, d, 0, 4, 1, 5);
        const Corners yd23 = __builtin_shufflevector(y, d, 2, 6, 3, 7);
        store(p, __builtin_shufflevector(xy01, xd01, 0, 1, 5, 6));
        store(p + 16, __builtin_shufflevector(yd01, __builtin_shufflevector(x, y, 2, 6, 3, 7), 2, 1, 4, 5));
        store(p + 32, __builtin_shufflevector(xd23, yd23, 1, 0, 4, 5));
        store(p + 48, __builtin_shufflevector(xy01, xd23, 2, 3, 5, 6));
        store(p + 64, __builtin_shufflevector(yd23, yd23, 2, 3));
        const Corners uv01 = __builtin_shufflevector(u, v, 0, 4, 1, 5);
        const Corners uv23 = __builtin_shufflevector(u, v, 2, 6, 3, 7);
        store(t, uv01);
        store(t + 16, __builtin_shufflevector(uv23, uv23, 0, 1, 0, 1));
        store(t + 32, __builtin_shufflevector(uv01, uv23, 2, 3, 6, 7));
    }
    // Writes a vector's bytes at an address of any alignment.
    template <class V>
    static void store(char* at, V v) {
        std::memcpy(at, &v, sizeof v);
    }

    // Appends an item without testing whether it joins the batch.
    void add(Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
             const math::float4* colors, Image* image, int lineWidth);
    // Takes the first item's kind, shader, image, line width and 2D state for the batch.
    void begin(Type type, Shader* shader, Image* image, int lineWidth);
    // Ends the loan of the arrays to the primitive that drew the last batch
    // and forgets the primitive.
    void takeArraysBack();
    // Whether the primitive's position or texture-coordinate stream points
    // into the batch's arrays.
    bool drawsFromArrays(EGL_Primitive& prim) const;
    // Empties the batch, the arrays keeping their storage and contents.
    void empty();

    // A quad's corners c0..c3 as the triangles (c0, c1, c2) and (c2, c1, c3).
    static constexpr int QUAD[] = {0, 1, 2, 2, 1, 3};

    RenderState2D m_state;
    Type m_type = TYPE_TEXTURED_QUAD;
    EGL_Context* m_context;
    // The context's live 2D state and statistics, held here so that the
    // inline path needs no more of the context than its base class.
    const RenderState2D& m_current;
    Context::Statistics& m_statistics;
    lang::Ptr<Image> m_image;
    lang::Ptr<Shader> m_shader;
    int m_lineWidth = 1;
    lang::Array<math::float3> m_positions;
    lang::Array<math::float2> m_texCoords;
    lang::Array<math::float4> m_colors;
    // The primitive that draws from the arrays; it reads them until the next
    // batch begins or the batcher is reset.
    lang::Ptr<EGL_Primitive> m_borrower;
    bool m_ready = true;
};

} // namespace gr
