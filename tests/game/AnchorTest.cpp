/*
 * Checks Anchor::fromString: each known keyword sets only its own component, an empty or null
 * string leaves both as they were, and an unknown one throws with the keyword in the message and
 * changes nothing.
 */
#include "support/ThrownMessage.h"

#include <game/Anchor.h>

#include <gtest/gtest.h>

using game::Anchor;

TEST(Anchor, KeywordSetsItsOwnComponentOnly) {
    const struct {
        const char* keyword;
        int vertical;
        int horizontal;
    } rows[] = {{"TOP", 0, 3},  {"VCENTER", 1, 3}, {"BOTTOM", 2, 3}, {"BASELINE", 3, 3}, {"VPIVOT", 4, 3},
                {"LEFT", 2, 0}, {"HCENTER", 2, 1}, {"RIGHT", 2, 2},  {"HPIVOT", 2, 3},   {"", 2, 3}};
    for (const auto& row : rows) {
        // Starting from bottom and hpivot shows the untouched side: vertical keywords leave
        // horizontal at 3, horizontal ones leave vertical at 2.
        Anchor a(Anchor::VERTICAL_BOTTOM, Anchor::HORIZONTAL_HPIVOT);
        a.fromString(row.keyword);
        EXPECT_EQ(a.vertical, row.vertical) << row.keyword;
        EXPECT_EQ(a.horizontal, row.horizontal) << row.keyword;
    }
    Anchor a(Anchor::VERTICAL_BOTTOM, Anchor::HORIZONTAL_RIGHT);
    a.fromString(nullptr);
    EXPECT_EQ(a.vertical, Anchor::VERTICAL_BOTTOM);
    EXPECT_EQ(a.horizontal, Anchor::HORIZONTAL_RIGHT);
}

TEST(Anchor, UnknownKeywordThrowsAndChangesNothing) {
    // Matching is exact: lower case, a trailing space or an extra letter each fail.
    for (const char* keyword : {"vcenter", "CENTER", "TOP ", "LEFTX"}) {
        Anchor a(Anchor::VERTICAL_VCENTER, Anchor::HORIZONTAL_RIGHT);
        EXPECT_EQ(thrownMessage([&] { a.fromString(keyword); }), std::string("Invalid anchor: ") + keyword);
        EXPECT_EQ(a.vertical, Anchor::VERTICAL_VCENTER);
        EXPECT_EQ(a.horizontal, Anchor::HORIZONTAL_RIGHT);
    }
}
