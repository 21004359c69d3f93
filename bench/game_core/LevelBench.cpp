// The sample levels while their first shot knocks them about, each built
// from the game's own level file, block table and game logic: the game's
// whole frame step without the script's own frame (its physics step with the
// contact damage, the script's collision callbacks and removeBlocks, the
// mirror into the script tables) beside bare Box2D on a copy of the same
// world that does what the game did to its world in the same shot (the
// contacts it switched off, the blocks it removed, the speeds it set), so
// that both step the same bodies. Sprite sheets and sounds are not loaded:
// the script's sounds are off and its particle effects are not made.

#include "BenchGame.h"
#include "common/WorldCopy.h"

#include <box2d/box2d.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

using gamecore::GameObject;

namespace {

constexpr float STEP = 1.0f / 30;
// From the shot's release until the towers have come down.
constexpr int PHYSICS_FRAMES = 45;
constexpr int LEVELS = 4;

std::string dataFile(const std::string& name) {
    std::ifstream in(std::string(KIVO_SOURCE_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The level's world as the level select builds it, and its first shot
// launched as a drag of (106, -38) pixels releases it.
const char SHOT[] = "function startShot() "
                    "  objects.world = {} objects.joints = {} "
                    "  objects.physicsToWorld = level.physicsToWorld objects.counts = level.counts "
                    "  play = { id = level.id, gems = 0, jointed = {}, t = 0, time = 0, hits = 0, "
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

// The game with the sample's block table, the level's file and the game
// logic, its own frame left out.
struct LevelGame : BenchGame {
    explicit LevelGame(int number) : BenchGame(64, 32) {
        const std::string id = "level" + std::to_string(number);
        start(dataFile("scripts/blocks.lua"));
        run("blockTable = { definitions = definitions, damageFactors = damageFactors, themes = themes } "
            "definitions = nil damageFactors = nil themes = nil");
        run(dataFile("levels/" + id + ".lua"));
        run("level = { id = '" + id +
            "', world = world, joints = joints or {}, counts = counts, physicsToWorld = physicsToWorld } "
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

    void frame() { game->update(STEP); }
};

// What a shot's steps found in its world: the bodies, the contacts Box2D
// keeps, those touching and the awake bodies, summed over the steps, and a
// trace of them weighted by the step's number, which differs when two runs
// differ in a step where the sums do not; and the sum of the bodies'
// coordinates over the steps, which differs when they moved otherwise.
struct WorldCounts {
    double steps = 0;
    double bodies = 0;
    double contacts = 0;
    double touching = 0;
    double awake = 0;
    double trace = 0;
    double places = 0;

    void add(b2World& world) {
        ++steps;
        double touchingNow = 0;
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
            touchingNow += c->IsTouching() ? 1 : 0;
        double awakeNow = 0;
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            awakeNow += b->IsAwake() ? 1 : 0;
            places += b->GetPosition().x + b->GetPosition().y;
        }
        bodies += world.GetBodyCount();
        contacts += world.GetContactCount();
        touching += touchingNow;
        awake += awakeNow;
        trace += steps * (world.GetBodyCount() * 1e9 + world.GetContactCount() * 1e6 + touchingNow * 1e3 + awakeNow);
    }

    void report(benchmark::State& bench) const {
        bench.counters["bodies"] = bodies / steps;
        bench.counters["contacts"] = contacts / steps;
        bench.counters["touching"] = touching / steps;
        bench.counters["awake"] = awake / steps;
        bench.counters["trace"] = trace;
    }
};

// The game's whole frame step, PHYSICS_FRAMES frames of the level's first
// shot from its launch, again and again; the first run counts, per step,
// what the world holds (outside the measured steps).
void BM_LevelFrameStep(benchmark::State& bench) {
    LevelGame game(static_cast<int>(bench.range(0)));
    WorldCounts counts;
    for (auto _ : bench) {
        bench.PauseTiming();
        game.startShot();
        const bool counted = counts.steps == 0;
        bench.ResumeTiming();
        for (int i = 0; i < PHYSICS_FRAMES; ++i) {
            game.frame();
            if (counted)
                counts.add(*game.world());
        }
    }
    game.run("benchScore = totalScore()");
    bench.counters["score"] = game.game->getNumber("benchScore");
    counts.report(bench);
}

// The baseline: bare Box2D on a copy of the same world, which does what the
// game did to its world in a run of the same shot, recorded once. The run
// fails unless the copy's world held what the game's did in every step.
void BM_LevelRawStep(benchmark::State& bench) {
    LevelGame game(static_cast<int>(bench.range(0)));
    game.startShot();
    WorldCounts gameCounts;
    ShotRecord record;
    {
        ShotRecorder recorder(*game.game);
        for (int i = 0; i < PHYSICS_FRAMES; ++i) {
            game.frame();
            recorder.endStep();
            gameCounts.add(*game.world());
        }
        record = recorder.record();
    }
    WorldCounts counts;
    GameObject* lua = game.game;
    std::unique_ptr<WorldCopy> copy;
    for (auto _ : bench) {
        bench.PauseTiming();
        copy.reset();
        game.startShot();
        copy = std::make_unique<WorldCopy>(
            *game.world(), [lua](b2Joint* j) { return gameSpring(*lua, j); }, record);
        const bool counted = counts.steps == 0;
        bench.ResumeTiming();
        for (int i = 0; i < PHYSICS_FRAMES; ++i) {
            copy->step(STEP);
            if (counted)
                counts.add(copy->world());
        }
    }
    counts.report(bench);
    if (counts.trace != gameCounts.trace || counts.places != gameCounts.places)
        bench.SkipWithError("the copy's world went apart from the game's");
}

BENCHMARK(BM_LevelFrameStep)->DenseRange(1, LEVELS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelRawStep)->DenseRange(1, LEVELS)->Unit(benchmark::kMillisecond);

} // namespace
