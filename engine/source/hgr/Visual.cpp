/*
 * Constructs a visual node tagged with the visual class id, whose bounds span plus and minus 1e10
 * until changed.
 */
#include <hgr/Visual.h>

namespace hgr {

Visual::Visual() : m_boundMin(-1e10f, -1e10f, -1e10f), m_boundMax(1e10f, 1e10f, 1e10f), m_boundRadius(1e10f) {
    setClassId(NODECLASSID_VISUAL);
}

} // namespace hgr
