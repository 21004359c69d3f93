/*
 * Parses one anchor keyword into an Anchor by setting either its vertical or its horizontal index
 * to the keyword's position in the matching table.
 */
#include <game/Anchor.h>

#include <lang/Exception.h>
#include <lang/throwError.h>

#include <cstring>

namespace game {

void Anchor::fromString(const char* keyword) {
    // Null or empty keywords leave both indices unchanged. Matching is case-sensitive, and an
    // unknown word throws.
    if (!keyword || !*keyword)
        return;
    static const char* const VERTICAL[] = {"TOP", "VCENTER", "BOTTOM", "BASELINE", "VPIVOT"};
    static const char* const HORIZONTAL[] = {"LEFT", "HCENTER", "RIGHT", "HPIVOT"};
    // A keyword sets only one axis, so "BOTTOM" gives vertical 2 and keeps horizontal as it was.
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(keyword, VERTICAL[i]) == 0) {
            vertical = i;
            return;
        }
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(keyword, HORIZONTAL[i]) == 0) {
            horizontal = i;
            return;
        }
    lang::throwError(lang::Exception(lang::Format("Invalid anchor: {0}", keyword)));
}

} // namespace game
