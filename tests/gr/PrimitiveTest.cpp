/*
 * Checks the OpenGL ES primitive against a context fixture that records GL calls. It covers how
 * streams and indices are laid out in memory, the 16-bit index limit, how index data of each width
 * is stored, streams the format lacks, the bounding centre, sort-buffer growth and triangle
 * sorting. It also covers what each lock type and usage uploads, the client arrays and texture
 * matrix set while drawing, draw statistics, the buffer-name cache and the dynamic pool. Most
 * tests build with make, draw through render, and then read the shared EGL_State::sm_current cache
 * or the recorder.
 */
#include "support/GLContextTest.h"

#include <gr/GraphicsException.h>
#include <gr/SortBuffer.h>
#include <gr/ogles/EGL_Primitive.h>
#include <gr/ogles/EGL_State.h>

#include <GLES/gl.h>

using gr::EGL_Primitive;
using gr::EGL_State;
using gr::Primitive;
using gr::VertexFormat;
using testsupport::GLContextTest;

namespace {

// Three streams: a 12-byte float position, an 8-byte float UV pair and a 4-byte colour.
VertexFormat texturedColoured() {
    VertexFormat f;
    f.addPosition(VertexFormat::FLOAT3);
    f.addTextureCoordinate(VertexFormat::FLOAT2);
    f.addDiffuse(VertexFormat::BYTE4);
    return f;
}

VertexFormat positions() {
    VertexFormat f;
    f.addPosition(VertexFormat::FLOAT3);
    return f;
}

class PrimitiveTest : public GLContextTest {
protected:
    lang::Ptr<EGL_Primitive> make(Primitive::PrimType type, const VertexFormat& f, int vertices, int indices,
                                  int usage = 0) {
        // The cast assumes the context builds EGL_Primitive objects. A usage of 0 gives GL buffer
        // objects, and USAGE_CLIENT_MEMORY gives none.
        return static_cast<EGL_Primitive*>(m_context->createPrimitive(type, f, vertices, indices, usage));
    }

    // Draws with a plain shader, begun before recording starts.
    void render(Primitive* p, bool recordDraw = true) {
        lang::Ptr<gr::Shader> s = shader("unlit-plain");
        p->setShader(s);
        s->begin();
        s->beginPass(0);
        // Recording starts after begin and beginPass, so the shader's own state calls stay out of
        // the counts.
        if (recordDraw)
            record();
        p->render();
        s->endPass();
        s->end();
    }
};

} // namespace

// The position stream takes 4 vertices × 12 bytes = 48 bytes, so the UV stream starts at offset
// 48. It adds 4 × 8 = 32 bytes, so the 16-bit indices start at offset 80. A stream the format
// lacks reports a null pointer and pitch 0. The range ends start at the full vertex and index
// counts.
TEST_F(PrimitiveTest, StreamsLieOneAfterAnotherThenTheIndices) {
    VertexFormat f;
    f.addPosition(VertexFormat::FLOAT3);
    f.addTextureCoordinate(VertexFormat::FLOAT2);
    auto p = make(Primitive::PRIM_TRIANGLES, f, 4, 6);
    unsigned char *pos, *uv;
    unsigned short* idx;
    int posPitch, uvPitch, indexSize;
    p->getVertexDataPtr(VertexFormat::POSITION, &pos, &posPitch);
    p->getVertexDataPtr(VertexFormat::TEXCOORD0, &uv, &uvPitch);
    p->getIndexDataPtr(&idx, &indexSize);
    EXPECT_EQ(posPitch, 12);
    EXPECT_EQ(uvPitch, 8);
    EXPECT_EQ(indexSize, 2);
    EXPECT_EQ(uv - pos, 48);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(idx) - pos, 80);
    unsigned char* none;
    int nonePitch;
    p->getVertexDataPtr(VertexFormat::DIFFUSE, &none, &nonePitch);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(nonePitch, 0);
    EXPECT_EQ(p->vertexRangeEnd(), 4);
    EXPECT_EQ(p->indexRangeEnd(), 6);
}

