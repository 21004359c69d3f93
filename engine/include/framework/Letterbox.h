#pragma once

#include <math/float2.h>

namespace framework {

// Where the logical screen appears in a window: as large as fits, centred,
// its aspect kept, with bars on the other sides.
class Letterbox {
public:
    Letterbox(int windowWidth, int windowHeight, int screenWidth, int screenHeight);

    // The image's rectangle in window pixels.
    int x() const { return m_x; }
    int y() const { return m_y; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    bool contains(const math::float2& windowPoint) const;
    // The logical screen point under a window point; points in the bars map
    // beyond the screen's edges.
    math::float2 toScreen(const math::float2& windowPoint) const;

private:
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    int m_screenWidth;
    int m_screenHeight;
};

} // namespace framework
