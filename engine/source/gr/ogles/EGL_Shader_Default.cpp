/*
 * Implements Shader on the GLES fixed-function pipeline. The context, flags, sort, priority and
 * blend factors sit in a separately allocated Shared block, while named and enumerated parameters
 * go into members or straight to the context's matrices. begin flushes the batcher, then sets the
 * current colour, texture units, alpha test, culling, blending and depth state through EGL_State.
 * beginPass sets up lighting for pass 0 and applies the model-view matrix. begin reports one pass.
 */
#include <gr/ogles/EGL_Shader_Default.h>

#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_GL.h>
#include <gr/ogles/EGL_State.h>
#include <gr/ogles/EGL_Texture.h>

#include <GLES/gl.h>

#include <cstring>

namespace gr {

EGL_Shader_Default::EGL_Shader_Default(EGL_Context* context, const lang::String& name, int flags)
    : m_shared(new Shared), m_name(name) {
    m_shared->context = context;
    m_shared->flags = flags;
    m_shared->blendSrc = GL_ONE;
    // ONE/ZERO is the pair begin treats as no blending.
    m_shared->blendDst = GL_ZERO;
}

void EGL_Shader_Default::setBlend(int src, int dst) {
    m_shared->blendSrc = src;
    m_shared->blendDst = dst;
}

Shader* EGL_Shader_Default::clone() const { return new EGL_Shader_Default(*this); }

// Unknown names are ignored.
void EGL_Shader_Default::setTexture(const char* name, BaseTexture* texture) {
    if (std::strcmp(name, "BASEMAP") == 0)
        m_baseMap = texture;
    else if (std::strcmp(name, "BASEMAP1") == 0)
        m_baseMap1 = texture;
}

void EGL_Shader_Default::setMatrix(ParamType param, const math::float4x4& value) {
    EGL_Context* context = m_shared->context;
    if (param == PARAM_WORLDTM)
        context->setWorldMatrix(value);
    else if (param == PARAM_VIEWTM)
        context->setViewMatrix(value);
    else if (param == PARAM_PROJTM)
        context->setProjection(value);
}

void EGL_Shader_Default::setVector(ParamType param, const math::float4& value) {
    // All eight light slots write the same single position and colour, so the last one set wins,
    // and only GL_LIGHT0 uses them.
    if (param >= PARAM_LIGHTP0 && param <= PARAM_LIGHTP7)
        m_lightPosition = value;
    else if (param >= PARAM_LIGHTC0 && param <= PARAM_LIGHTC7)
        m_lightColor = value;
    else if (param == PARAM_CAMERAP && m_shared->sort != SORT_NONE)
        m_shared->context->setCameraPosition(value);
}

void EGL_Shader_Default::setVector(const char* name, const math::float4& value) {
    if (std::strcmp(name, "AMBIENTC") == 0)
        m_ambient = value;
    else if (std::strcmp(name, "DIFFUSEC") == 0)
        m_diffuse = value;
    else if (std::strcmp(name, "SPECULARC") == 0)
        m_specular = value;
    else if (std::strcmp(name, "SCALEBIAS") == 0)
        m_scaleBias = value;
}

// Unknown names are ignored.
void EGL_Shader_Default::setFloat(const char* name, float value) {
    if (std::strcmp(name, "LINE_WIDTH") == 0)
        m_lineWidth = value;
    else if (std::strcmp(name, "ALPHA_FACTOR") == 0)
        m_alphaFactor = value;
}

void EGL_Shader_Default::setSort(SortType sort) { m_shared->sort = sort; }

int EGL_Shader_Default::priority() const { return m_shared->priority; }

Shader::SortType EGL_Shader_Default::sort() const { return m_shared->sort; }

int EGL_Shader_Default::flags() const { return m_shared->flags; }

int EGL_Shader_Default::blendSrc() const { return m_shared->blendSrc; }

int EGL_Shader_Default::blendDst() const { return m_shared->blendDst; }

int EGL_Shader_Default::begin() {
    const Shared& sh = *m_shared;
    // The queued batch was set up for other state and must be drawn before this shader changes GL
    // state.
    sh.context->getBatcher().flush();
    EGL_State& state = EGL_State::sm_current;
    const bool blend = !(sh.blendSrc == GL_ONE && sh.blendDst == GL_ZERO);
    // Premultiplied colour fades with its alpha.
    const float a = m_alphaFactor;
    // With source factor ONE, colour is treated as premultiplied. For example, an alpha factor of
    // 0.5 yields current colour (0.5, 0.5, 0.5, 0.5).
    const float rgb = blend && sh.blendSrc == GL_ONE ? a : 1;

    if (sh.flags & FLAG_COLOR_MATERIAL) {
        state.setEnabled(GL_COLOR_MATERIAL, true);
        // With colour material on, the diffuse colour scaled by the same factors becomes the
        // current colour.
        gl().glColor4f(m_diffuse.x * rgb, m_diffuse.y * rgb, m_diffuse.z * rgb, m_diffuse.w * a);
    } else {
        gl().glColor4f(rgb, rgb, rgb, a);
        state.setEnabled(GL_COLOR_MATERIAL, false);
    }

    const bool textured = (sh.flags & FLAG_BASEMAP) != 0;
    // Textures handed to this shader are taken to be EGL_Texture.
    const auto name = [](BaseTexture* t) { return t ? static_cast<EGL_Texture*>(t)->textureName() : 0u; };
    // A unit is disabled, with texture 0 bound, when the flag is off or its map is null.
    state.setUnitTexture(0, textured && m_baseMap, name(m_baseMap));
    state.setUnitTexture(1, textured && m_baseMap1, name(m_baseMap1));
    if (textured && m_baseMap1) {
        // The second map masks alpha (the combiner's default) and leaves colour alone.
        state.setActiveTexture(GL_TEXTURE1);
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
        gl().glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    }

    state.setEnabled(GL_ALPHA_TEST, true);
    state.setEnabled(GL_DITHER, false);
    state.setLineWidth(m_lineWidth);
    // Culling is on unless FLAG_NO_CULL is set.
    state.setEnabled(GL_CULL_FACE, (sh.flags & FLAG_NO_CULL) == 0);
    if (blend) {
        state.setEnabled(GL_BLEND, true);
        state.setBlendFunc(sh.blendSrc, sh.blendDst);
    } else {
        state.setEnabled(GL_BLEND, false);
    }
    if (sh.flags & FLAG_NO_DEPTH) {
        state.setEnabled(GL_DEPTH_TEST, false);
        // Depth writes are also off, so undepthed draws leave the depth buffer as it is.
        state.setDepthMask(false);
    } else {
        state.setEnabled(GL_DEPTH_TEST, true);
        state.setDepthFunc(GL_LESS);
        state.setDepthMask(true);
    }
    return 1;
}

void EGL_Shader_Default::beginPass(int pass) {
    // Only pass 0 sets anything, matching the single pass begin reports.
    if (pass != 0)
        return;
    EGL_State& state = EGL_State::sm_current;
    EGL_Context* context = m_shared->context;
    if (flags() & FLAG_LIGHTING) {
        state.setEnabled(GL_LIGHTING, true);
        state.setEnabled(GL_LIGHT0, true);
        // The light position is in world coordinates: only the view matrix moves it.
        context->applyViewMatrix();
        const float zero[4] = {0, 0, 0, 0};
        gl().glLightfv(GL_LIGHT0, GL_POSITION, &m_lightPosition.x);
        gl().glLightfv(GL_LIGHT0, GL_AMBIENT, &m_ambient.x);
        gl().glLightfv(GL_LIGHT0, GL_DIFFUSE, &m_lightColor.x);
        gl().glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
        gl().glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &m_specular.x);
    } else {
        state.setEnabled(GL_LIGHTING, false);
    }
    // Applied for lit and unlit draws alike, after the light position.
    context->applyModelViewMatrix(m_scaleBias);
}

} // namespace gr