// 65535 is the largest count that 16-bit indices allow. 70000 is refused both at creation and when
// moving the index range end.
TEST_F(PrimitiveTest, MoreIndicesThanSixteenBitsCanNameAreRefused) {
    EXPECT_THROW(make(Primitive::PRIM_TRIANGLES, positions(), 3, 70000), gr::GraphicsException);
    auto p = make(Primitive::PRIM_TRIANGLES, positions(), 3, 65535);
    EXPECT_EQ(p->indices(), 65535);
    EXPECT_THROW(p->setIndexRangeEnd(70000), gr::GraphicsException);
}

// Each write stores the low 16 bits of its source: 0x12345 keeps 0x2345, and one byte 0xFF reads
// back as 255. A width of 3 writes nothing, so slot 2 keeps the 7 written before it.
TEST_F(PrimitiveTest, IndexDataOfEachSizeKeepsSixteenBits) {
    auto p = make(Primitive::PRIM_TRIANGLES, positions(), 3, 3);
    const unsigned wide = 0x12345;
    const unsigned char narrow = 0xFF;
    const unsigned short plain = 7;
    p->setIndexData(0, &wide, 4, 1);
    p->setIndexData(1, &narrow, 1, 1);
    p->setIndexData(2, &plain, 2, 1);
    p->setIndexData(2, &wide, 3, 1);
    int got[3];
    p->getIndices(0, got, 3);
    EXPECT_EQ(got[0], 0x2345);
    EXPECT_EQ(got[1], 255);
    EXPECT_EQ(got[2], 7);
}

// The format has no diffuse stream. The write is dropped, and the read overwrites the 9s with
// zeros.
TEST_F(PrimitiveTest, AbsentStreamsReadAsZerosAndIgnoreWrites) {
    auto p = make(Primitive::PRIM_POINTS, positions(), 1, 0);
    const math::float4 c(1, 2, 3, 4);
    p->setVertexDiffuseColors(0, &c, 1);
    math::float4 got(9, 9, 9, 9);
    p->getVertexDiffuseColors(0, &got, 1);
    EXPECT_EQ(got.x + got.y + got.z + got.w, 0.f);
}

// The box runs from (0,0,-2) to (2,4,1), so its middle is (1,2,-0.5). A vertex average would give
// y = 5/3 instead.
TEST_F(PrimitiveTest, CenterIsTheMiddleOfTheBox) {
    auto p = make(Primitive::PRIM_TRIANGLES, positions(), 3, 0);
    const math::float4 v[3] = {{0, 0, 0, 1}, {2, 4, -2, 1}, {1, 1, 1, 1}};
    p->setVertexPositions(0, v, 3);
    const math::float3 c = p->center();
    EXPECT_EQ(c.x, 1.f);
    EXPECT_EQ(c.y, 2.f);
    EXPECT_EQ(c.z, -0.5f);
}

// The second request needs more than double 32, so capacity goes to 364. A later small request
// leaves it at 364.
TEST(SortBuffer, GrowsToTheLargerOfNeedAndDouble) {
    gr::SortBuffer b;
    b.reset(3, 1);
    EXPECT_EQ(b.capacity(), 32);
    b.reset(100, 40);
    EXPECT_EQ(b.capacity(), 364);
    b.reset(1, 1);
    EXPECT_EQ(b.capacity(), 364);
}

namespace {

// Two triangles: the first at z = 1, the second at z = 5.
lang::Ptr<EGL_Primitive> twoTriangles(gr::EGL_Context* context, bool indexed) {
    // Six vertices with indices 0..5 when indexed, or no index buffer otherwise.
    lang::Ptr<EGL_Primitive> p = static_cast<EGL_Primitive*>(
        context->createPrimitive(Primitive::PRIM_TRIANGLES, positions(), 6, indexed ? 6 : 0, 0));
    // The write lock covers the position and index writes and is released when the function
    // returns.
    gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
    const math::float4 v[6] = {{0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 5, 1}, {1, 0, 5, 1}, {0, 1, 5, 1}};
    p->setVertexPositions(0, v, 6);
    if (indexed) {
        const int idx[6] = {0, 1, 2, 3, 4, 5};
        p->setIndices(0, idx, 6);
    }
    return p;
}

} // namespace

