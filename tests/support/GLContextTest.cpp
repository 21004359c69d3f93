/*
 * Gives each test a headless GL surface and an OpenGL ES context on it, with helpers to build
 * shaders, draw a quad and start recording GL calls. The headless GL is made before the context
 * and dropped after it, both here and in the destructor.
 */
#include "support/GLContextTest.h"

#include <gr/ogles/EGL_createContext.h>

namespace testsupport {

GLContextTest::GLContextTest() { recreate(WIDTH, HEIGHT, 0); }

GLContextTest::~GLContextTest() {
    // The recorder goes first, then the context, then the GL it renders on.
    m_recorder.reset();
    m_context = nullptr;
    m_gl.reset();
}

void GLContextTest::recreate(int width, int height, int orientation) {
    // The old context is dropped before its GL.
    m_context = nullptr;
    m_gl.reset();
    m_gl = std::make_unique<HeadlessGL>(width, height);
    m_context = static_cast<gr::EGL_Context*>(gr::EGL_createContext(width, height, orientation, HeadlessGL::present));
}

lang::Ptr<gr::Shader> GLContextTest::shader(const char* name) { return m_context->createShader(name, 0); }

void GLContextTest::drawQuad(gr::Shader* shader, float x0, float y0, float x1, float y1, const math::float4* colour,
                             bool textured, float z, int usage) {
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::FLOAT3);
    if (textured)
        format.addTextureCoordinate(gr::VertexFormat::FLOAT2);
    if (colour)
        format.addDiffuse(gr::VertexFormat::BYTE4);
    // Four vertices in a strip make the rectangle's two triangles; usage is passed to the
    // primitive unchanged.
    lang::Ptr<gr::Primitive> quad = m_context->createPrimitive(gr::Primitive::PRIM_TRIANGLE_STRIP, format, 4, 0, usage);
    {
        // The lock is scoped so that the vertex writes end before the quad is rendered.
        gr::ContextObject::Lock lock(quad, gr::ContextObject::LOCK_WRITE);
        // Corners in strip order: (x0,y1), (x1,y1), (x0,y0), (x1,y0). So uv (0,0) lands on (x0,y1)
        // and (1,1) lands on (x1,y0).
        const math::float4 corners[4] = {{x0, y1, z, 1}, {x1, y1, z, 1}, {x0, y0, z, 1}, {x1, y0, z, 1}};
        const math::float4 uv[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
        quad->setVertexPositions(0, corners, 4);
        if (textured)
            quad->setVertexTextureCoordinates(0, 0, uv, 4);
        if (colour) {
            // Every vertex gets the one colour, stored in the format as four bytes.
            const math::float4 colours[4] = {*colour, *colour, *colour, *colour};
            quad->setVertexDiffuseColors(0, colours, 4);
        }
    }
    m_context->setOrthographicProjection();
    quad->setShader(shader);
    // Renders once for each pass the shader reports.
    const int passes = shader->begin();
    for (int p = 0; p < passes; ++p) {
        shader->beginPass(p);
        quad->render();
        shader->endPass();
    }
    shader->end();
}

GLRecorder& GLContextTest::record() {
    // The old recorder is gone before the new one is made, so two never exist at once.
    m_recorder.reset();
    m_recorder = std::make_unique<GLRecorder>();
    return *m_recorder;
}

} // namespace testsupport
