// The sample game as it runs, headless on Mesa: start-up to the first frame
// beside a bare GL context, the whole load of its busiest level (the third:
// ice, stone, a spring and the snow) beside reading its file, the frames of
// that level while a shot knocks it about (median and worst of 600), and the
// frame step of a large level at rest, as built, beside bare b2World::Step on
// a copy of the same world. The frame and physics steps of a shot, beside
// Box2D on a copy that does what the game did, are bench/game_core's.

#include "../../tests/e2e/GameRun.h"
#include "common/WorldCopy.h"

#include <gamecore/GameObject.h>
#include <gamecrypt/CipherKey.h>
#include <gamecrypt/EncryptedFile.h>
#include <gamecrypt/KeyFile.h>

#include "support/HeadlessGL.h"

#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_createContext.h>
#include <io/AtomicFileOutputStream.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <box2d/box2d.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using gamecore::GameObject;
using gamecore::physicsWorld;
using gamecrypt::CipherKey;
using gamecrypt::EncryptedFile;
using gamecrypt::KeyFile;

namespace {

using Clock = std::chrono::steady_clock;
constexpr float STEP = 1.0f / 30;
constexpr int LEVEL_FRAMES = 600;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Opens the third level from the level select and waits for its first shot.
void openLevel(e2etest::GameRun& run) {
    run.tap(512, 300);
    run.runTo(run.updates() + 15);
    run.tap(620, 300);
    run.runUntil(300, [&] { return run.value("play.phase") == "aim"; });
    run.runTo(run.updates() + 50);
}

void BM_StartUpToFirstFrame(benchmark::State& bench) {
    e2etest::Home home;
    for (auto _ : bench) {
        const Clock::time_point start = Clock::now();
        e2etest::GameRun run(home);
        run.launch("");
        run.runTo(1);
        bench.SetIterationTime(seconds(start));
    }
}

// A headless GL context and render context of the screen's size, and one frame.
void BM_GLContextAndFrame(benchmark::State& bench) {
    for (auto _ : bench) {
        const Clock::time_point start = Clock::now();
        testsupport::HeadlessGL gl(1024, 768);
        lang::Ptr<gr::Context> context = gr::EGL_createContext(1024, 768, 0, testsupport::HeadlessGL::present);
        context->beginScene();
        context->clear(0xFF000000, true, true, true);
        context->endScene();
        context->present();
        bench.SetIterationTime(seconds(start));
    }
}

void BM_LevelLoad(benchmark::State& bench) {
    e2etest::Home home;
    e2etest::GameRun run(home);
    run.launch("");
    run.runTo(2);
    for (auto _ : bench) {
        // From the level select's call: the file read, decrypted and run too.
        const Clock::time_point start = Clock::now();
        run.script("startLevel(levelList[3])");
        run.runUntil(100, [&] { return run.value("state.screen") == "play"; });
        bench.SetIterationTime(seconds(start));
        run.script("leaveLevel()");
    }
}

// The baseline: the level's file read from the bundle and decrypted.
void BM_LevelFileRead(benchmark::State& bench) {
    e2etest::Home home;
    const std::string data = home.dataPath() + "/data_ipad";
    lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
    bundle->parseIndex((data + "/bundleIndex.idx").c_str(), data.c_str());
    io::FileInputStream::sm_fileBundle = bundle;
    CipherKey key;
    key.resize(32, 0);
    io::FileInputStream keyFile((data + "/bundle.key").c_str());
    keyFile.read(key.begin(), 32);
    lang::Array<unsigned char> plain;
    for (auto _ : bench) {
        const Clock::time_point start = Clock::now();
        io::FileInputStream in((data + "/levels/level3.lua").c_str());
        EncryptedFile::read(in, key, plain);
        bench.SetIterationTime(seconds(start));
    }
    io::FileInputStream::sm_fileBundle = nullptr;
}

void BM_BusiestLevelFrames(benchmark::State& bench) {
    e2etest::Home home;
    std::vector<double> frames;
    for (auto _ : bench) {
        e2etest::GameRun run(home);
        run.launch("");
        openLevel(run);
        run.drag(126, 502, 20, 540);
        frames.clear();
        for (int i = 0; i < LEVEL_FRAMES; ++i) {
            const Clock::time_point start = Clock::now();
            run.runTo(run.updates() + 1);
            frames.push_back(seconds(start));
        }
        double total = 0;
        for (double f : frames)
            total += f;
        bench.SetIterationTime(total);
    }
    std::sort(frames.begin(), frames.end());
    bench.counters["median_ms"] = frames[frames.size() / 2] * 1e3;
    bench.counters["worst_ms"] = frames.back() * 1e3;
}

// The game's whole frame step without the script's own frame: the physics
// step with the scripts' removeBlocks after it, the drawn positions and the
// mirror into the script tables.
std::function<void()> frameStep(e2etest::GameRun& run) {
    run.script("function update() end");
    GameObject* game = &run.game();
    return [game] { game->update(STEP); };
}

// The baseline: bare Box2D on a copy of the same world, with the game's
// filter, springs and rest rules.
std::function<void()> rawStep(e2etest::GameRun& run) {
    GameObject* game = &run.game();
    auto copy = std::make_shared<WorldCopy>(physicsWorld(*game), [game](b2Joint* j) { return gameSpring(*game, j); });
    return [copy] { copy->step(STEP); };
}

// A level of count objects as a level file brings them: towers of boxes
// (wood, ice and stone in turn) side by side on the ground, a gem on each,
// all at rest until something hits them.
std::string restingLevel(int count) {
    constexpr int TOWERS = 30;
    static const char* const BOXES[] = {"woodBox", "iceBox", "stoneBox"};
    std::string world = "world = { ground = { definition = 'ground', x = 60, y = 5, angle = 0 }";
    const int boxes = count - 1 - TOWERS;
    for (int tower = 0; tower < TOWERS; ++tower) {
        const std::string x = std::to_string(12 + 2.5 * tower);
        const int height = boxes / TOWERS + (tower < boxes % TOWERS ? 1 : 0);
        for (int i = 0; i < height; ++i)
            world += ", t" + std::to_string(tower) + "_" + std::to_string(i) + " = { definition = '" +
                     BOXES[tower % 3] + "', x = " + x + ", y = " + std::to_string(-1 - 2 * i) + ", angle = 0 }";
        world += ", gem" + std::to_string(tower) + " = { definition = 'gem', x = " + x +
                 ", y = " + std::to_string(-2 * height - 0.75) + ", angle = 0 }";
    }
    return "theme = 'meadow' physicsToWorld = 20 counts = { shots = { 'kivoNormal' } } "
           "kivoCameraData = { x = -40, y = -640, scale = 0.9 } castleCameraData = { x = 180, y = -640, scale = 0.9 } " +
           world + " } joints = {}\n";
}

// Times frames of a resting level of bench.range(0) objects, built by the
// game from its level file and left to wait for the first shot. Untimed,
// makeFrame gets the game and returns what one frame does.
void timeRestingLevel(benchmark::State& bench,
                      const std::function<std::function<void()>(e2etest::GameRun&)>& makeFrame) {
    e2etest::Home home;
    CipherKey key;
    KeyFile::read((home.dataPath() + "/data_ipad/" + KeyFile::BUNDLE_KEY_NAME).c_str(), key);
    const std::string text = restingLevel(static_cast<int>(bench.range(0)));
    lang::Array<unsigned char> plain;
    plain.resize(static_cast<int>(text.size()), 0);
    std::copy(text.begin(), text.end(), plain.begin());
    io::AtomicFileOutputStream out((home.documentsPath() + "/resting.lua").c_str());
    EncryptedFile::write(out, key, plain);
    out.commit();

    e2etest::GameRun run(home);
    run.launch("");
    run.runTo(2);
    run.script("startLevel({ id = 'resting', title = 'LEVEL_1' })");
    run.runUntil(300, [&] { return run.value("play.phase") == "aim"; });
    const std::function<void()> frame = makeFrame(run);
    for (auto _ : bench)
        frame();
    bench.counters["objects"] = static_cast<double>(bench.range(0));
}

void BM_RestingLevelFrameStep(benchmark::State& bench) { timeRestingLevel(bench, frameStep); }
void BM_RestingLevelRawStep(benchmark::State& bench) { timeRestingLevel(bench, rawStep); }

// Up to the most objects a level may hold (GameLimits::MAX_OBJECTS).
#define RESTING_LEVELS Arg(500)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond)

BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLContextAndFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelLoad)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFileRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusiestLevelFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestingLevelFrameStep)->RESTING_LEVELS;
BENCHMARK(BM_RestingLevelRawStep)->RESTING_LEVELS;

} // namespace
