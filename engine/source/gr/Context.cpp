/*
 * Provides a scoped scene helper and maps points from orientation-rotated coordinates to screen
 * coordinates.
 */
#include <gr/Context.h>

namespace gr {

Context::RenderScene::RenderScene(Context* context) : m_context(context) { m_context->beginScene(); }

Context::RenderScene::~RenderScene() { m_context->endScene(); }

void Context::transformPointToScreen(int& x, int& y) const {
    const int w = width();
    const int h = height();
    const int x0 = x;
    const int y0 = y;
    switch (orientation()) {
    // With width 480 and height 320, (10, 20) becomes (20, 310).
    case 1:
        x = y0;
        y = h - x0;
        break;
    case 2:
        x = w - x0;
        y = h - y0;
        break;
    case 3:
        x = w - y0;
        y = x0;
        break;
    default:
        break;
    }
}

} // namespace gr