// The camera is at the origin, so the first triangle lies 1 away and the second 5 away.
// Back-to-front puts vertices 3..5 first, so idx[0] is 3 and idx[3] is 0. The other two modes
// leave the order 0..5.
TEST_F(PrimitiveTest, SortingShaderOrdersTrianglesByDistance) {
    struct Row {
        gr::Shader::SortType sort;
        int first;
    };
    for (Row row : {Row{gr::Shader::SORT_BACK_TO_FRONT, 3}, Row{gr::Shader::SORT_FRONT_TO_BACK, 0},
                    Row{gr::Shader::SORT_NONE, 0}}) {
        auto p = twoTriangles(m_context, true);
        lang::Ptr<gr::Shader> s = shader("unlit-plain");
        s->setSort(row.sort);
        // The camera is set after setSort, since the context takes the camera position only from a
        // sorting shader.
        s->setVector(gr::Shader::PARAM_CAMERAP, math::float4(0, 0, 0, 1));
        p->setShader(s);
        s->begin();
        s->beginPass(0);
        p->render();
        s->end();
        // Clones share their sort with the template, so it is put back before the next row fetches
        // another unlit-plain.
        s->setSort(gr::Shader::SORT_NONE);
        int idx[6];
        p->getIndices(0, idx, 6);
        EXPECT_EQ(idx[0], row.first) << "sort " << row.sort;
        EXPECT_EQ(idx[1], row.first + 1);
        EXPECT_EQ(idx[3], 3 - row.first);
    }
}

// Back-to-front order would put the z = 5 triangle first, but without indices the vertices keep
// their order.
TEST_F(PrimitiveTest, UnindexedPrimitivesAreNeverReordered) {
    auto p = twoTriangles(m_context, false);
    p->sortBackToFront(math::float3(0, 0, 0), math::float4x4(1), nullptr, 0, m_context->sortBuffer());
    math::float4 v;
    p->getVertexPositions(0, &v, 1);
    EXPECT_EQ(v.z, 1.f);
}

// Neither the lock nor the draw creates or fills GL buffers. glVertexPointer receives the storage
// address itself, recorded as a double.
TEST_F(PrimitiveTest, ClientMemoryPrimitivesUploadNothingAndDrawFromStorage) {
    auto& rec = record();
    auto p = make(Primitive::PRIM_TRIANGLES, positions(), 3, 3, EGL_Primitive::USAGE_CLIENT_MEMORY);
    EXPECT_EQ(p->indexBuffer(), 0u);
    EXPECT_EQ(p->vertexBuffer(VertexFormat::POSITION), 0u);
    { gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE); }
    EXPECT_EQ(rec.count("glGenBuffers") + rec.count("glBufferData"), 0);
    render(p);
    unsigned char* pos;
    int pitch;
    p->getVertexDataPtr(VertexFormat::POSITION, &pos, &pitch);
    EXPECT_EQ(m_recorder->count("glVertexPointer", {3, GL_FLOAT, 12, double(reinterpret_cast<std::uintptr_t>(pos))}), 1)
        << m_recorder->dump();
}

// The raw lock values 2 and 3 upload the indices once and the vertices twice; the two vertex
// uploads match the position and diffuse streams. Lock value 6 uploads only the vertices, and lock
// value 1 uploads nothing. Each case leaves the array-buffer binding at 0.
TEST_F(PrimitiveTest, LockTypeDecidesWhatIsUploaded) {
    struct Row {
        int lockType;
        int indexUploads;
        int vertexUploads;
    };
    for (Row row : {Row{2, 1, 2}, Row{3, 1, 2}, Row{6, 0, 2}, Row{1, 0, 0}}) {
        VertexFormat f = positions();
        f.addDiffuse(VertexFormat::BYTE4);
        auto p = make(Primitive::PRIM_TRIANGLES, f, 3, 3);
        auto& rec = record();
        p->lock(gr::ContextObject::LockType(row.lockType));
        p->unlock();
        EXPECT_EQ(rec.count("glBufferData", {GL_ELEMENT_ARRAY_BUFFER}), row.indexUploads) << row.lockType;
        EXPECT_EQ(rec.count("glBufferData", {GL_ARRAY_BUFFER}), row.vertexUploads) << row.lockType;
        EXPECT_EQ(EGL_State::sm_current.arrayBuffer, 0u);
    }
}

