/*
 * Compares drawing N textured triangles through the engine's Primitive and Shader path with one
 * raw glDrawArrays over the same vertex data. It also times the EGL_State cache when set calls
 * repeat the current value and when each call changes it, each case beside the same calls made on
 * GL directly. Each benchmark builds a Scene first: the headless surface, the context, an 8x8
 * texture and the "sprite" shader with that texture as BASEMAP. Triangles gives both draw paths
 * identical arrays.
 */
#include "support/HeadlessGL.h"

#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_State.h>
#include <gr/ogles/EGL_createContext.h>

#include <GLES/gl.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int SIZE = 256;

// N small textured triangles spread over the screen, positions then texture coordinates.
struct Triangles {
    std::vector<float> positions;
    std::vector<float> uvs;
    explicit Triangles(int n) {
        for (int i = 0; i < n; ++i) {
            // Triangles sit on a 16x16 grid in clip space, column i % 16 and row i / 16 % 16. For
            // i = 17: x = y = -1 + 2/16 = -0.875. From i = 256 on, positions repeat, so the 4096
            // case draws each cell 16 times.
            const float x = -1 + 2.f * (i % 16) / 16, y = -1 + 2.f * (i / 16 % 16) / 16;
            const float p[9] = {x, y, 0, x + 0.1f, y, 0, x, y + 0.1f, 0};
            // Each triangle maps to the texture corners (0,0), (1,0) and (0,1).
            const float t[6] = {0, 0, 1, 0, 0, 1};
            positions.insert(positions.end(), p, p + 9);
            uvs.insert(uvs.end(), t, t + 6);
        }
    }
};

struct Scene {
    testsupport::HeadlessGL gl{SIZE, SIZE};
    lang::Ptr<gr::EGL_Context> context{
        static_cast<gr::EGL_Context*>(gr::EGL_createContext(SIZE, SIZE, 0, testsupport::HeadlessGL::present))};
    lang::Ptr<gr::Texture> texture{context->createTexture(8, 8, 0, gr::SurfaceFormat::A8B8G8R8, nullptr, 0)};
    lang::Ptr<gr::Shader> shader{context->createShader("sprite", 0)};
    // The constructor body runs after all members exist, so the shader can take the texture here.
    Scene() { shader->setTexture("BASEMAP", texture); }
};

void BM_EGLPrimitiveTriangles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int usage = static_cast<int>(state.range(1));
    Scene scene;
    Triangles data(n);
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::FLOAT3);
    format.addTextureCoordinate(gr::VertexFormat::FLOAT2);
    // Three vertices per triangle; usage is the second benchmark argument.
    lang::Ptr<gr::Primitive> prim =
        scene.context->createPrimitive(gr::Primitive::PRIM_TRIANGLES, format, 3 * n, 0, usage);
    {
        // The braces end the lock's lifetime, so it is released before the primitive is given its
        // shader and rendered.
        gr::ContextObject::Lock lock(prim, gr::ContextObject::LOCK_WRITE);
        prim->setVertexData(gr::VertexFormat::POSITION, 0, data.positions.data(), gr::VertexFormat::FLOAT3, 3 * n);
        prim->setVertexData(gr::VertexFormat::TEXCOORD0, 0, data.uvs.data(), gr::VertexFormat::FLOAT2, 3 * n);
    }
    prim->setShader(scene.shader);
    scene.context->setOrthographicProjection();
    for (auto _ : state) {
        // begin returns the pass count. The primitive is rendered once per pass, so a multi-pass
        // shader is timed in full.
        const int passes = scene.shader->begin();
        for (int p = 0; p < passes; ++p) {
            scene.shader->beginPass(p);
            prim->render();
            scene.shader->endPass();
        }
        scene.shader->end();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The limit: the same vertex data in one raw draw call, state set once.
void BM_RawDrawArraysTriangles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene scene;
    Triangles data(n);
    // Only pass 0 is set up, once, outside the timed loop.
    scene.shader->begin();
    scene.shader->beginPass(0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The pointers point into data's vectors, which live until the function returns, past the last
    // draw.
    glVertexPointer(3, GL_FLOAT, 0, data.positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, data.uvs.data());
    for (auto _ : state) {
        glDrawArrays(GL_TRIANGLES, 0, 3 * n);
        glFinish();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    state.SetItemsProcessed(state.iterations() * n);
}

// Args: triangles, usage (0 buffer objects, 4 client memory).
BENCHMARK(BM_EGLPrimitiveTriangles)->Args({64, 0})->Args({64, 4})->Args({4096, 0})->Args({4096, 4});
BENCHMARK(BM_RawDrawArraysTriangles)->Arg(64)->Arg(4096);

void BM_StateCacheHits(benchmark::State& state) {
    Scene scene;
    // Scene is built first so a context exists. The values are then set once before the loop, so
    // each call in the loop repeats the value the state already holds.
    gr::EGL_State& s = gr::EGL_State::sm_current;
    s.setEnabled(GL_BLEND, true);
    s.setBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    s.bindTexture(1);
    for (auto _ : state) {
        s.setEnabled(GL_BLEND, true);
        s.setBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        s.bindTexture(1);
    }
    // Three set calls per iteration are counted as items.
    state.SetItemsProcessed(state.iterations() * 3);
}

// The same three changes made on GL every time.
void BM_RawGLStateCalls(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, 1);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

// Every call changes the value, so each one goes through to GL.
void BM_StateCacheMisses(benchmark::State& state) {
    Scene scene;
    gr::EGL_State& s = gr::EGL_State::sm_current;
    bool on = false;
    for (auto _ : state) {
        // on flips every iteration, so the values alternate; for example the bound texture goes 1,
        // 2, 1, 2.
        on = !on;
        s.setEnabled(GL_BLEND, on);
        s.setBlendFunc(on ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        s.bindTexture(on ? 1 : 2);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

// The same alternating changes made on GL directly.
void BM_RawGLStateChanges(benchmark::State& state) {
    Scene scene;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        // GL has separate enable and disable calls, so the raw version branches where setEnabled
        // takes a flag.
        if (on)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glBlendFunc(on ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, on ? 1 : 2);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

BENCHMARK(BM_StateCacheHits);
BENCHMARK(BM_RawGLStateCalls);
BENCHMARK(BM_StateCacheMisses);
BENCHMARK(BM_RawGLStateChanges);

} // namespace
