/*
 * Abstract base of the fixed-function shaders: techniques, by-name matrices and matrix arrays are
 * no-ops, and the enum-keyed texture and float setters pass through toString to the by-name
 * overloads, which subclasses define along with setMatrix by parameter.
 */
#pragma once

#include <gr/Shader.h>

namespace gr {

// The operations a fixed-function shader cannot honour: techniques, skinning,
// by-name matrices and the getters, which report nothing that was set.
class EGL_Shader : public Shader {
public:
    void setTechnique(const char*) override {}
    // Reports true for any name, although setTechnique ignores it.
    bool hasTechnique(const char*) const override { return true; }
    // A subclass handles each texture parameter by name only; setFloat by enum works the same way.
    void setTexture(ParamType param, BaseTexture* texture) override { setTexture(toString(param), texture); }
    void setTexture(const char* name, BaseTexture* texture) override = 0;
    void setMatrix(ParamType param, const math::float4x4& value) override = 0;
    void setMatrix(const char*, const math::float4x4&) override {}
    void setMatrixArray(ParamType, math::float4x4**, int) override {}
    void setFloat(ParamType param, float value) override { setFloat(toString(param), value); }
    void setFloat(const char* name, float value) override = 0;
    BaseTexture* getTexture(const char*) override { return nullptr; }
    math::float4x4 getMatrix(const char*) override { return math::float4x4(0); }
    math::float4 getVector(const char*) override { return math::float4(0, 0, 0, 0); }
    float getFloat(const char*) override { return 0; }
    bool enabled() const override { return true; }
};

} // namespace gr
