#pragma once

#include <framework/TouchController.h>
#include <math/float2.h>

#include <cstdint>

namespace framework {

class Shell;

// The mouse as fingers on the screen: the left button is finger 1; the right
// button puts finger 1 under the pointer and finger 2 mirrored about the
// screen's centre, a pinch. Points are logical screen points; while a button
// holds fingers, the other button is ignored, and moves are kept on the
// screen. Main thread only.
class MouseTouches {
public:
    enum Button {
        BUTTON_LEFT,
        BUTTON_RIGHT,
    };

    // The identities of the two fingers, the same as the input script's fingers 1 and 2.
    static constexpr std::uintptr_t FIRST_FINGER = 1;
    static constexpr std::uintptr_t SECOND_FINGER = 2;

    void press(Shell& shell, Button button, const math::float2& point);
    void move(Shell& shell, const math::float2& point);
    void release(Shell& shell, Button button, const math::float2& point);

private:
    void send(Shell& shell, TouchController::Phase phase, const math::float2& point);

    bool m_down = false;
    Button m_button = BUTTON_LEFT;
};

} // namespace framework
