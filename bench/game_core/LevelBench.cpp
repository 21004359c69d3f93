// The sample levels while their first shot knocks them about, each built
// from the game's own level file, block table and game logic: the game's
// whole frame step without the script's own frame (its physics step with the
// contact damage, the script's collision callbacks and removeBlocks, the
// mirror into the script tables) beside bare Box2D on a copy of the same
// world that does what the game did to its world in the same shot (the
// contacts it switched off, the blocks it removed, the speeds it set), so
// that both step the same bodies.

#include "common/LevelGame.h"

#include <box2d/box2d.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using gamecore::GameObject;

namespace {

constexpr int LEVELS = 4;

// What the shot's world held, per step, as both benchmarks print it.
void report(const WorldCounts& counts, benchmark::State& bench) {
    bench.counters["bodies"] = counts.bodies / counts.steps;
    bench.counters["contacts"] = counts.contacts / counts.steps;
    bench.counters["touching"] = counts.touching / counts.steps;
    bench.counters["awake"] = counts.awake / counts.steps;
    bench.counters["trace"] = counts.trace;
}

// The game's whole frame step, SHOT_FRAMES frames of the level's first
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
        for (int i = 0; i < SHOT_FRAMES; ++i) {
            game.frame();
            if (counted)
                counts.add(*game.world());
        }
    }
    game.run("benchScore = totalScore()");
    bench.counters["score"] = game.game->getNumber("benchScore");
    report(counts, bench);
}

// The baseline: bare Box2D on a copy of the same world, which does what the
// game did to its world in a run of the same shot, recorded once. The run
// fails unless the copy's world held what the game's did in every step.
void BM_LevelRawStep(benchmark::State& bench) {
    LevelGame game(static_cast<int>(bench.range(0)));
    const PlayedShot shot = playShot(game);
    WorldCounts counts;
    GameObject* lua = game.game;
    std::unique_ptr<WorldCopy> copy;
    std::string wentApart;
    for (auto _ : bench) {
        bench.PauseTiming();
        copy.reset();
        game.startShot();
        copy = std::make_unique<WorldCopy>(
            *game.world(), [lua](b2Joint* j) { return gameSpring(*lua, j); }, shot.record);
        const bool counted = counts.steps == 0;
        bench.ResumeTiming();
        for (int i = 0; i < SHOT_FRAMES; ++i) {
            copy->step(SHOT_STEP);
            if (counted)
                counts.add(copy->world());
        }
        if (counted)
            wentApart = apart(*copy, counts, shot);
    }
    report(counts, bench);
    if (!wentApart.empty())
        bench.SkipWithError(("the copy's world went apart from the game's: " + wentApart).c_str());
}

BENCHMARK(BM_LevelFrameStep)->DenseRange(1, LEVELS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelRawStep)->DenseRange(1, LEVELS)->Unit(benchmark::kMillisecond);

} // namespace
