/*
 * Mirrors GLES 1 state in one global instance, sm_current, so that each setter skips the GL call
 * when the cached value already matches, and bypass forces every call through. reset loads the
 * values a fresh GL context starts with, so the cache is only right when reset matches the
 * context. Per-unit state such as GL_TEXTURE_2D enables, bound textures and texture matrices is
 * keyed by the active unit, so setActiveTexture must come first. textureDeleted and bufferDeleted
 * clear cached names after deletions.
 */
#include <gr/ogles/EGL_State.h>

#include <gr/ogles/EGL_GL.h>

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstring>

namespace gr {

EGL_State EGL_State::sm_current;

EGL_State::EGL_State() { reset(); }

void EGL_State::reset() {
    capabilities.clear();
    // Every capability of a new GL context is off except dithering and multisampling.
    const unsigned off[] = {GL_NORMALIZE,
                            GL_RESCALE_NORMAL,
                            GL_CLIP_PLANE0,
                            GL_CLIP_PLANE1,
                            GL_CLIP_PLANE2,
                            GL_CLIP_PLANE3,
                            GL_CLIP_PLANE4,
                            GL_CLIP_PLANE5,
                            GL_FOG,
                            GL_LIGHTING,
                            GL_COLOR_MATERIAL,
                            GL_LIGHT0,
                            GL_POINT_SMOOTH,
                            GL_POINT_SPRITE_OES,
                            GL_LINE_SMOOTH,
                            GL_CULL_FACE,
                            GL_POLYGON_OFFSET_FILL,
                            GL_SAMPLE_ALPHA_TO_COVERAGE,
                            GL_SAMPLE_ALPHA_TO_ONE,
                            GL_SAMPLE_COVERAGE,
                            GL_SCISSOR_TEST,
                            GL_ALPHA_TEST,
                            GL_STENCIL_TEST,
                            GL_DEPTH_TEST,
                            GL_BLEND,
                            GL_COLOR_LOGIC_OP};
    for (unsigned cap : off)
        capabilities[cap] = false;
    // Per-unit texture enables live under key GL_TEXTURE_2D + unit, the same key setEnabled and
    // isEnabled derive from the active unit.
    for (unsigned unit = 0; unit < TEXTURE_UNITS; ++unit)
        capabilities[GL_TEXTURE_2D + unit] = false;
    capabilities[GL_MULTISAMPLE] = true;
    capabilities[GL_DITHER] = true;

    for (math::float4x4& m : matrices)
        m = math::float4x4(1);
    viewportRect = Rect(-10000, -10000, 10000, 10000);
    scissorRect = Rect(-10000, -10000, 10000, 10000);
    clientActiveTexture = GL_TEXTURE0;
    activeTexture = GL_TEXTURE0;
    for (unsigned& t : boundTextures)
        t = 0;
    blendSrc = GL_ONE;
    blendDst = GL_ZERO;
    // No GL value, so that the first setting always reaches GL.
    depthFunc = 0;
    frontFace = GL_CCW;
    matrixMode = GL_MODELVIEW;
    selectedMatrixMode = GL_MODELVIEW;
    vertexArrayEnabled = normalArrayEnabled = colorArrayEnabled = pointSizeArrayEnabled = false;
    for (bool& b : texCoordArrayEnabled)
        b = false;
    arrayBuffer = elementArrayBuffer = 0;
    for (float& c : clearColor)
        c = 0;
    lineWidth = 1;
    depthMask = true;
}

void EGL_State::setEnabled(unsigned cap, bool enabled) {
    // With GL_TEXTURE1 active, GL_TEXTURE_2D is cached under GL_TEXTURE_2D + 1, while GL still
    // receives GL_TEXTURE_2D.
    const unsigned key = cap == GL_TEXTURE_2D ? GL_TEXTURE_2D + (activeTexture - GL_TEXTURE0) : cap;
    bool& state = capabilities[key];
    if (state == enabled && !bypass)
        return;
    state = enabled;
    if (enabled)
        gl().glEnable(cap);
    else
        gl().glDisable(cap);
}

bool EGL_State::isEnabled(unsigned cap) {
    return capabilities[cap == GL_TEXTURE_2D ? GL_TEXTURE_2D + (activeTexture - GL_TEXTURE0) : cap];
}

void EGL_State::setClientState(unsigned array, bool enabled) {
    bool* flag = nullptr;
    switch (array) {
    case GL_VERTEX_ARRAY:
        flag = &vertexArrayEnabled;
        break;
    case GL_NORMAL_ARRAY:
        flag = &normalArrayEnabled;
        break;
    case GL_COLOR_ARRAY:
        flag = &colorArrayEnabled;
        break;
    case GL_POINT_SIZE_ARRAY_OES:
        flag = &pointSizeArrayEnabled;
        break;
    default:
        // Other arrays are ignored; texture coordinates go through setTexCoordArray.
        return;
    }
    if (*flag == enabled && !bypass)
        return;
    *flag = enabled;
    if (enabled)
        gl().glEnableClientState(array);
    else
        gl().glDisableClientState(array);
}

void EGL_State::setTexCoordArray(int set, bool enabled) {
    // GL's texture-coordinate array switch applies to the client-active unit, so the set is
    // selected first.
    setClientActiveTexture(GL_TEXTURE0 + set);
    bool& flag = texCoordArrayEnabled[set];
    if (flag == enabled && !bypass)
        return;
    flag = enabled;
    if (enabled)
        gl().glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    else
        gl().glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void EGL_State::setUnitTexture(int unit, bool enabled, unsigned name) {
    // A disabled unit is cached with name 0, so re-disabling it is skipped.
    if (!enabled)
        name = 0;
    if (capabilities[GL_TEXTURE_2D + unit] == enabled && boundTextures[unit] == name && !bypass)
        return;
    setActiveTexture(GL_TEXTURE0 + unit);
    // Enabling enables before binding, and disabling unbinds before disabling, both on the unit
    // just made active.
    if (enabled) {
        setEnabled(GL_TEXTURE_2D, true);
        bindTexture(name);
    } else {
        bindTexture(0);
        setEnabled(GL_TEXTURE_2D, false);
    }
}

void EGL_State::setActiveTexture(unsigned unit) {
    if (activeTexture == unit && !bypass)
        return;
    activeTexture = unit;
    gl().glActiveTexture(unit);
}

void EGL_State::setClientActiveTexture(unsigned unit) {
    if (clientActiveTexture == unit && !bypass)
        return;
    clientActiveTexture = unit;
    gl().glClientActiveTexture(unit);
}

void EGL_State::bindTexture(unsigned name) {
    // Indexed by active unit, so unit 1's binding is boundTextures[1].
    unsigned& slot = boundTextures[activeTexture - GL_TEXTURE0];
    if (slot == name && !bypass)
        return;
    slot = name;
    gl().glBindTexture(GL_TEXTURE_2D, name);
}

unsigned EGL_State::boundTexture() const { return boundTextures[activeTexture - GL_TEXTURE0]; }

void EGL_State::bindBuffer(unsigned target, unsigned name) {
    unsigned& slot = target == GL_ARRAY_BUFFER ? arrayBuffer : elementArrayBuffer;
    if (slot == name && !bypass)
        return;
    slot = name;
    gl().glBindBuffer(target, name);
}

void EGL_State::textureDeleted(unsigned name) {
    // Every unit holding the name is cleared, so a later texture given the same name by GL is not
    // skipped as already bound.
    for (unsigned& t : boundTextures)
        if (t == name)
            t = 0;
}

void EGL_State::bufferDeleted(unsigned name) {
    if (arrayBuffer == name)
        arrayBuffer = 0;
    if (elementArrayBuffer == name)
        elementArrayBuffer = 0;
}

void EGL_State::loadMatrix(unsigned mode, const math::float4x4& m) {
    selectedMatrixMode = mode;
    // Slot 0 is model-view, slot 1 projection and 2 + unit the texture matrix of the active unit;
    // GL_TEXTURE on unit 1 is slot 3.
    const int slot = mode == GL_MODELVIEW ? 0 : mode == GL_PROJECTION ? 1 : 2 + int(activeTexture - GL_TEXTURE0);
    // A bitwise comparison, so for example 0.0 and -0.0 count as different and cause a reload.
    if (std::memcmp(&matrices[slot], &m, sizeof m) == 0 && !bypass)
        return;
    matrices[slot] = m;
    // The mode is switched only when a load goes to GL; otherwise it stays in selectedMatrixMode
    // until one does.
    if (matrixMode != selectedMatrixMode || bypass) {
        matrixMode = selectedMatrixMode;
        gl().glMatrixMode(matrixMode);
    }
    float columnMajor[16];
    // Transposes the row-and-column matrix into GL's column-major order; element (0,3) lands at
    // index 12.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            columnMajor[c * 4 + r] = m(r, c);
    gl().glLoadMatrixf(columnMajor);
}

void EGL_State::setViewport(int x, int y, int width, int height) {
    // Compared as a corner rect, so (10, 20, 100, 50) is cached as Rect(10, 20, 110, 70).
    if (viewportRect == Rect(x, y, x + width, y + height) && !bypass)
        return;
    viewportRect = Rect(x, y, x + width, y + height);
    gl().glViewport(x, y, width, height);
}

void EGL_State::setScissor(int x, int y, int width, int height) {
    if (scissorRect == Rect(x, y, x + width, y + height) && !bypass)
        return;
    scissorRect = Rect(x, y, x + width, y + height);
    gl().glScissor(x, y, width, height);
}

void EGL_State::setBlendFunc(unsigned src, unsigned dst) {
    if (blendSrc == src && blendDst == dst && !bypass)
        return;
    blendSrc = src;
    blendDst = dst;
    gl().glBlendFunc(src, dst);
}

void EGL_State::setDepthFunc(unsigned func) {
    if (depthFunc == func && !bypass)
        return;
    depthFunc = func;
    gl().glDepthFunc(func);
}

void EGL_State::setDepthMask(bool enabled) {
    if (depthMask == enabled && !bypass)
        return;
    depthMask = enabled;
    gl().glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void EGL_State::setLineWidth(float width) {
    if (lineWidth == width && !bypass)
        return;
    lineWidth = width;
    gl().glLineWidth(width);
}

void EGL_State::setFrontFace(unsigned mode) {
    if (frontFace == mode && !bypass)
        return;
    frontFace = mode;
    gl().glFrontFace(mode);
}

void EGL_State::setClearColor(float r, float g, float b, float a) {
    if (clearColor[0] == r && clearColor[1] == g && clearColor[2] == b && clearColor[3] == a && !bypass)
        return;
    clearColor[0] = r;
    clearColor[1] = g;
    clearColor[2] = b;
    clearColor[3] = a;
    gl().glClearColor(r, g, b, a);
}

} // namespace gr