// Each stream's component type sets the size, GL type and stride passed to its pointer call.
TEST_F(PrimitiveTest, StreamsReachGLWithTheirComponentTypes) {
    auto p = make(Primitive::PRIM_TRIANGLES, texturedColoured(), 3, 0, EGL_Primitive::USAGE_CLIENT_MEMORY);
    render(p);
    auto& rec = *m_recorder;
    EXPECT_EQ(rec.count("glVertexPointer", {3, GL_FLOAT, 12}), 1) << rec.dump();
    EXPECT_EQ(rec.count("glTexCoordPointer", {2, GL_FLOAT, 8}), 1);
    EXPECT_EQ(rec.count("glColorPointer", {4, GL_UNSIGNED_BYTE, 4}), 1);
}

// The recorder starts just before p->render, so a total of 0 shows the packed stream is refused
// before any GL call.
TEST_F(PrimitiveTest, PackedStreamsCannotBeDrawn) {
    VertexFormat f = positions();
    f.addDiffuse(VertexFormat::PACKED_5551);
    auto p = make(Primitive::PRIM_TRIANGLES, f, 3, 0);
    EXPECT_THROW(render(p), gr::GraphicsException);
    EXPECT_EQ(m_recorder->total(), 0) << "refused before touching GL";
}

// Both texture units' coordinate arrays are enabled for the draw and disabled after it. The vertex
// array is also off afterwards.
TEST_F(PrimitiveTest, TextureCoordinateArraysAreOnOnlyWhileDrawing) {
    VertexFormat f = positions();
    f.addTextureCoordinate(VertexFormat::FLOAT2);
    f.addTextureCoordinate(VertexFormat::FLOAT2);
    auto p = make(Primitive::PRIM_TRIANGLES, f, 3, 0);
    render(p);
    EXPECT_EQ(m_recorder->count("glEnableClientState", {GL_TEXTURE_COORD_ARRAY}), 2);
    EXPECT_EQ(m_recorder->count("glDisableClientState", {GL_TEXTURE_COORD_ARRAY}), 2);
    EXPECT_FALSE(EGL_State::sm_current.texCoordArrayEnabled[0]);
    EXPECT_FALSE(EGL_State::sm_current.texCoordArrayEnabled[1]);
    EXPECT_FALSE(EGL_State::sm_current.vertexArrayEnabled);
}

// With scale-bias (0.5, 0.25, 0, 0), the cached matrix in slot 2 gets 0.5 on both u and v
// diagonals, a u translation of 0.25, no v translation and z left at 1.
TEST_F(PrimitiveTest, ScaleBiasBecomesTheTextureMatrix) {
    VertexFormat f = positions();
    f.addTextureCoordinate(VertexFormat::FLOAT2);
    auto p = make(Primitive::PRIM_TRIANGLES, f, 3, 0);
    p->setVertexTextureCoordinateScaleBias(math::float4(0.5f, 0.25f, 0, 0));
    EXPECT_FALSE(p->vertexTextureCoordinateScaleBiasIsIdentity());
    render(p);
    const math::float4x4& m = EGL_State::sm_current.matrices[2];
    EXPECT_EQ(m(0, 0), 0.5f);
    EXPECT_EQ(m(1, 1), 0.5f);
    EXPECT_EQ(m(0, 3), 0.25f);
    EXPECT_EQ(m(1, 3), 0.f);
    EXPECT_EQ(m(2, 2), 1.f);
}

