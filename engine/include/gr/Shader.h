#pragma once

#include <gr/ContextObject.h>
#include <lang/String.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr {

class BaseTexture;

// A named bundle of render state. Use: begin(), then for each pass p below
// its result beginPass(p), the draw calls, endPass(); then end().
class Shader : public ContextObject {
public:
    enum ParamType {
        PARAM_NONE = 0,
        PARAM_CAMERAP,
        PARAM_WORLDTM,
        PARAM_VIEWTM,
        PARAM_VIEWTMINV,
        PARAM_VIEWPROJTM,
        PARAM_PROJTM,
        PARAM_TOTALTM,
        PARAM_BONEWORLDTM,
        PARAM_TIME,
        PARAM_LIGHTP0,
        PARAM_LIGHTP7 = PARAM_LIGHTP0 + 7,
        PARAM_LIGHTC0,
        PARAM_LIGHTC7 = PARAM_LIGHTC0 + 7,
        PARAM_COUNT
    };

    enum SortType {
        SORT_NONE = 0,
        SORT_BACK_TO_FRONT = 1,
        SORT_FRONT_TO_BACK = 2,
        SORT_INSIDE_OUT = 3,
        SORT_OUTSIDE_IN = 4,
    };

    Shader() : ContextObject(CLASSID_SHADER) {}

    // The parameter's name ("NONE", "CAMERAP", ... "LIGHTC7"); only 0 to 25 are valid.
    static const char* toString(ParamType param);

    virtual Shader* clone() const = 0;
    virtual void setTechnique(const char* name) = 0;
    virtual bool hasTechnique(const char* name) const = 0;
    // Textures are held without a reference: the caller keeps them alive while the shader may be begun.
    virtual void setTexture(ParamType param, BaseTexture* texture) = 0;
    virtual void setTexture(const char* name, BaseTexture* texture) = 0;
    virtual void setMatrix(ParamType param, const math::float4x4& value) = 0;
    virtual void setMatrix(const char* name, const math::float4x4& value) = 0;
    virtual void setMatrixArray(ParamType param, math::float4x4** values, int count) = 0;
    virtual void setVector(ParamType param, const math::float4& value) = 0;
    virtual void setVector(const char* name, const math::float4& value) = 0;
    virtual void setFloat(ParamType param, float value) = 0;
    virtual void setFloat(const char* name, float value) = 0;
    virtual BaseTexture* getTexture(const char* name) = 0;
    virtual math::float4x4 getMatrix(const char* name) = 0;
    virtual math::float4 getVector(const char* name) = 0;
    virtual float getFloat(const char* name) = 0;
    // Applies the state; returns the number of passes.
    virtual int begin() = 0;
    virtual void beginPass(int pass) = 0;
    virtual void endPass() = 0;
    virtual void end() = 0;
    virtual void setName(const lang::String& name) = 0;
    virtual void setSort(SortType sort) = 0;
    virtual int priority() const = 0;
    virtual SortType sort() const = 0;
    virtual bool enabled() const = 0;
    virtual const lang::String& name() const = 0;
};

} // namespace gr
