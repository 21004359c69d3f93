// The physics part of the game's frame (fixed step, contact damage with its
// script callbacks, the sleep rule, the mirror into the script tables) against
// bare b2World::Step on an identical world. Each iteration drops a fresh scene
// and runs the first 20 frames of its fall and landing, while everything moves.

#include "BenchGame.h"

#include <box2d/box2d.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int FRAMES = 20;
constexpr float STEP = 1.0f / 30;
constexpr float GROUND_Y = 30;

struct Box {
    float x;
    float y;
};

// A pyramid of count unit boxes, one unit above the ground: rows of n,
// n - 1, ... from the bottom, the top row cut short where the count ends.
std::vector<Box> pyramid(int count) {
    int rows = 0;
    while (rows * (rows + 1) / 2 < count)
        ++rows;
    std::vector<Box> boxes;
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < rows - row && static_cast<int>(boxes.size()) < count; ++i)
            boxes.push_back(Box{i + 0.5f * row, GROUND_Y - 1.5f - row});
    }
    return boxes;
}

// A game object with physics on and scripts that do nothing.
struct Game : BenchGame {
    Game() : BenchGame(64, 32) {
        start("objects.world = {} objects.joints = {} enableMenuParticles = false "
              "blockTable = {damageFactors = {}} scoreTable = {blocks = {score = 0}} "
              "function removeBlocks() end function update() end function blockCollision() end "
              "function calculatePlaytime() end setPhysicsEnabled(true) setLevelLimits(-1000, 0, 1000, 0)");
    }

    // The scene's blocks with strength, as a level's script makes them.
    void build(const std::vector<Box>& boxes) {
        clearWorld();
        std::string source = "objects.world = {} createBox('ground', '', 0, " + std::to_string(GROUND_Y + 0.5f) +
                             ", 400, 1, 0, 0.6, 0, true, false, 0) ";
        for (size_t i = 0; i < boxes.size(); ++i) {
            const std::string name = "'b" + std::to_string(i) + "'";
            source += "createBox(" + name + ", '', " + std::to_string(boxes[i].x) + ", " + std::to_string(boxes[i].y) +
                      ", 1, 1, 1, 0.6, 0, true, false, 0) objects.world[" + name + "].strength = 1000 ";
        }
        run(source);
    }
};

void BM_GameFrame(benchmark::State& bench) {
    const std::vector<Box> boxes = pyramid(static_cast<int>(bench.range(0)));
    Game game;
    for (auto _ : bench) {
        bench.PauseTiming();
        game.build(boxes);
        bench.ResumeTiming();
        for (int frame = 0; frame < FRAMES; ++frame)
            game.game->update(STEP);
    }
    bench.counters["bodies"] = static_cast<double>(boxes.size());
}

// The same world straight on Box2D, with the bodies the game makes. Like the
// game's, the world is emptied and filled again for each scene: a fresh one
// steps much faster while its memory is still in allocation order.
void BM_Box2DStep(benchmark::State& bench) {
    const std::vector<Box> boxes = pyramid(static_cast<int>(bench.range(0)));
    b2World world(b2Vec2(0, 20));
    for (auto _ : bench) {
        bench.PauseTiming();
        while (b2Body* body = world.GetBodyList())
            world.DestroyBody(body);
        b2BodyDef groundDef;
        groundDef.position.Set(0, GROUND_Y + 0.5f);
        groundDef.angularDamping = 1;
        b2PolygonShape groundShape;
        groundShape.SetAsBox(200, 0.5f);
        world.CreateBody(&groundDef)->CreateFixture(&groundShape, 0)->SetFriction(0.6f);
        b2PolygonShape shape;
        shape.SetAsBox(0.5f, 0.5f);
        for (const Box& box : boxes) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(box.x, box.y);
            def.angularDamping = 1;
            b2FixtureDef fixture;
            fixture.shape = &shape;
            fixture.density = 1;
            fixture.friction = 0.6f;
            world.CreateBody(&def)->CreateFixture(&fixture);
        }
        bench.ResumeTiming();
        for (int frame = 0; frame < FRAMES; ++frame)
            world.Step(STEP, 10, 10);
    }
    bench.counters["bodies"] = static_cast<double>(boxes.size());
}

// Pyramids of that many boxes.
#define PHYSICS_SCENES Arg(210)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)

BENCHMARK(BM_GameFrame)->PHYSICS_SCENES;
BENCHMARK(BM_Box2DStep)->PHYSICS_SCENES;

} // namespace
