#pragma once

#include <cstdint>

namespace gr {
class Context;
}

namespace framework {

// A touch as the platform reports it: identity (never 0) and position in
// points of the unrotated view, or of the logical screen before the shell
// turns it into the view.
struct TouchPoint {
    std::uintptr_t id;
    float x;
    float y;
};

// Hands touches to the application in logical screen pixels: each view point
// is truncated and mapped through the render context's orientation. The
// first finger on the screen also moves the cursor and holds the key
// "LBUTTON". Main thread only.
class TouchController {
public:
    enum Phase {
        PHASE_BEGAN,
        PHASE_MOVED,
        PHASE_ENDED,
        PHASE_CANCELLED,
    };

    // The context used to map touches; not owned.
    void setContext(gr::Context* context) { m_context = context; }
    // Forgets the first finger; the key stays as the application has it.
    void resetTouches() { m_singleTouch = 0; }

    // One platform event with count touches in view points. Dropped while
    // there is no application or no context.
    void touches(Phase phase, const TouchPoint* touches, int count);

private:
    gr::Context* m_context = nullptr;
    std::uintptr_t m_singleTouch = 0;
};

} // namespace framework
