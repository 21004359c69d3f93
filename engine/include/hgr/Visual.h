#pragma once

#include <hgr/Node.h>
#include <lang/Array.h>
#include <math/float3.h>

namespace gr {
class Context;
class Shader;
} // namespace gr

namespace hgr {

class Camera;

// A node that can be drawn. Its bound contains everything until computeBound
// says otherwise. Class id 128 unless a subclass sets its own.
class Visual : public Node {
public:
    Visual();
    Visual(const Visual& other) = default;

    // Every concrete visual copies itself, so that cloning a tree never meets a
    // node it cannot copy.
    Visual* clone() const override = 0;

    // Draws the parts whose shader has the given priority.
    virtual void render(gr::Context* context, Camera* camera, int priority) = 0;
    // Appends the shaders the visual draws with; no references are taken.
    virtual void getShaders(lang::Array<gr::Shader*>& shaders) = 0;
    virtual void computeBound() = 0;

    const math::float3& boundMin() const { return m_boundMin; }
    const math::float3& boundMax() const { return m_boundMax; }
    float boundRadius() const { return m_boundRadius; }

private:
    math::float3 m_boundMin;
    math::float3 m_boundMax;
    float m_boundRadius;
};

} // namespace hgr
