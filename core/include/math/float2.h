#pragma once

namespace math {

// Two floats; a default-constructed vector leaves its components unset.
class float2 {
public:
    float x;
    float y;

    float2() = default;
    float2(float x0, float y0) : x(x0), y(y0) {}

    float2 operator+(const float2& o) const { return float2(x + o.x, y + o.y); }
    float2 operator-(const float2& o) const { return float2(x - o.x, y - o.y); }
    float2 operator*(float s) const { return float2(x * s, y * s); }
};

} // namespace math
