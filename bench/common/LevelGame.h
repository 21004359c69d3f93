#pragma once

#include "BenchGame.h"
#include "WorldCopy.h"

#include <string>

// A sample level's first shot, from its launch until the towers have come
// down, in frames of SHOT_STEP seconds (one step each).
constexpr int SHOT_FRAMES = 45;
constexpr float SHOT_STEP = 1.0f / 30;

// The game with the sample's block table, the level's file and the game
// logic, its own frame left out (its update does nothing). Sprite sheets
// and sounds are not loaded: the script's sounds are off and its particle
// effects are not made.
struct LevelGame : BenchGame {
    explicit LevelGame(int number);

    // The level built again and its first shot on its way.
    void startShot();
    void frame();
};

// What a shot's steps found in its world: the bodies, the contacts Box2D
// keeps, those touching and the awake bodies, summed over the steps, and a
// trace of them weighted by the step's number, which differs when two runs
// differ in a step where the sums do not.
struct WorldCounts {
    double steps = 0;
    double bodies = 0;
    double contacts = 0;
    double touching = 0;
    double awake = 0;
    double trace = 0;

    void add(b2World& world);
};

// The game's first shot played from its launch, with what it did to its
// world in each step and what its world held after each frame.
struct PlayedShot {
    ShotRecord record;
    WorldCounts counts;
};
PlayedShot playShot(LevelGame& game);

// How a copy that played the shot, counting its world after each step in
// counts, went apart from the game's run of it; empty if it did not.
std::string apart(const WorldCopy& copy, const WorldCounts& counts, const PlayedShot& game);
