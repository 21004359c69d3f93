/*
 * Implements the OpenGL ES 1 rendering context. It turns the engine's rectangles and projections
 * into GL terms for the screen orientation or the current render target, and keeps world and view
 * matrices that it combines on demand. It also clears and presents frames, and creates textures,
 * shaders and primitives. GL state is set through EGL_State::sm_current and GL functions are
 * called through gl(). Changing the viewport, render target or winding, and clearing or
 * presenting, each flush the batcher first, so queued geometry is drawn under the state it was
 * recorded with.
 */
#include <gr/ogles/EGL_Context.h>

#include <gr/GraphicsException.h>
#include <gr/ogles/EGL_GL.h>
#include <gr/ogles/EGL_Palette.h>
#include <gr/ogles/EGL_Primitive.h>
#include <gr/ogles/EGL_Shader.h>
#include <gr/ogles/EGL_State.h>
#include <gr/ogles/EGL_Texture.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <lang/Format.h>
#include <lang/Math.h>
#include <lang/throwError.h>
#include <math/float3x3.h>

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstring>

// GCC 12's AddressSanitizer takes a thread-local block of a library loaded
// later (Mesa's driver) for one of an old glibc's when its address falls at
// a certain offset in its page, reads wrong bounds from before it, and the
// leak checker's thread crashes at exit ("Tracer caught signal 11"): now and
// then, by where the block lands. Every program on GL links this file. Weak:
// a program with options of its own (the fuzz targets) gives this among them.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace gr {

namespace {

// Builds a rotation about the z axis by angle radians with no translation. setProjection applies
// the three constants below for orientations 1, 2 and 3.
math::float4x4 rotationZ(float angle) {
    return math::float4x4(math::float3x3(math::float3(0, 0, 1), angle), math::float3(0, 0, 0));
}

const math::float4x4 rot90 = rotationZ(-lang::Math::PI / 2);
const math::float4x4 rot180 = rotationZ(lang::Math::PI);
const math::float4x4 rot270 = rotationZ(lang::Math::PI / 2);

} // namespace

// Looks for name as a whole word in GL's space-separated extension string. A hit counts only if it
// starts the string or follows a space, and ends the string or precedes a space, so GL_OES_foo
// does not match inside GL_OES_foo_bar. Returns false when GL gives no string.
bool hasGLExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
    if (!all)
        return false;
    const size_t n = std::strlen(name);
    // After a rejected hit, the search resumes past it.
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + n, name)) {
        const bool starts = p == all || p[-1] == ' ';
        const bool ends = p[n] == ' ' || p[n] == 0;
        if (starts && ends)
            return true;
    }
    return false;
}

// Maps formats that GL ES cannot take as they are to ones it can: 24-bit RGB becomes B8G8R8, ARGB
// and the palette formats become A8B8G8R8, and ETC1 becomes R5G6B5 when the driver lacks the ETC1
// extension. Every other format passes through unchanged.
SurfaceFormat convertToCompatibleSurfaceFormat(const SurfaceFormat& format) {
    switch (format.type()) {
    case SurfaceFormat::R8G8B8:
        return SurfaceFormat(SurfaceFormat::B8G8R8);
    case SurfaceFormat::A8R8G8B8:
    case SurfaceFormat::P4:
    case SurfaceFormat::P8:
        return SurfaceFormat(SurfaceFormat::A8B8G8R8);
    case SurfaceFormat::ETC1_RGB_4BPP:
        return hasGLExtension("GL_OES_compressed_ETC1_RGB8_texture") ? format : SurfaceFormat(SurfaceFormat::R5G6B5);
    default:
        return format;
    }
}

// reset and setOrientation each return early when nothing changes, so the final
// updatePixelToDevice makes sure the factors are computed even then.
EGL_Context::EGL_Context(int width, int height, OrientationType orientation, void (*presentCallback)())
    : m_batcher(this), m_nativeWidth(width), m_nativeHeight(height), m_frontFace(GL_CW),
      m_presentCallback(presentCallback) {
    EGL_State::sm_current.setFrontFace(GL_CW);
    EGL_State::sm_current.setEnabled(GL_DEPTH_TEST, true);
    reset(width, height);
    setOrientation(orientation);
    updatePixelToDevice();
}

