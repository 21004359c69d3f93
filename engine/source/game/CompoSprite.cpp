/*
 * Builds one sprite from several sprites placed at offsets around a shared pivot. addSprite
 * inserts an entry and recomputes the bounding box and pivot. draw first turns the anchor into a
 * shift of that pivot, then draws each part at its offset anchored at the part's own pivot.
 */
#include <game/CompoSprite.h>

#include <lang/Math.h>

#include <algorithm>

namespace game {

void CompoSprite::addSprite(int index, const lang::String& name, float x, float y, Sprite* sprite) {
    Entry e;
    e.name = name;
    e.sprite = sprite;
    e.x = x;
    e.y = y;
    // The bounds are recomputed on every insert, so the box and pivot always match the current
    // parts.
    m_entries.add(index, e);
    calculateBounds();
}

void CompoSprite::calculateBounds() {
    if (m_entries.size() == 0) {
        // With no parts, the box and pivot are all zero.
        m_width = m_height = m_pivotX = m_pivotY = 0;
        return;
    }
    // 64 bits: offsets and sprite sizes from outside may reach the int range.
    long long left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        // A part's box starts at its offset minus its own pivot: offset 10 with pivot 4 and width
        // 8 spans 6 to 14.
        const long long ex = lang::Math::saturatedInt(e.x) - static_cast<long long>(e.sprite->getPivotX());
        const long long ey = lang::Math::saturatedInt(e.y) - static_cast<long long>(e.sprite->getPivotY());
        const long long ex2 = ex + e.sprite->getWidth();
        const long long ey2 = ey + e.sprite->getHeight();
        // The first part seeds the box so no sentinel is needed; later parts only widen it.
        left = i == 0 ? ex : std::min(left, ex);
        top = i == 0 ? ey : std::min(top, ey);
        right = i == 0 ? ex2 : std::max(right, ex2);
        bottom = i == 0 ? ey2 : std::max(bottom, ey2);
    }
    m_width = lang::Math::saturatedInt(static_cast<double>(right - left));
    m_height = lang::Math::saturatedInt(static_cast<double>(bottom - top));
    // The pivot is the distance from the box's left or top edge to the origin, so a box from -6 to
    // 14 gives width 20 and pivot 6.
    m_pivotX = lang::Math::saturatedInt(static_cast<double>(-left));
    m_pivotY = lang::Math::saturatedInt(static_cast<double>(-top));
}

void CompoSprite::draw(gr::Context* context, float x, float y, Anchor anchor) const {
    switch (anchor.vertical) {
    case Anchor::VERTICAL_TOP:
        // TOP with pivotY 6 and height 20 adds 6 so the box's top lands at y. BOTTOM adds 6 - 20 =
        // -14.
        y += static_cast<float>(m_pivotY);
        break;
    case Anchor::VERTICAL_VCENTER:
        y += static_cast<float>(m_pivotY - (m_height >> 1));
        break;
    case Anchor::VERTICAL_BOTTOM:
        y += static_cast<float>(m_pivotY - m_height);
        break;
    default:
        break;
    }
    switch (anchor.horizontal) {
    case Anchor::HORIZONTAL_LEFT:
        x += static_cast<float>(m_pivotX);
        break;
    case Anchor::HORIZONTAL_HCENTER:
        x += static_cast<float>(m_pivotX - (m_width >> 1));
        break;
    case Anchor::HORIZONTAL_RIGHT:
        x += static_cast<float>(m_pivotX - m_width);
        break;
    default:
        break;
    }
    const Anchor atPivot(Anchor::VERTICAL_VPIVOT, Anchor::HORIZONTAL_HPIVOT);
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        e.sprite->draw(context, x + e.x, y + e.y, atPivot);
    }
}

} // namespace game
