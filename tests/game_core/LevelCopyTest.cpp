// The check that the benchmarks' bare-Box2D copy of a level's world does
// what the game did to its world in the same shot: a copy that leaves any of
// it out must fail it, or the game's frame step would be measured against a
// world that does other work.
#include "common/LevelGame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The busiest sample level: its shot breaks blocks, so the game's damage
// switches contacts off and its scripts remove bodies.
constexpr int LEVEL = 3;

// The scripts also move a block after the game's 20th step, as a level's
// moving parts do.
const char MOVER[] = "local remove = removeBlocks "
                     "local steps = 0 "
                     "function removeBlocks(changed) "
                     "  remove(changed) "
                     "  steps = steps + 1 "
                     "  if steps == 20 then setPosition('snow1', objects.world.snow1.x - 1, objects.world.snow1.y) end "
                     "end";

struct Fault {
    const char* name;
    // Changes the record; false if the shot has nothing to change.
    bool (*apply)(ShotRecord& record);
    bool apart;
};

bool none(ShotRecord&) { return true; }

bool skipARemoval(ShotRecord& record) {
    for (StepRecord& step : record) {
        if (!step.removed.empty()) {
            step.removed.erase(step.removed.begin());
            return true;
        }
    }
    return false;
}

bool keepASwitchedOffContact(ShotRecord& record) {
    for (StepRecord& step : record) {
        if (!step.disabled.empty()) {
            step.disabled.erase(step.disabled.begin());
            return true;
        }
    }
    return false;
}

// Every body is left where the step put it.
bool replayNoPlaces(ShotRecord& record) {
    bool moved = false;
    for (StepRecord& step : record) {
        for (size_t i = 0; i < step.bodies.size() && i < step.places.size(); ++i) {
            const Place& place = step.places[i];
            BodyState& state = step.bodies[i];
            if (!place.present || (state.position == place.position && state.angle == place.angle))
                continue;
            state.position = place.position;
            state.angle = place.angle;
            moved = true;
        }
    }
    return moved;
}

const Fault FAULTS[] = {
    {"none", none, false},
    {"a removal skipped", skipARemoval, true},
    {"a switched-off contact kept", keepASwitchedOffContact, true},
    {"places not replayed", replayNoPlaces, true},
};

} // namespace

TEST(LevelCopyTest, ACopyThatLeavesOutWhatTheGameDidGoesApart) {
    LevelGame game(LEVEL);
    game.run(MOVER);
    const PlayedShot shot = playShot(game);
    for (const Fault& fault : FAULTS) {
        SCOPED_TRACE(fault.name);
        ShotRecord record = shot.record;
        ASSERT_TRUE(fault.apply(record));
        game.startShot();
        WorldCopy copy(
            *game.world(), [&game](b2Joint* j) { return gameSpring(*game.game, j); }, record);
        WorldCounts counts;
        for (int i = 0; i < SHOT_FRAMES; ++i) {
            copy.step(SHOT_STEP);
            counts.add(copy.world());
        }
        const std::string apartHow = apart(copy, counts, shot);
        EXPECT_EQ(!apartHow.empty(), fault.apart) << apartHow;
    }
}