// The batcher is reset first, while the primitives and shaders it may refer to are still held.
EGL_Context::~EGL_Context() {
    m_batcher.reset();
    m_renderTarget = nullptr;
    m_dynamicPrimitives.resize(0, lang::Ptr<EGL_Primitive>());
    m_templates.resize(0, lang::Ptr<EGL_Shader>());
    // The next context starts from a new GL context's state, not from ours.
    EGL_State::sm_current.reset();
}

// Always reports R5G6B5, whatever the real surface is.
SurfaceFormat EGL_Context::surfaceFormat() const { return SurfaceFormat(SurfaceFormat::R5G6B5); }

// A call with the stored size does nothing. Otherwise the pixel factors and the full viewport are
// recomputed from the new size.
void EGL_Context::reset(int width, int height) {
    if (width == m_surfaceWidth && height == m_surfaceHeight)
        return;
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    updatePixelToDevice();
    setViewport(Rect(0, 0, this->width(), this->height()));
}

// Only stores the size; no viewport or factor depends on it here.
void EGL_Context::setNativeSize(int width, int height) {
    m_nativeWidth = width;
    m_nativeHeight = height;
}

void EGL_Context::setOrientation(OrientationType orientation) {
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    updatePixelToDevice();
    setViewport(Rect(0, 0, width(), height()));
}

// In 64 bits: a script's rectangle may reach the int range, and the
// differences and the flip would overflow it.
void EGL_Context::toGLRect(const Rect& r, int* x, int* y, int* w, int* h) const {
    // Without a render target, the rectangle is turned from the rotated logical frame back onto
    // the unrotated surface. With orientation 1 and H = 480, left 10, top 20, right 110, bottom 70
    // become left 410, top 10, right 460, bottom 110. Render targets are never rotated.
    const long long l = r.left();
    const long long t = r.top();
    const long long rr = r.right();
    const long long b = r.bottom();
    long long left, top, right, bottom, flip;
    if (m_renderTarget) {
        left = l;
        top = t;
        right = rr;
        bottom = b;
        flip = m_renderTarget->height();
    } else {
        const long long W = width();
        const long long H = height();
        switch (m_orientation) {
        case 1:
            left = H - b;
            top = l;
            right = H - t;
            bottom = rr;
            break;
        case 2:
            left = W - rr;
            top = H - b;
            right = W - l;
            bottom = H - t;
            break;
        case 3:
            left = t;
            top = W - rr;
            right = b;
            bottom = W - l;
            break;
        default:
            left = l;
            top = t;
            right = rr;
            bottom = b;
            break;
        }
        flip = m_surfaceHeight;
    }
    // GL's origin is at the bottom left, so y counts up from the rectangle's bottom: with flip 800
    // and bottom 110, y = 690. Each result goes back to int through saturatedInt.
    const auto toInt = [](long long v) { return lang::Math::saturatedInt(static_cast<double>(v)); };
    *x = toInt(left);
    *y = toInt(flip - bottom);
    *w = toInt(right - left);
    *h = toInt(bottom - top);
}

// The flush comes first so that earlier batches keep the old viewport. The logical rectangle is
// stored, and GL gets the converted one.
void EGL_Context::setViewport(const Rect& rect) {
    m_batcher.flush();
    m_viewport = rect;
    int x, y, w, h;
    toGLRect(rect, &x, &y, &w, &h);
    EGL_State::sm_current.setViewport(x, y, w, h);
}

// Scissoring is enabled on every call. An inverted rectangle gives a negative width or height,
// which is clamped to zero so nothing passes.
void EGL_Context::setClipRect(const Rect& rect) {
    EGL_State::sm_current.setEnabled(GL_SCISSOR_TEST, true);
    int x, y, w, h;
    toGLRect(rect, &x, &y, &w, &h);
    EGL_State::sm_current.setScissor(x, y, w < 0 ? 0 : w, h < 0 ? 0 : h);
}

