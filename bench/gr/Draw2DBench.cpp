/*
 * Times drawing many rotated sprites on a headless GL surface three ways: through the context's
 * Image::draw and batcher, through a hand-written loop that refills one vertex array every
 * iteration, and through one glDrawArrays of quads built before timing. All three take each
 * sprite's place and angle from placement(i), so for equal arguments they draw the same geometry.
 * Each benchmark builds its own Scene, so GL and context state start fresh for every run. Every
 * timed iteration ends in glFinish, so work the GPU still has queued is counted in that iteration.
 */
#include "support/HeadlessGL.h"

#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_createContext.h>

#include <GLES/gl.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int SIZE = 512;

// Members are built in declaration order, so gl exists before the context is created, and the
// image is made from that context; destruction runs in reverse.
struct Scene {
    testsupport::HeadlessGL gl{SIZE, SIZE};
    lang::Ptr<gr::EGL_Context> context{
        static_cast<gr::EGL_Context*>(gr::EGL_createContext(SIZE, SIZE, 0, testsupport::HeadlessGL::present))};
    // The 16x16 size matches the 0, 0, 16, 16 source rectangle that BM_SpritesThroughContext
    // passes to draw.
    lang::Ptr<gr::Image> image{context->createImage(16, 16, 0, gr::SurfaceFormat::A8B8G8R8, nullptr)};
};

// Sprite i's place and turn, the same for the context and the raw baseline.
struct Placement {
    float x, y, angle;
};

Placement placement(int i) {
    // SIZE - 32 = 480 keeps x and y in 0..479, and the angle runs from 0 to 0.627 radians. For i =
    // 10: x = 370 % 480 = 370, y = 530 % 480 = 50, angle = 0.01.
    return {static_cast<float>(i * 37 % (SIZE - 32)), static_cast<float>(i * 53 % (SIZE - 32)), 0.001f * (i % 628)};
}

// The baselines' GL state, set once: the image's shader and texture, and
// client arrays of positions (3 floats) and texture coordinates (2 floats).
class RawDraw {
public:
    // The caller's arrays must outlive this object and stay at the same address; GL reads client
    // arrays at draw time, so the hand-written loop can keep writing into them after construction.
    RawDraw(Scene& scene, const float* positions, const float* uvs)
        : m_shader(scene.context->createShader("sprite-alpha", 0)) {
        m_shader->setTexture("BASEMAP", scene.image->getTexture());
        scene.context->setOrthographicProjection();
        m_shader->begin();
        m_shader->beginPass(0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions);
        glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    }
    // As a const local, it runs when the benchmark function returns, after the timed loop.
    ~RawDraw() {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        m_shader->end();
    }

private:
    lang::Ptr<gr::Shader> m_shader;
};

// Args: sprites, side in pixels (0: no fragments, the CPU cost alone).
void BM_SpritesThroughContext(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const float side = static_cast<float>(state.range(1));
    Scene scene;
    gr::RenderState2D& s = scene.context->getRenderState2D();
    // The pivot is the centre of the side-by-side quad; the baselines rotate about the same point,
    // p + h.
    s.pivot = math::float2(side / 2, side / 2);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            const Placement p = placement(i);
            s.rotation = p.angle;
            // The 2x2 transform is [cos, sin, -sin, cos]; angle 0 gives [1, 0, -0, 1].
            s.transform[0] = std::cos(p.angle);
            s.transform[1] = std::sin(p.angle);
            s.transform[2] = -s.transform[1];
            s.transform[3] = s.transform[0];
            scene.image->draw(scene.context, p.x, p.y, 0, 0, 16, 16, side, side);
        }
        // The flush sends the batched sprites to GL inside the timed loop, so their submission is
        // counted in the time.
        scene.context->getBatcher().flush();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// What the batcher replaces: a hand-written loop that turns each sprite's four
