/*
 * Converts points between the logical screen, which the orientation turns, and the framebuffer's
 * view. It uses that conversion to copy a bottom-up view image into an upright, top-down RGBA
 * frame. width and height are always the logical screen's size. Orientation 2 is a half turn, 1
 * and 3 are quarter turns that swap the axes, and any other value leaves points unchanged.
 */
#include <framework/ScreenRotation.h>

#include <algorithm>
#include <cstring>

namespace framework {

math::float2 screenToView(gr::Context::OrientationType orientation, int width, int height, const math::float2& p) {
    switch (orientation) {
    case 1:
        // Example with width 480 and height 320: the screen point (10, 20) becomes the view point
        // (300, 10).
        return math::float2(height - p.y, p.x);
    case 2:
        return math::float2(width - p.x, height - p.y);
    case 3:
        return math::float2(p.y, width - p.x);
    default:
        return p;
    }
}

math::float2 viewToScreen(gr::Context::OrientationType orientation, int width, int height, const math::float2& v) {
    switch (orientation) {
    case 1:
        // Undoes case 1 of screenToView: the view point (300, 10) gives back the screen point (10,
        // 20).
        return math::float2(v.y, height - v.x);
    case 2:
        return math::float2(width - v.x, height - v.y);
    case 3:
        return math::float2(width - v.y, v.x);
    default:
        return v;
    }
}

FrameImage uprightFrame(const std::uint8_t* bottomUp, int viewWidth, int viewHeight,
                        gr::Context::OrientationType orientation) {
    // The frame has the logical screen's size; each frame pixel takes exactly one view pixel, with
    // no filtering.
    const bool turned = orientation == 1 || orientation == 3;
    FrameImage frame;
    frame.width = turned ? viewHeight : viewWidth;
    frame.height = turned ? viewWidth : viewHeight;
    frame.rgba.resize(static_cast<size_t>(frame.width) * frame.height * 4);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // A pixel is the unit square from its corner; its view pixel starts at the
            // smaller corner of the mapped square.
            const math::float2 a = screenToView(orientation, frame.width, frame.height, math::float2(x, y));
            const math::float2 b = screenToView(orientation, frame.width, frame.height, math::float2(x + 1, y + 1));
            // The smaller corner is used because of the flips. Under case 2 with a 480 by 320
            // frame, pixel (0, 0) maps to the square from (480, 320) to (479, 319), so the pixel
            // read is (479, 319) and not the out-of-range 480.
            const int vx = static_cast<int>(std::min(a.x, b.x));
            const int vy = static_cast<int>(std::min(a.y, b.y));
            // The source is stored bottom-up, so view row vy sits at stored row viewHeight - 1 -
            // vy.
            const std::uint8_t* src = bottomUp + (static_cast<size_t>(viewHeight - 1 - vy) * viewWidth + vx) * 4;
            std::memcpy(&frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4], src, 4);
        }
    }
    return frame;
}

} // namespace framework