// m_renderTarget is set before setViewport so that toGLRect takes the unrotated target path. Null
// binds the back buffer again and restores the full screen viewport.
void EGL_Context::setRenderTarget(Texture* target) {
    m_batcher.flush();
    m_renderTarget = target;
    if (target) {
        gl().glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<EGL_Texture*>(target)->frameBuffer());
        setViewport(Rect(0, 0, target->width(), target->height()));
    } else {
        gl().glBindFramebufferOES(GL_FRAMEBUFFER_OES, EAGLBackbufferFrameBuffer);
        setViewport(Rect(0, 0, width(), height()));
    }
}

// Only the screen with orientation 1 to 3 gets a rotation. Render targets and every other
// orientation use the projection as given. The result is loaded into GL's projection matrix.
void EGL_Context::setProjection(const math::float4x4& projection) {
    if (m_renderTarget || m_orientation < 1 || m_orientation > 3)
        m_projection = projection;
    else if (m_orientation == 1)
        m_projection = rot90 * projection;
    else if (m_orientation == 2)
        m_projection = rot180 * projection;
    else
        m_projection = rot270 * projection;
    EGL_State::sm_current.loadMatrix(GL_PROJECTION, m_projection);
}

// The identity leaves coordinates in device space, from -1 to 1.
void EGL_Context::setOrthographicProjection() { setProjection(math::float4x4(1)); }

void EGL_Context::setPerspectiveProjection(float fov, float front, float back, float aspect) {
    math::float4x4 m;
    m.setPerspectiveProjection(fov, front, back, aspect);
    setProjection(m);
}

// Only marks the product stale; applyModelViewMatrix rebuilds it.
void EGL_Context::setWorldMatrix(const math::float4x4& world) {
    m_world = world;
    m_modelViewDirty = true;
}

void EGL_Context::setViewMatrix(const math::float4x4& view) {
    m_view = view;
    m_modelViewDirty = true;
}

// The view times world product is rebuilt only when one of them has changed. scaleBias scales
// model x, y and z by its x, then shifts by (y, z, w): column 3 becomes mv times (y, z, w, 1). So
// (2, 1, 0, 0) doubles each vertex and then moves it one unit along model x.
void EGL_Context::applyModelViewMatrix(const math::float4& scaleBias) {
    if (m_modelViewDirty) {
        m_modelView = m_view * m_world;
        m_modelViewDirty = false;
    }
    const math::float4x4& mv = m_modelView;
    math::float4x4 m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j)
            m(i, j) = mv(i, j) * scaleBias.x;
        m(i, 3) = mv(i, 0) * scaleBias.y + mv(i, 1) * scaleBias.z + mv(i, 2) * scaleBias.w + mv(i, 3);
    }
    EGL_State::sm_current.loadMatrix(GL_MODELVIEW, m);
}

// Loads the view alone, with the world matrix left out.
void EGL_Context::applyViewMatrix() { EGL_State::sm_current.loadMatrix(GL_MODELVIEW, m_view); }

// Converts one packed A8R8G8B8 pixel through the format converter; rgba receives four floats in
// A32B32G32R32F layout.
void EGL_Context::getColorF(unsigned color, float* rgba) {
    SurfaceFormat(SurfaceFormat::A32B32G32R32F)
        .copyPixels(rgba, SurfaceFormat(), nullptr, SurfaceFormat(SurfaceFormat::A8R8G8B8), &color, SurfaceFormat(),
                    nullptr, 1);
}