// corners into device coordinates, fills one vertex array and draws it with
// one call, state set once. The 0-pixel case judges the batcher's CPU cost.
void BM_HandWrittenSprites(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const float side = static_cast<float>(state.range(1));
    Scene scene;
    // Each sprite is 6 vertices: 18 position floats (3 each) and 12 texture floats (2 each). For n
    // = 10000 that is 180000 and 120000 floats, sized once and never resized.
    std::vector<float> positions(18 * static_cast<size_t>(n));
    std::vector<float> uvs(12 * static_cast<size_t>(n));
    const RawDraw draw(scene, positions.data(), uvs.data());
    const float h = side / 2;
    // Corner k's offset from the sprite centre: bit 0 picks the x side and bit 1 the y side. For
    // example k = 3 gives (side - h, side - h) = (h, h).
    const float lx[4] = {-h, side - h, -h, side - h};
    const float ly[4] = {-h, -h, side - h, side - h};
    // Two triangles, 0-1-2 and 2-1-3, share the edge from corner 1 to corner 2.
    const int order[6] = {0, 1, 2, 2, 1, 3};
    for (auto _ : state) {
        float* pos = positions.data();
        float* uv = uvs.data();
        for (int i = 0; i < n; ++i) {
            const Placement p = placement(i);
            const float c = std::cos(p.angle), sn = std::sin(p.angle);
            float corner[4][2];
            for (int k = 0; k < 4; ++k) {
                // Rotates the corner about (p.x + h, p.y + h), then maps pixels 0..SIZE to -1..1
                // with y flipped. With SIZE = 512, pixel x 256 gives 0 and pixel y 0 gives 1.
                corner[k][0] = (p.x + h + c * lx[k] - sn * ly[k]) * (2.f / SIZE) - 1;
                corner[k][1] = 1 - (p.y + h + sn * lx[k] + c * ly[k]) * (2.f / SIZE);
            }
            // Texture coordinates come from k in the same way: corner 3 gets (1, 1).
            for (const int k : order) {
                *pos++ = corner[k][0];
                *pos++ = corner[k][1];
                *pos++ = 0.001f;
                *uv++ = static_cast<float>(k & 1);
                *uv++ = static_cast<float>(k >> 1);
            }
        }
        glDrawArrays(GL_TRIANGLES, 0, 6 * n);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The limit: the same quads, built once, in one raw draw call.
void BM_RawDrawArraysSprites(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const float side = static_cast<float>(state.range(1));
    Scene scene;
    std::vector<float> positions;
    std::vector<float> uvs;
    // The same corner order as {0, 1, 2, 2, 1, 3} in the hand-written loop, given as points of the
    // unit square.
    const float corner[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < n; ++i) {
        const Placement p = placement(i);
        const float c = std::cos(p.angle), sn = std::sin(p.angle), h = side / 2;
        for (const auto& k : corner) {
            // Offset from the sprite centre: with side 16, corner (1, 0) gives (8, -8).
            const float dx = k[0] * side - h, dy = k[1] * side - h;
            const float x = p.x + h + c * dx - sn * dy, y = p.y + h + sn * dx + c * dy;
            // The vectors may reallocate while they grow, so RawDraw takes their pointers only
            // after the loop has finished.
            positions.insert(positions.end(), {x * 2 / SIZE - 1, 1 - y * 2 / SIZE, 0.001f});
            uvs.insert(uvs.end(), {k[0], k[1]});
        }
    }
    const RawDraw draw(scene, positions.data(), uvs.data());
    for (auto _ : state) {
        // Only the draw call and the wait are timed; no vertex data is touched here.
        glDrawArrays(GL_TRIANGLES, 0, 6 * n);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The 1,000-sprite case gives per-sprite costs by difference from the 10,000.
void spriteArgs(benchmark::internal::Benchmark* b) {
    // Real time is used because glFinish waits on the GPU, which CPU time would not count. The
    // 16-pixel case adds fill cost.
    b->Args({10000, 16})->Args({10000, 0})->Args({1000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SpritesThroughContext)->Apply(spriteArgs);
BENCHMARK(BM_HandWrittenSprites)->Apply(spriteArgs);
// No 1,000-sprite case here: nothing per sprite is done inside the timed loop.
BENCHMARK(BM_RawDrawArraysSprites)->Args({10000, 16})->Args({10000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
