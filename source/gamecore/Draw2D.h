#pragma once

#include <game/Anchor.h>
#include <game/Sprite.h>
#include <gr/RenderState2D.h>
#include <lang/Math.h>

#include <cmath>

// What the game's drawing functions share.
namespace gamecore::draw2d {

// The game draws its sprites with their pivot on the point given.
inline const game::Anchor AT_PIVOT(game::Anchor::VERTICAL_VPIVOT, game::Anchor::HORIZONTAL_HPIVOT);

// 0xAARRGGBB from channels as given, unclamped: a channel out of 0 to 255
// spills into its neighbours, as the scripts have always seen it.
inline unsigned pack(int a, int r, int g, int b) {
    return (static_cast<unsigned>(a) << 24) | (static_cast<unsigned>(r) << 16) | (static_cast<unsigned>(g) << 8) |
           static_cast<unsigned>(b);
}

// The background colour 0x00RRGGBB of script channels: each limited to 255
// (not a number counts as 255), then to 0, then truncated.
inline unsigned background(float r, float g, float b) {
    const auto channel = [](float c) {
        const float high = c > 255 || c != c ? 255.0f : c;
        return lang::Math::saturatedInt(high < 0 ? 0.0f : high);
    };
    return pack(0, channel(r), channel(g), channel(b));
}

// The rotation angle and the linear part turned by it.
inline void setRotation(gr::RenderState2D& s, float angle) {
    const float c = std::cos(angle);
    const float sn = std::sin(angle);
    s.rotation = angle;
    s.transform[0] = c;
    s.transform[1] = sn;
    s.transform[2] = -sn;
    s.transform[3] = c;
}

// The sprite's pivot as the point the linear part turns about.
inline void setPivot(gr::RenderState2D& s, const game::Sprite& sprite) {
    s.pivot = math::float2(static_cast<float>(sprite.getPivotX()), static_cast<float>(sprite.getPivotY()));
}

} // namespace gamecore::draw2d
