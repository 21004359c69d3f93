/*
 * Delivers a batch of touch points that share one phase to the game as touch events. The first
 * finger down is also mirrored as the mouse with the left button, and it stays the mirrored one
 * until it ends or is cancelled. Input is dropped until the App is initialized and a render
 * context is set.
 */
#include <framework/TouchController.h>

#include "AppCalls.h"

#include <gr/Context.h>
#include <lang/Math.h>

namespace framework {

void TouchController::touches(Phase phase, const TouchPoint* points, int count) {
    if (!App::initialized() || !m_context)
        return;
    for (int i = 0; i < count; ++i) {
        TouchEvent touch;
        touch.id = points[i].id;
        // Coordinates are clamped into the int range instead of overflowing.
        touch.x = lang::Math::saturatedInt(points[i].x);
        touch.y = lang::Math::saturatedInt(points[i].y);
        // Converted in place by the context before either the touch call or the mouse calls sees
        // them.
        m_context->transformPointToScreen(touch.x, touch.y);
        const bool first = m_singleTouch == touch.id;
        switch (phase) {
        case PHASE_BEGAN:
            AppCalls::touchBegan(touch);
            // 0 in m_singleTouch means no finger is mirrored, so only a finger that begins while
            // none is held drives the mouse. Later fingers raise touch events only.
            if (m_singleTouch == 0) {
                m_singleTouch = touch.id;
                AppCalls::mouseMove(touch.x, touch.y);
                AppCalls::pressKey(App::KEY_LBUTTON);
            }
            break;
        case PHASE_MOVED:
            AppCalls::touchMoved(touch);
            if (first) {
                AppCalls::mouseMove(touch.x, touch.y);
                AppCalls::pressKey(App::KEY_LBUTTON);
            }
            break;
        case PHASE_ENDED:
        case PHASE_CANCELLED:
            AppCalls::touchEnded(touch);
            if (first) {
                // Clearing the slot lets the next finger that begins take over the mouse.
                m_singleTouch = 0;
                AppCalls::mouseMove(touch.x, touch.y);
                AppCalls::releaseKey(App::KEY_LBUTTON);
            }
            break;
        }
    }
}

} // namespace framework
