#pragma once

#include <cstring>

namespace gr {

// An integer rectangle; width = right - left, height = bottom - top.
class Rect {
public:
    Rect() : m_left(0), m_top(0), m_right(0), m_bottom(0) {}
    Rect(int width, int height) : m_left(0), m_top(0), m_right(width), m_bottom(height) {}
    Rect(int left, int top, int right, int bottom) : m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}

    int left() const { return m_left; }
    int top() const { return m_top; }
    int right() const { return m_right; }
    int bottom() const { return m_bottom; }
    int width() const { return m_right - m_left; }
    int height() const { return m_bottom - m_top; }

    void setLeft(int v) { m_left = v; }
    void setTop(int v) { m_top = v; }
    void setRight(int v) { m_right = v; }
    void setBottom(int v) { m_bottom = v; }

    // Four ints without padding: equal rectangles are equal bytes, and one
    // comparison of the block is cheaper than four branches.
    bool operator==(const Rect& o) const { return std::memcmp(this, &o, sizeof(Rect)) == 0; }
    bool operator!=(const Rect& o) const { return !(*this == o); }

private:
    int m_left;
    int m_top;
    int m_right;
    int m_bottom;
};

} // namespace gr
