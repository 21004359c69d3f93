// The game's presentation against its baselines: the world pass over 500
// named objects beside one batched sweep of the same sprites through the
// context; clipping a text of 1 000 and 10 000 characters, and one unbroken
// word of 16 384 and 1 048 576, beside one width of the whole text (the
// ratio must stay as the text grows, words or not); 1 000 particles
// updated and drawn beside the same arithmetic and draws over a plain vector;
// theme sprites moved by name among 10 and 1 000 beside a call that does
// nothing.

#include <Particles.h>
#include <TextClipper.h>
#include <WorldView.h>

#include "common/BenchGame.h"

#include "support/ImageFiles.h"

#include <datapack/Packer.h>
#include <game/BitmapFont.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gr/RenderState2D.h>
#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_createContext.h>
#include <lang/Ptr.h>

#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using gamecore::Particles;
using gamecore::TextClipper;
using gamecore::WorldView;

namespace {

constexpr int WIDTH = 256;
constexpr int HEIGHT = 128;
constexpr int OBJECTS = 500;
constexpr int PARTICLES = 1000;
constexpr float STEP = 1.0f / 30;

const game::Anchor AT_PIVOT(game::Anchor::VERTICAL_VPIVOT, game::Anchor::HORIZONTAL_HPIVOT);

// A game object with one sheet of a 2 x 2 sprite "s" whose pivot is its
// middle: small, so that the rasteriser's share stays small.
struct Game : BenchGame {
    Game() : BenchGame(WIDTH, HEIGHT) {
        data.write("images/s.png", testsupport::columnsPng(16, 16, {0xFF0000FF, 0x00FF00FF}));
        datapack::pack(data.write("sheet.txt", "sheet images/s.dat s.png\nsprite s 0 0 2 2 1 1\n"), data.path(),
                       datapack::WriteOptions());
        resources->setPath(data.path().c_str());
        resources->createSpriteSheet("images/s.dat", false);
        start("objects.world = {} objects.joints = {} function calculatePlaytime() end");
    }

