// The busiest sample level (the third: ice, stone, a spring and the snow)
// while its first shot knocks it about, built from the game's own level file,
// block table and game logic: the physics step (contact damage, the script's
// collision callbacks, the collision filter) and the whole frame step without
// the script's own frame (with the mirror into the script tables and the
// script's removeBlocks), each beside bare Box2D on a copy of the same world.
// Sprite sheets and sounds are not loaded: the script's sounds are off and
// its particle effects are not made.

#include "BenchGame.h"
#include "common/WorldCopy.h"

#include <box2d/box2d.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

using core::GameObject;

namespace {

constexpr float STEP = 1.0f / 30;
// From the shot's release until the towers have come down.
constexpr int PHYSICS_FRAMES = 45;

std::string dataFile(const std::string& name) {
    std::ifstream in(std::string(KIVO_SOURCE_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The level's world as the level select builds it, and its first shot
// launched as a drag of (106, -38) pixels releases it.
const char SHOT[] = "function startShot() "
                    "  objects.world = {} objects.joints = {} "
                    "  objects.physicsToWorld = level.physicsToWorld objects.counts = level.counts "
                    "  play = { id = 'level3', gems = 0, jointed = {}, t = 0, time = 0, hits = 0, "
                    "           shots = level.counts.shots, shot = 1 } "
                    "  for _, name in ipairs(sortedKeys(level.joints)) do "
                    "    play.jointed[level.joints[name].end1] = true play.jointed[level.joints[name].end2] = true "
                    "  end "
                    "  for _, name in ipairs(sortedKeys(level.world)) do createBlock(name, level.world[name]) end "
                    "  for _, name in ipairs(sortedKeys(level.joints)) do createLevelJoint(level.joints[name]) end "
                    "  setLevelLimits(-10, 0, 90, 0) "
                    "  setPhysicsSimulationScale(objects.physicsToWorld / PIXELS_PER_UNIT) "
                    "  setPhysicsEnabled(true) setGameOn(true) "
                    "  scoreTable = { blocks = { score = 0 }, kivo = 0, bonus = 0 } "
                    "  launch(-106, 38) "
                    "end";

// The game with the sample's block table, third level and game logic, its
// own frame left out.
struct LevelGame : BenchGame {
    LevelGame() : BenchGame(64, 32) {
        start(dataFile("scripts/blocks.lua"));
        run("blockTable = { definitions = definitions, damageFactors = damageFactors, themes = themes } "
            "definitions = nil damageFactors = nil themes = nil");
        run(dataFile("levels/level3.lua"));
        run("level = { world = world, joints = joints, counts = counts, physicsToWorld = physicsToWorld } "
            "world = nil joints = nil");
        run(dataFile("scripts/gamelogic.lua"));
        run("settings = { audioEnabled = false, broken = 0, playtime = 0 } achievements = {} enableMenuParticles = false "
            "particles = { addParticles = function() end } "
            "function update() end");
        run(SHOT);
    }

    // The level built again and its first shot on its way.
    void startShot() {
        clearWorld();
        run("startShot()");
    }
};

// One frame of a shot, and the world it steps.
struct ShotFrame {
    std::function<void()> frame;
    b2World* world;
};

// What a shot's steps found in its world: the contacts Box2D keeps, those
// touching and the awake bodies, summed over the steps, and a trace of them
// weighted by the step's number, which differs when two runs differ in a
// step where the sums do not.
struct WorldCounts {
    double steps = 0;
    double contacts = 0;
    double touching = 0;
    double awake = 0;
    double trace = 0;

    void add(b2World& world) {
        ++steps;
        double touchingNow = 0;
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
            touchingNow += c->IsTouching() ? 1 : 0;
        double awakeNow = 0;
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
            awakeNow += b->IsAwake() ? 1 : 0;
        contacts += world.GetContactCount();
        touching += touchingNow;
        awake += awakeNow;
        trace += steps * (world.GetContactCount() * 1e6 + touchingNow * 1e3 + awakeNow);
    }
};

// Runs PHYSICS_FRAMES frames of the level's first shot, from its launch,
// again and again. Untimed, makeFrame gets the game once the shot is
// launched and returns what one frame does and the world it steps; the first
// run counts, per step, what the world holds (outside the measured steps).
void timeShot(benchmark::State& bench, const std::function<ShotFrame(LevelGame&)>& makeFrame) {
    LevelGame game;
    WorldCounts counts;
    for (auto _ : bench) {
        bench.PauseTiming();
        game.startShot();
        const ShotFrame shot = makeFrame(game);
        const bool counted = counts.steps == 0;
        bench.ResumeTiming();
        for (int i = 0; i < PHYSICS_FRAMES; ++i) {
            shot.frame();
            if (counted)
                counts.add(*shot.world);
        }
    }
    // What the shot did: the objects left and the score; per step, the
    // contacts, the touching ones and the awake bodies.
    game.run("benchLeft = 0 for _ in pairs(objects.world) do benchLeft = benchLeft + 1 end "
             "benchScore = totalScore()");
    bench.counters["left"] = game.game->getNumber("benchLeft");
    bench.counters["score"] = game.game->getNumber("benchScore");
    bench.counters["contacts"] = counts.contacts / counts.steps;
    bench.counters["touching"] = counts.touching / counts.steps;
    bench.counters["awake"] = counts.awake / counts.steps;
    bench.counters["trace"] = counts.trace;
}

// The game's own world stepped as the frame step steps it, without the
// script's removeBlocks (common/WorldCopy.h).
void BM_LevelPhysics(benchmark::State& bench) {
    timeShot(bench, [](LevelGame& game) {
        auto step = std::make_shared<GameWorldStep>(*game.game, *game.world());
        return ShotFrame{[step] { step->step(STEP); }, game.world()};
    });
}

void BM_LevelFrameStep(benchmark::State& bench) {
    timeShot(bench, [](LevelGame& game) {
        GameObject* lua = game.game;
        return ShotFrame{[lua] { lua->update(STEP); }, game.world()};
    });
}

// The baseline: bare Box2D on a copy of the same world, which switches off
// the contacts that the game's damage does in the same run of the game's
// world, found once.
void BM_LevelRawStep(benchmark::State& bench) {
    DisabledContacts disabled;
    bool found = false;
    timeShot(bench, [&disabled, &found](LevelGame& game) {
        if (!found) {
            GameWorldStep step(*game.game, *game.world());
            for (int i = 0; i < PHYSICS_FRAMES; ++i) {
                step.step(STEP);
                disabled.push_back(step.disabledContacts());
            }
            game.startShot();
            found = true;
        }
        GameObject* lua = game.game;
        auto copy = std::make_shared<WorldCopy>(
            *game.world(), [lua](b2Joint* j) { return gameSpring(*lua, j); }, disabled);
        return ShotFrame{[copy] { copy->step(STEP); }, &copy->world()};
    });
}

BENCHMARK(BM_LevelPhysics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFrameStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelRawStep)->Unit(benchmark::kMillisecond);

} // namespace