void EGL_Context::clear(unsigned color, bool clearColor, bool clearDepth, bool clearStencil) {
    m_batcher.flush();
    // The 2D clip rectangle persists from frame to frame, and the screen
    // clear of the next frame must cover all of it; each 2D batch sets its
    // scissor again.
    EGL_State& state = EGL_State::sm_current;
    state.setEnabled(GL_SCISSOR_TEST, false);
    unsigned mask = 0;
    if (clearColor) {
        float c[4];
        getColorF(color, c);
        state.setClearColor(c[0], c[1], c[2], c[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        // Depth writes must be on for glClear to clear depth. They are turned off afterwards, so
        // the depth mask ends false whatever it was before.
        state.setDepthMask(true);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    // When every flag is false, glClear is not called.
    if (mask)
        gl().glClear(mask);
    if (clearDepth)
        state.setDepthMask(false);
}

void EGL_Context::present() {
    m_batcher.flush();
    // The callback from the constructor is called without a null check.
    m_presentCallback();
}

void EGL_Context::flipWindingOrder() {
    m_batcher.flush();
    // Toggles between CW, the starting value, and CCW.
    m_frontFace = m_frontFace == GL_CCW ? GL_CW : GL_CCW;
    EGL_State::sm_current.setFrontFace(m_frontFace);
}

void EGL_Context::hibernateContext() {
    lang::Debug::printf("Before release:\n");
    // Does its work only with texture shadowing. Every unit is unbound before the textures release
    // their GL storage, and unit 0 is made active again. glFinish waits until GL has done the
    // work. resumeContext calls restore on the same list.
    if (isTextureShadowingEnabled()) {
        EGL_State& state = EGL_State::sm_current;
        for (int unit = 0; unit < EGL_State::TEXTURE_UNITS; ++unit) {
            state.setActiveTexture(GL_TEXTURE0 + unit);
            if (state.boundTexture())
                state.bindTexture(0);
        }
        state.setActiveTexture(GL_TEXTURE0);
        for (int i = 0; i < m_textures.size(); ++i)
            static_cast<EGL_Texture*>(m_textures[i])->deallocate();
        gl().glFinish();
    }
    lang::Debug::printf("After release:\n");
}

void EGL_Context::resumeContext() {
    lang::Debug::printf("resumeContext\n");
    if (!isTextureShadowingEnabled())
        return;
    for (int i = 0; i < m_textures.size(); ++i)
        static_cast<EGL_Texture*>(m_textures[i])->restore();
    gl().glFinish();
}

// Matches templates by basename only, ignoring directories and the second argument. Each caller
// gets its own clone, and a missing template throws.
Shader* EGL_Context::createShader(const lang::String& name, int) {
    const lang::String base(io::PathName(name).m_basename);
    for (int i = 0; i < m_templates.size(); ++i)
        if (m_templates[i]->name() == base)
            return m_templates[i]->clone();
    lang::throwError(GraphicsException(lang::Format("Shader template {0} not found", name)));
}

// The shader must be an EGL_Shader.
void EGL_Context::addShaderTemplate(Shader* shader) { m_templates.add(static_cast<EGL_Shader*>(shader)); }

Palette* EGL_Context::createPalette(int entries) { return new EGL_Palette(entries); }

Texture* EGL_Context::createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette,
                                    UsageFlags usage) {
    // Converts the format first, so the memory statistic counts the format actually stored, at the
    // base level's size. Every texture is listed in m_textures for hibernation and removal.
    const SurfaceFormat f = convertToCompatibleSurfaceFormat(format);
    auto* t = new EGL_Texture(this, width, height, mipLevels, f, static_cast<EGL_Palette*>(palette), usage);
    statistics.allocatedTextures += 1;
    statistics.allocatedTextureMemory += t->format().getMemoryUsage(width, height);
    m_textures.add(t);
    return t;
}

void EGL_Context::removeTexture(BaseTexture* texture) {
    // Walks backwards so that a removal does not skip the next entry; every duplicate is removed.
    for (int i = m_textures.size() - 1; i >= 0; --i)
        if (m_textures[i] == texture)
            m_textures.remove(i);
}

CubeTexture* EGL_Context::createCubeTexture(const lang::String&) {
    // Always throws.
    lang::throwError(GraphicsException(lang::Format("Cube textures not supported")));
}

Primitive* EGL_Context::createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices, int indices,
                                        UsageFlags usage) {
    return new EGL_Primitive(this, type, format, vertices, indices, usage);
}

EGL_Primitive* EGL_Context::getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                                int indices) {
    // Reuses the first primitive of the same type and format that has enough room.
    for (int i = 0; i < m_dynamicPrimitives.size(); ++i) {
        EGL_Primitive* p = m_dynamicPrimitives[i];
        if (p->vertexFormat() == format && p->type() == type && p->vertices() >= vertices && p->indices() >= indices)
            return p;
    }
    // Counts are rounded up to a multiple of 32: 33 vertices give 64, and 0 indices stay 0.
    auto* p = new EGL_Primitive(this, type, format, (vertices + 31) & ~31, (indices + 31) & ~31, 4);
    m_dynamicPrimitives.add(p);
    return p;
}

} // namespace gr