    game::Sprite* sprite() { return resources->getSprite("s"); }
};

// Where object i lies, in world units: spread over the screen.
float objectX(int i) { return 0.2f + static_cast<float>(i % 25) * 0.5f; }
float objectY(int i) { return 0.2f + static_cast<float>(i / 25) * 0.3f; }

void BM_DrawWorld(benchmark::State& state) {
    Game g;
    std::string source;
    // Static and moving ones, some in front.
    for (int i = 0; i < OBJECTS; ++i)
        source += "createBox('o" + std::to_string(i) + "', 's', " + std::to_string(objectX(i)) + ", " +
                  std::to_string(objectY(i)) + ", 0.4, 0.4, " + (i % 2 ? "1" : "0") + ", 0, 0, true, false, " +
                  (i % 10 ? "0" : "6") + ") ";
    g.run(source);
    for (auto _ : state) {
        g.run("drawGameNative()");
        g.context->getBatcher().flush();
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

void BM_DrawWorldBaseline(benchmark::State& state) {
    Game g;
    game::Sprite* sprite = g.sprite();
    gr::RenderState2D& s = g.context->getRenderState2D();
    for (auto _ : state) {
        for (int i = 0; i < OBJECTS; ++i) {
            s.pivot = math::float2(1, 1);
            sprite->draw(g.context, 20 * objectX(i), 20 * objectY(i), AT_PIVOT);
        }
        g.context->getBatcher().flush();
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

// Sentences of words of 2 to 9 letters, about length characters.
lang::String prose(int length) {
    static const char* const words[] = {"the", "quick", "brown", "fox",  "jumps",  "over",  "a",         "lazy",
                                        "dog", "while", "birds", "sing", "loudly", "above", "everything"};
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < length; ++i)
        text += std::string(words[i % 15]) + (i % 11 == 10 ? ".\n" : " ");
    text.resize(static_cast<size_t>(length));
    return lang::String(text.c_str());
}

// Prose, or with state.range(1) one word of as many letters.
lang::String clipped(const benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    return state.range(1) ? lang::String(std::string(static_cast<size_t>(length), 'w').c_str()) : prose(length);
}

struct FontScene {
    testsupport::TempDir dir;
    testsupport::HeadlessGL gl{64, 32};
    lang::Ptr<gr::EGL_Context> context{
        static_cast<gr::EGL_Context*>(gr::EGL_createContext(64, 32, 0, testsupport::HeadlessGL::present))};
    lang::Ptr<game::BitmapFont> font;

    FontScene() {
        datapack::pack(dir.write("font.txt", "font f.dat f.png 11 1 builtin\n"), dir.path(), {});
        font = new game::BitmapFont(context, dir.file("f.dat").c_str());
    }
};

void BM_ClipText(benchmark::State& state) {
    FontScene scene;
    const lang::String text = clipped(state);
    lang::Array<TextClipper::Line> lines;
    for (auto _ : state) {
        TextClipper::clip(
            text, 300, [&](const lang::String& piece) { return scene.font->getStringWidth(piece, 0, INT_MAX); },
            [&] { return scene.font->getTracking(); }, lines);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ClipTextBaseline(benchmark::State& state) {
    FontScene scene;
    const lang::String text = clipped(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.font->getStringWidth(text, 0, INT_MAX));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A long-lived, turning, shrinking effect of one sprite, standing still so
// that the particles stay on the screen.
const char EFFECT[] = "particleTable = {particles = {p = {gravityX = 0, gravityY = 0, minVelX = 0, maxVelX = 0, "
                      "    minVelY = 0, maxVelY = 0, minAngleVel = -1, maxAngleVel = 1, minScaleBegin = 1, "
                      "    maxScaleBegin = 2, minScaleEnd = 0.5, maxScaleEnd = 1, lifeTime = 1000000, "
                      "    sheet = 's', sprites = {'s'}}}}";

void BM_Particles(benchmark::State& state) {
    Game g;
    g.run(EFFECT);
    // Particles of their own on the game table, the script global from now on.
    const WorldView view{1, 0, -128};
    lang::Ptr<Particles> own = new Particles(&g.state, *g.game, &view, g.resources);
    g.run("_G.particles.addParticles('p', " + std::to_string(PARTICLES) + ", 128, -64, 256, 128, 0, true, false)");
    Particles& particles = *own;
    for (auto _ : state) {
        particles.update(STEP, false);
        particles.draw(g.context, true);
        g.context->getBatcher().flush();
    }
    state.SetItemsProcessed(state.iterations() * PARTICLES);
}

struct PlainParticle {
    float x, y, vx, vy, angle, spin, scaleBegin, scaleEnd, scale, age, lifeTime;
};

void BM_ParticlesBaseline(benchmark::State& state) {
    Game g;
    game::Sprite* sprite = g.sprite();
    std::vector<PlainParticle> particles;
    for (int i = 0; i < PARTICLES; ++i) {
        const float f = static_cast<float>(i) / PARTICLES;
        particles.push_back({256 * f, -128 * f, 0, 0, 0, 2 * f - 1, 1 + f, 0.5f, 1 + f, 0, 1000000});
    }
    gr::RenderState2D& s = g.context->getRenderState2D();
    const float gravity = 0;
    for (auto _ : state) {
        for (PlainParticle& p : particles) {
            p.age += STEP;
            p.vy += gravity * STEP;
            p.x += p.vx * STEP;
            p.y += p.vy * STEP;
            p.angle += p.spin * STEP;
            p.scale = p.scaleBegin + p.age / p.lifeTime * (p.scaleEnd - p.scaleBegin);
        }
        for (const PlainParticle& p : particles) {
            s.rotation = p.angle;
            s.transform[0] = s.transform[3] = std::cos(p.angle);
            s.transform[1] = std::sin(p.angle);
            s.transform[2] = -s.transform[1];
            s.scale = math::float2(p.scale, p.scale);
            s.pivot = math::float2(1, 1);
            sprite->draw(g.context, p.x / p.scale, (p.y + 128) / p.scale, AT_PIVOT);
        }
        g.context->getBatcher().flush();
    }
    state.SetItemsProcessed(state.iterations() * PARTICLES);
}

// Theme sprites moved by name, as drifting clouds are, the last of n in
// their layer beside a native call that does nothing: the ratio must stay
// as n grows.
void themeSpriteCalls(benchmark::State& state, const char* call) {
    Game g;
    const std::string last = "'c" + std::to_string(state.range(0)) + "'";
    g.run("blockTable = {themes = {t = {color = {r = 0, g = 0, b = 0}, groundColor = {r = 0, g = 0, b = 0}, "
          "    bgLayers = {{'sky', 's'}}, fgLayers = {}}}} setTheme('t') "
          "for i = 1, " +
          std::to_string(state.range(0)) +
          " do createThemeSprite('c' .. i, 's', i, 0, 1, 1, 0, 0) end "
          "function calls() for i = 1, 100 do " +
          call + "(" + last + ", i, 0, 1, 1, 0, 0) end end");
    for (auto _ : state)
        g.run("calls()");
    state.SetItemsProcessed(state.iterations() * 100);
}

void BM_ModifyThemeSprite(benchmark::State& state) { themeSpriteCalls(state, "modifyThemeSprite"); }

void BM_ModifyThemeSpriteBaseline(benchmark::State& state) { themeSpriteCalls(state, "drawSome"); }

} // namespace

BENCHMARK(BM_DrawWorld);
BENCHMARK(BM_DrawWorldBaseline);
BENCHMARK(BM_ClipText)->Args({1000, 0})->Args({10000, 0})->Args({16384, 1})->Args({1 << 20, 1});
BENCHMARK(BM_ClipTextBaseline)->Args({1000, 0})->Args({10000, 0})->Args({16384, 1})->Args({1 << 20, 1});
BENCHMARK(BM_Particles);
BENCHMARK(BM_ParticlesBaseline);
BENCHMARK(BM_ModifyThemeSprite)->Arg(10)->Arg(1000);
BENCHMARK(BM_ModifyThemeSpriteBaseline)->Arg(10)->Arg(1000);
