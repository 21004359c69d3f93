#pragma once

namespace game {

// Which point of a drawn thing lands on the coordinates it is drawn at: a
// plain value, vertical first. Sprites, text and composite sprites each apply
// it in their own way; a value outside the enumerations acts like TOP or LEFT.
struct Anchor {
    enum Vertical {
        VERTICAL_TOP = 0,
        VERTICAL_VCENTER = 1,
        VERTICAL_BOTTOM = 2,
        VERTICAL_BASELINE = 3,
        VERTICAL_VPIVOT = 4,
    };

    enum Horizontal {
        HORIZONTAL_LEFT = 0,
        HORIZONTAL_HCENTER = 1,
        HORIZONTAL_RIGHT = 2,
        HORIZONTAL_HPIVOT = 3,
    };

    int vertical;
    int horizontal;

    Anchor(int v = VERTICAL_TOP, int h = HORIZONTAL_LEFT) : vertical(v), horizontal(h) {}

    // Sets the one component that the keyword ("TOP" to "VPIVOT", "LEFT" to
    // "HPIVOT", case-sensitive) names; null or "" changes nothing. Any other
    // keyword throws lang::Exception "Invalid anchor: {0}" and changes nothing.
    void fromString(const char* keyword);
};

} // namespace game
