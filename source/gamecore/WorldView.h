#pragma once

namespace gamecore {

// The camera that the scripts set with "setWorldScale" and "setTopLeft": the
// scale the world is drawn at and the world point at the screen's top-left
// corner, in the game's drawing units.
struct WorldView {
    float scale = 1.0f;
    float topLeftX = 0;
    float topLeftY = 0;
};

} // namespace gamecore
