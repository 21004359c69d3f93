#include <framework/MouseTouches.h>

#include <framework/Shell.h>

#include <algorithm>

namespace framework {

// Turns mouse buttons into touches for a Shell. A press begins a touch, moves are passed on only
// while a button is held, and only the release of the button that pressed ends the touch. The
// right button adds a second finger, mirrored through the centre of the screen.
void MouseTouches::press(Shell& shell, Button button, const math::float2& point) {
    // Only one touch exists at a time: a button pressed while another is held is ignored.
    if (m_down)
        return;
    m_down = true;
    m_button = button;
    send(shell, TouchController::PHASE_BEGAN, point);
}

void MouseTouches::move(Shell& shell, const math::float2& point) {
    if (m_down)
        send(shell, TouchController::PHASE_MOVED, point);
}

void MouseTouches::release(Shell& shell, Button button, const math::float2& point) {
    if (!m_down || button != m_button)
        return;
    send(shell, TouchController::PHASE_ENDED, point);
    m_down = false;
}

void MouseTouches::send(Shell& shell, TouchController::Phase phase, const math::float2& point) {
    const gr::Context* context = shell.context();
    // Without a context nothing is sent, yet press and release still change m_down.
    if (!context)
        return;
    const float w = static_cast<float>(context->width());
    const float h = static_cast<float>(context->height());
    const float x = std::clamp(point.x, 0.f, w - 1);
    const float y = std::clamp(point.y, 0.f, h - 1);
    // The second finger mirrors the first: on a 100x50 context, a point at (10, 5) puts it at (89,
    // 44).
    const TouchPoint fingers[2] = {{FIRST_FINGER, x, y}, {SECOND_FINGER, w - 1 - x, h - 1 - y}};
    shell.touches(phase, fingers, m_button == BUTTON_RIGHT ? 2 : 1);
}

} // namespace framework
