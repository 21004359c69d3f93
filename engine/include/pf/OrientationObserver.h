#pragma once

namespace pf {

// Told each time the game turns its screen. Not owned by whoever tells it.
class OrientationObserver {
public:
    // The values of gr::Context::OrientationType, 0 to 3.
    typedef int OrientationType;

    virtual void onOrientationChanged(OrientationType orientation) = 0;

protected:
    ~OrientationObserver() {}
};

} // namespace pf

// The game writes both on every screen rotation and tells the observer; the
// last web view made registers itself as the observer while it lives.
extern pf::OrientationObserver* gOrientationObserver;
// The game's screen orientation, 3 at program start.
extern int gCurrentOrientation;
