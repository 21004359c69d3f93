// The physics part of the game's frame (fixed step, contact damage with its
// script callbacks, the sleep rule, the mirror into the script tables) against
// bare b2World::Step on an identical world. Each iteration drops a fresh scene
// and runs the first 20 frames of its fall and landing, while everything moves;
// or, at the object cap, takes the bottom row from under a sleeping wall.

#include "common/BenchGame.h"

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

    // The scene's blocks with strength, as a level's script makes them,
    // awake or made asleep as the sample game makes its towers.
    void build(const std::vector<Box>& boxes, bool asleep = false) {
        clearWorld();
        std::string source = "objects.world = {} createBox('ground', '', 0, " + std::to_string(GROUND_Y + 0.5f) +
                             ", 400, 1, 0, 0.6, 0, true, false, 0) ";
        for (size_t i = 0; i < boxes.size(); ++i) {
            const std::string name = "'b" + std::to_string(i) + "'";
            source += "createBox(" + name + ", '', " + std::to_string(boxes[i].x) + ", " + std::to_string(boxes[i].y) +
                      ", 1, 1, 1, 0.6, 0, true, false, 0) objects.world[" + name + "].strength = 1000 ";
            if (asleep)
                source += "setSleeping(" + name + ", true) ";
        }
        run(source);
    }
};

// The largest level there can be: 50 columns of 100 unit boxes on the
// ground, the last column two short (5,000 objects with the ground). The
// bottom row comes first, the first column after it.
constexpr int WALL_COLUMNS = 50;
constexpr int WALL_HEIGHT = 100;

std::vector<Box> wall() {
    std::vector<Box> boxes;
    for (int row = 0; row < WALL_HEIGHT; ++row) {
        for (int column = 0; column < WALL_COLUMNS; ++column) {
            if (column < WALL_COLUMNS - 1 || row < WALL_HEIGHT - 2)
                boxes.push_back(Box{column + 0.5f, GROUND_Y - 0.5f - row});
        }
    }
    return boxes;
}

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

// The scene straight on Box2D in the world, emptied first, with the bodies
// the game makes, awake or asleep; the boxes' bodies in the scene's order.
std::vector<b2Body*> makeScene(b2World& world, const std::vector<Box>& boxes, bool awake) {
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
    std::vector<b2Body*> bodies;
    for (const Box& box : boxes) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(box.x, box.y);
        def.angularDamping = 1;
        def.awake = awake;
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1;
        fixture.friction = 0.6f;
        bodies.push_back(world.CreateBody(&def));
        bodies.back()->CreateFixture(&fixture);
    }
    return bodies;
}

// The same world straight on Box2D. Like the game's, the world is emptied
// and filled again for each scene: a fresh one steps much faster while its
// memory is still in allocation order.
void BM_Box2DStep(benchmark::State& bench) {
    const std::vector<Box> boxes = pyramid(static_cast<int>(bench.range(0)));
    b2World world(b2Vec2(0, 20));
    for (auto _ : bench) {
        bench.PauseTiming();
        makeScene(world, boxes, true);
        bench.ResumeTiming();
        for (int frame = 0; frame < FRAMES; ++frame)
            world.Step(STEP, 10, 10);
    }
    bench.counters["bodies"] = static_cast<double>(boxes.size());
}

// The frame in which the bottom row of the sleeping wall leaves the world,
// removed by the script: the whole wall wakes and takes its first step down.
void BM_WallWakeFrame(benchmark::State& bench) {
    Game game;
    game.run("function removeRow() for i = 0, " + std::to_string(WALL_COLUMNS - 1) +
             " do removeObject('b' .. i) end end");
    for (auto _ : bench) {
        bench.PauseTiming();
        game.build(wall(), true);
        // Box2D finds the pairs of shapes in a first step, with all asleep.
        game.game->update(STEP);
        bench.ResumeTiming();
        game.run("removeRow()");
        game.game->update(STEP);
    }
    bench.counters["bodies"] = static_cast<double>(wall().size());
}

// The same on bare Box2D, had it found the wall's contacts touching: the
// row destroyed, every body woken as Box2D wakes a touching group, one step.
void BM_WallBox2DWake(benchmark::State& bench) {
    const std::vector<Box> boxes = wall();
    b2World world(b2Vec2(0, 20));
    for (auto _ : bench) {
        bench.PauseTiming();
        const std::vector<b2Body*> bodies = makeScene(world, boxes, false);
        world.Step(STEP, 10, 10);
        bench.ResumeTiming();
        for (int i = 0; i < WALL_COLUMNS; ++i)
            world.DestroyBody(bodies[i]);
        for (b2Body* body = world.GetBodyList(); body; body = body->GetNext())
            body->SetAwake(true);
        world.Step(STEP, 10, 10);
    }
    bench.counters["bodies"] = static_cast<double>(boxes.size());
}

BENCHMARK(BM_WallWakeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WallBox2DWake)->Unit(benchmark::kMillisecond);

// Pyramids of that many boxes.
#define PHYSICS_SCENES Arg(210)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)

BENCHMARK(BM_GameFrame)->PHYSICS_SCENES;
BENCHMARK(BM_Box2DStep)->PHYSICS_SCENES;

} // namespace
