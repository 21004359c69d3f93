#pragma once

namespace gamecore {

// What a level may hold, and the ranges of the numbers the game hands to
// Box2D and to the tile layers. Going past one is a script error naming the
// method and the limit: a level of the game holds a few dozen objects, and
// these figures keep a frame playable and Box2D's float arithmetic sound
// (Debian's Box2D aborts the process on a failed assertion).
struct GameLimits {
    // Named objects; joints and destroy links together; theme sprites of all
    // layers together; trail points and puffs of one shot together.
    static constexpr int MAX_OBJECTS = 5000;
    // Objects created as projectiles, alive at once. They count apart from
    // the level's own objects, so that a level at its cap can still be played.
    static constexpr int MAX_PROJECTILES = 100;
    static constexpr int MAX_JOINTS = 2000;
    static constexpr int MAX_THEME_SPRITES = 1000;
    static constexpr int MAX_SHOT_TRAJECTORY = 5000;

    // World units from the origin: positions, joint anchors, the points
    // forces and impulses act at, slide axes and joint limits.
    static constexpr float MAX_COORDINATE = 10000;
    // World units: widths, heights, radii and polygon vertices.
    static constexpr float MAX_SIZE = 1000;
    // Mass per square unit; 0 makes a static body.
    static constexpr float MAX_DENSITY = 100000;
    // The least mass of a moving body that has an area (one without weighs 1).
    static constexpr float MIN_MASS = 1e-6f;
    // Friction and restitution, from 0.
    static constexpr float MAX_FRICTION = 1000;
    // Units or radians per second: velocities, motor speeds and what one
    // impulse adds to a body's speed; per second squared, what a force does.
    static constexpr float MAX_SPEED = 10000;
    // A spring's frequency in hertz and its damping ratio, from 0.
    static constexpr float MAX_FREQUENCY = 1000;
    static constexpr float MAX_DAMPING_RATIO = 1000;
    // A motor's largest torque or force, from 0.
    static constexpr float MAX_MOTOR_TORQUE = 1e12f;

    // The world scale the camera may take, and the most tiles one layer
    // draws in one call.
    static constexpr float MIN_WORLD_SCALE = 0.01f;
    static constexpr float MAX_WORLD_SCALE = 100;
    static constexpr int MAX_LAYER_TILES = 4096;

    // Bytes of a level file, from any source, refused before it is read:
    // levels are read and run on the main thread, some 150 ms a MB of
    // processor time in the release build (a 1.9 MB level of data measured
    // 250 to 400 ms beside 16 busy processes, nine times that sanitized). A
    // level at the object and theme-sprite caps, with every field
    // "saveLevel" writes, takes 1.5 MB of it; 2,000 joints so written would
    // take 1.1 MB more.
    static constexpr int MAX_LEVEL_FILE = 2 * 1024 * 1024;
    // What reading a level's text may take (lua::LuaLimits): a level at the
    // caps, as data, needs a fraction of each; a short text that loops to
    // make a huge level is stopped before it stalls the frames. What can be
    // counted is, alike on every machine: the text's bytes bound the scan
    // before compiling and the compiler's work, its instructions, memory,
    // bytes allocated, the largest block and the bytes of strings its
    // instructions read whole bound what it runs. The thread's processor
    // time is the backstop for what no count sees (keys that share one hash
    // chain of a table the text builds, the compiler's lists of jumps): the
    // largest ordinary level the caps allow (above) costs at most a quarter
    // of it in every build on a busy machine (sanitized builds, the fuzz
    // build among them, allow ten times as much).
    static constexpr int MAX_LEVEL_INSTRUCTIONS = 1000000;
    static constexpr int MAX_LEVEL_MEMORY = 16 * 1024 * 1024;
    static constexpr int MAX_LEVEL_ALLOCATION = 32 * 1024 * 1024;
    static constexpr int MAX_LEVEL_MILLISECONDS = 2000;
    // Bytes of strings the level's instructions read whole (compares,
    // joins, arithmetic on strings): twice what it may allocate, so that text
    // that makes new strings is stopped by its allocation first; what this
    // stops is a loop over strings that exist.
    static constexpr int MAX_LEVEL_STRINGS = 64 * 1024 * 1024;
    // The largest block one allocation may take while a level's text runs:
    // a table of a level holds at most 8,192 keys of its hash part (the world
    // of a level at the object cap takes 320 KiB). A table grows in one step
    // that the clock does not see, and a key of the larger table may share
    // one chain with all the others: the square of 8,192 keys stays a small
    // part of the time limit.
    static constexpr int MAX_LEVEL_BLOCK = 512 * 1024;
};

} // namespace gamecore
