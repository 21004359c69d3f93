#pragma once

#include <gr/ogles/EGL_Shader.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {

class EGL_Context;

// A named bundle of fixed-function state. Clones share flags, blend pair and
// sort with their template (changing them on one changes them on all);
// textures, colours, scale-bias, line width, alpha factor and name are each
// clone's own.
class EGL_Shader_Default : public EGL_Shader {
public:
    enum Flags {
        FLAG_COLOR_MATERIAL = 0x1000,
        FLAG_LIGHTING = 0x2000,
        FLAG_BASEMAP = 0x4000,
        FLAG_NO_DEPTH = 0x8000,
        FLAG_NO_CULL = 0x10000,
    };

    EGL_Shader_Default(EGL_Context* context, const lang::String& name, int flags);

    // Source and destination GL blend factors; (GL_ONE, GL_ZERO) means blending off.
    void setBlend(int src, int dst);

    Shader* clone() const override;
    // "BASEMAP" on unit 0, "BASEMAP1" on unit 1; must be textures of this back end.
    void setTexture(const char* name, BaseTexture* texture) override;
    using EGL_Shader::setTexture;
    // WORLDTM, VIEWTM and PROJTM go to the context.
    void setMatrix(ParamType param, const math::float4x4& value) override;
    using EGL_Shader::setMatrix;
    void setVector(ParamType param, const math::float4& value) override;
    void setVector(const char* name, const math::float4& value) override;
    // "LINE_WIDTH", and "ALPHA_FACTOR", which scales the alpha of the current
    // colour (and its colour too under premultiplied blending).
    void setFloat(const char* name, float value) override;
    using EGL_Shader::setFloat;
    int begin() override;
    void beginPass(int pass) override;
    void endPass() override {}
    void end() override {}
    void setName(const lang::String& name) override { m_name = name; }
    void setSort(SortType sort) override;
    int priority() const override;
    SortType sort() const override;
    const lang::String& name() const override { return m_name; }
    virtual int flags() const;

    int blendSrc() const;
    int blendDst() const;

private:
    struct Shared : public lang::Object {
        EGL_Context* context;
        int flags;
        int priority = 0;
        int blendSrc;
        int blendDst;
        SortType sort = SORT_NONE;
    };

    lang::Ptr<Shared> m_shared;
    BaseTexture* m_baseMap = nullptr;
    BaseTexture* m_baseMap1 = nullptr;
    math::float4 m_lightPosition = math::float4(0, 0, 1, 0);
    math::float4 m_lightColor = math::float4(1, 1, 1, 1);
    math::float4 m_ambient = math::float4(0, 0, 0, 1);
    math::float4 m_diffuse = math::float4(1, 1, 1, 1);
    math::float4 m_specular = math::float4(0, 0, 0, 1);
    math::float4 m_scaleBias = math::float4(1, 0, 0, 0);
    float m_lineWidth = 1;
    float m_alphaFactor = 1;
    lang::String m_name;
};

} // namespace gr
