/*
 * Fits a screen of a given size into a window, keeping the screen's aspect ratio and centring it
 * between bars, and maps window points back into screen coordinates.
 */
#include <framework/Letterbox.h>

#include <algorithm>

namespace framework {

Letterbox::Letterbox(int windowWidth, int windowHeight, int screenWidth, int screenHeight)
    : m_screenWidth(screenWidth), m_screenHeight(screenHeight) {
    // The smaller ratio wins: a 640x480 screen in a 1920x1080 window gets scale 2.25, an image of
    // 1440x1080, and offsets x 240, y 0.
    const double scale = std::min(double(windowWidth) / screenWidth, double(windowHeight) / screenHeight);
    // Rounding could overshoot by a pixel; min keeps the image inside the window.
    m_width = std::min(windowWidth, static_cast<int>(screenWidth * scale + 0.5));
    m_height = std::min(windowHeight, static_cast<int>(screenHeight * scale + 0.5));
    m_x = (windowWidth - m_width) / 2;
    m_y = (windowHeight - m_height) / 2;
}

bool Letterbox::contains(const math::float2& p) const {
    return p.x >= m_x && p.x < m_x + m_width && p.y >= m_y && p.y < m_y + m_height;
}

math::float2 Letterbox::toScreen(const math::float2& p) const {
    // A minimised window has no image to map into.
    const float w = std::max(m_width, 1);
    const float h = std::max(m_height, 1);
    return math::float2((p.x - m_x) * m_screenWidth / w, (p.y - m_y) * m_screenHeight / h);
}

} // namespace framework
