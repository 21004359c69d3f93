/*
 * Constructs a camera whose world, view and front transforms all start from 1.
 */
#include <hgr/Camera.h>

namespace hgr {

Camera::Camera() : m_worldTransform(1), m_viewTransform(1), m_front(1) {}

} // namespace hgr
