/*
 * Builds a sample level's game by running the block script, the level file and the game logic in
 * that order. Short Lua chunks between them move each file's globals into the tables the next one
 * reads. It then plays the level's first shot frame by frame and sums what its physics world holds
 * after each frame.
 */
#include "LevelGame.h"

#include <box2d/box2d.h>

#include <fstream>
#include <iterator>

namespace {

// A file that cannot be opened reads as an empty string.
std::string dataFile(const std::string& name) {
    std::ifstream in(std::string(KIVO_SOURCE_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The level's world as the level select builds it, and its first shot
// launched as a drag of (106, -38) pixels releases it.
const char SHOT[] = "function startShot() "
                    "  objects.world = {} objects.joints = {} "
                    "  objects.physicsToWorld = level.physicsToWorld objects.counts = level.counts "
                    "  play = { id = level.id, gems = 0, held = {}, jointed = {}, t = 0, time = 0, hits = 0, "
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

} // namespace

LevelGame::LevelGame(int number) : BenchGame(64, 32) {
    const std::string id = "level" + std::to_string(number);
    start(dataFile("scripts/blocks.lua"));
    // Gathers the block script's globals into blockTable and clears them before the level file
    // sets globals of its own.
    run("blockTable = { definitions = definitions, damageFactors = damageFactors, themes = themes } "
        "definitions = nil damageFactors = nil themes = nil");
    run(dataFile("levels/" + id + ".lua"));
    // joints falls back to an empty table for a level that has none.
    run("level = { id = '" + id +
        "', world = world, joints = joints or {}, counts = counts, physicsToWorld = physicsToWorld } "
        "world = nil joints = nil");
    run(dataFile("scripts/gamelogic.lua"));
    run("settings = { audioEnabled = false, broken = 0, playtime = 0 } achievements = {} enableMenuParticles = false "
        "particles = { addParticles = function() end } "
        "function update() end");
    run(SHOT);
}

void LevelGame::startShot() {
    // The world is emptied first because startShot() builds every block and joint again.
    clearWorld();
    run("startShot()");
}

void LevelGame::frame() { game->update(SHOT_STEP); }

void WorldCounts::add(b2World& world) {
    ++steps;
    double touchingNow = 0;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
        touchingNow += c->IsTouching() ? 1 : 0;
    double awakeNow = 0;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        awakeNow += b->IsAwake() ? 1 : 0;
    bodies += world.GetBodyCount();
    contacts += world.GetContactCount();
    touching += touchingNow;
    awake += awakeNow;
    // steps has already been counted, so step 1 has weight 1. With 10 bodies, 5 contacts, 3
    // touching and 4 awake, step 2 adds 2 × 10,005,003,004 = 20,010,006,008.
    trace += steps * (world.GetBodyCount() * 1e9 + world.GetContactCount() * 1e6 + touchingNow * 1e3 + awakeNow);
}

PlayedShot playShot(LevelGame& game) {
    game.startShot();
    PlayedShot shot;
    // Made after the rebuild, so it numbers the bodies of this shot's world, and before the first
    // frame, so its first step record belongs to the first frame.
    ShotRecorder recorder(*game.game);
    for (int i = 0; i < SHOT_FRAMES; ++i) {
        game.frame();
        recorder.endStep();
        shot.counts.add(*game.world());
    }
    shot.record = recorder.record();
    return shot;
}

// apartAt counts from 0, so the message gives a step number counted from 1; the place check comes
// before the trace check.
std::string apart(const WorldCopy& copy, const WorldCounts& counts, const PlayedShot& game) {
    if (copy.apartAt() >= 0)
        return "its bodies' places went apart from the game's in step " + std::to_string(copy.apartAt() + 1);
    if (counts.trace != game.counts.trace)
        return "its bodies, contacts or awake bodies went apart from the game's";
    return "";
}