// The list draws 30 16-bit indices with glDrawElements, and the 4-vertex strip uses glDrawArrays.
// Points add to 20 + 4 = 24. The list's 30 / 3 = 10 triangles plus 2 from the strip make 12.
TEST_F(PrimitiveTest, DrawingCountsVerticesTrianglesAndCalls) {
    auto list = make(Primitive::PRIM_TRIANGLES, positions(), 20, 30);
    list->setVertexRangeEnd(20);
    render(list);
    EXPECT_EQ(m_recorder->count("glDrawElements", {GL_TRIANGLES, 30, GL_UNSIGNED_SHORT}), 1);
    auto strip = make(Primitive::PRIM_LINE_STRIP, positions(), 4, 0);
    render(strip);
    EXPECT_EQ(m_recorder->count("glDrawArrays", {GL_LINE_STRIP, 0, 4}), 1);
    const gr::Context::Statistics& s = m_context->statistics;
    EXPECT_EQ(s.renderedPoints, 24);
    EXPECT_EQ(s.renderedTriangles, 12);
    EXPECT_EQ(s.renderedPrimitives, 2);
}

// Each usage draws a green quad over black. The centre reads 0x00FF00FF as RGBA, a corner stays
// black, and the two frames must match byte for byte.
TEST_F(PrimitiveTest, BufferObjectsAndClientMemoryDrawTheSame) {
    const math::float4 green(0, 255, 0, 255);
    testsupport::Pixels frames[2];
    for (int usage : {0, EGL_Primitive::USAGE_CLIENT_MEMORY}) {
        m_context->clear(0xFF000000, true, true, false);
        drawQuad(shader("sprite-plain"), -0.5f, -0.5f, 0.5f, 0.5f, &green, false, 0, usage);
        m_context->present();
        frames[usage ? 1 : 0] = m_gl->lastFrame();
    }
    EXPECT_EQ(frames[0].at(WIDTH / 2, HEIGHT / 2), 0x00FF00FFu);
    EXPECT_EQ(frames[0].at(1, 1), 0x000000FFu);
    EXPECT_EQ(frames[0].rgba, frames[1].rgba);
}

TEST_F(PrimitiveTest, DeletedBuffersLeaveTheCache) {
    // GL unbinds a deleted buffer; a new buffer given the same name must be bound again.
    unsigned name;
    {
        auto p = make(Primitive::PRIM_TRIANGLES, positions(), 3, 3);
        render(p, false);
        // The name is kept before p is destroyed at the end of this scope.
        name = p->indexBuffer();
        EXPECT_EQ(EGL_State::sm_current.elementArrayBuffer, name);
    }
    // Destroying the primitive cleared the cached element-array binding.
    EXPECT_EQ(EGL_State::sm_current.elementArrayBuffer, 0u);
    auto& rec = record();
    // The cache now holds 0, so binding the reused name must reach GL.
    EGL_State::sm_current.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    EXPECT_EQ(rec.count("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, double(name)}), 1);
}

// Requests are rounded up: 6 and 30 vertices both fit the 32-vertex primitive and get it back,
// while 33 needs a new one of 64. A different primitive type never shares. Pooled primitives use
// no vertex buffer object.
TEST_F(PrimitiveTest, DynamicPoolRoundsUpAndReuses) {
    const VertexFormat f = texturedColoured();
    Primitive* a = m_context->getDynamicPrimitive(Primitive::PRIM_TRIANGLES, f, 6, 0);
    EXPECT_EQ(a->vertices(), 32);
    EXPECT_EQ(a->indices(), 0);
    EXPECT_EQ(m_context->getDynamicPrimitive(Primitive::PRIM_TRIANGLES, f, 30, 0), a);
    Primitive* b = m_context->getDynamicPrimitive(Primitive::PRIM_TRIANGLES, f, 33, 0);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->vertices(), 64);
    EXPECT_NE(m_context->getDynamicPrimitive(Primitive::PRIM_LINES, f, 6, 0), a);
    EXPECT_EQ(static_cast<EGL_Primitive*>(a)->vertexBuffer(VertexFormat::POSITION), 0u);
}
