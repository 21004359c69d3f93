#pragma once

#include <lang/Object.h>
#include <math/float3x4.h>

namespace hgr {

// The viewpoint visuals draw for: a front-plane distance and two transforms
// that whoever moves the camera keeps in step.
class Camera : public lang::Object {
public:
    // Front plane at 1, both transforms the identity.
    Camera();

    float front() const { return m_front; }
    void setFront(float front) { m_front = front; }

    // Columns 0 to 2 are the camera's right, up and forward axes in world
    // space; column 3 its position.
    math::float3x4 m_worldTransform;
    // From world space to camera space: x right, y up, z forward (points in
    // front of the camera have positive z).
    math::float3x4 m_viewTransform;

private:
    float m_front;
};

} // namespace hgr
