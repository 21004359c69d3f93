#pragma once

#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <gr/SortBuffer.h>
#include <gr/ogles/EGL_Primitive.h>
#include <gr/ogles/EGL_RenderBatcher.h>
#include <lang/Array.h>

#include <cstring>

// GL name of the window's frame buffer; the application shell defines and
// sets it before the render context is made.
extern unsigned int EAGLBackbufferFrameBuffer;

namespace gr {

class BaseTexture;
class EGL_Shader;

// The GL format a texture of this format can be uploaded in: R8G8B8 and
// A8R8G8B8 swap to the byte orders GL reads, palettes expand, ETC1 decodes
// when the driver lacks it.
SurfaceFormat convertToCompatibleSurfaceFormat(const SurfaceFormat& format);

// True when the GL extension string holds name as a whole word.
bool hasGLExtension(const char* name);

// The OpenGL ES 1.1 render device. Needs the GL context current on the main
// thread for its whole life.
class EGL_Context : public Context {
public:
    // Screen size in pixels, orientation and the shell's present function.
    EGL_Context(int width, int height, OrientationType orientation, void (*present)());
    ~EGL_Context() override;

    Shader* createShader(const lang::String& name, int flags) override;
    Palette* createPalette(int entries) override;
    Texture* createTexture(const lang::String& fileName) override;
    Texture* createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette,
                           UsageFlags usage) override;
    CubeTexture* createCubeTexture(const lang::String& fileName) override;
    Image* createImage(const lang::String& fileName) override;
    Image* createImage(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette) override;
    Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices, int indices,
                               UsageFlags usage) override;
    EGL_Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                       int indices) override;
    void begin2D() override {}
    void end2D() override {}
    void drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) override;
    void drawLine2D(unsigned, int*, int, int) override {}
    void drawCircle2D(unsigned, int, int, int, int) override {}
    void fillTriangle2D(unsigned, int, int, int, int, int, int) override {}
    void fillRect2D(unsigned color, int x, int y, int width, int height) override;
    void fillCircle2D(unsigned, int, int, int) override {}
    void texturizeTriangle2D(Image*, const math::float4&, int, int, int, int, int, int) override {}
    void texturizeRect2D(Image* image, const math::float4& mapping, int x, int y, int width, int height) override;
    void texturizeCircle2D(Image*, const math::float4&, int, int, int) override {}
    // final, like width() and height(): every image draw reads them.
    RenderState2D& getRenderState2D() final { return m_renderState2D; }
    // Screen pixels to device units under the 2D state's scale: 2 * scale /
    // logical size. Kept while scale and size stay, for every 2D shape asks
    // and two divisions cost more than the rest of a sprite's placement.
    math::float2 pixelToDevice() {
        if (std::memcmp(&m_pixelToDevice.scale, &m_renderState2D.scale, sizeof(math::float2)) != 0)
            updatePixelToDevice();
        return m_pixelToDevice.factor;
    }
    const Rect& viewport() const override { return m_viewport; }
    SurfaceFormat surfaceFormat() const override;
    int width() const final { return m_orientation == 1 || m_orientation == 3 ? m_surfaceHeight : m_surfaceWidth; }
    int height() const final { return m_orientation == 1 || m_orientation == 3 ? m_surfaceWidth : m_surfaceHeight; }
    int nativeWidth() const override { return m_nativeWidth; }
    int nativeHeight() const override { return m_nativeHeight; }
    float time() const override { return m_time; }
    const math::float3x4& customModelTransform() const override { return m_customModelTransform; }
    bool customModelTransformEnabled() const override { return m_customModelTransformEnabled; }
    const math::float4x4& projectionTransform() const override { return m_projection; }
    const math::float2& getFovScaleBias() const override { return m_fovScaleBias; }
    PlatformType platform() const override { return 1; }
    OrientationType orientation() const override { return m_orientation; }
    bool ready() const override { return true; }
    const lang::String& shaderPath() const override { return m_shaderPath; }
    void setRenderState2D(const RenderState2D& state) override { m_renderState2D = state; }
    void setViewport(const Rect& rect) override;
    void setRenderTarget(Texture* target) override;
    void setWireframeEnabled(bool) override {}
    void setOrientation(OrientationType orientation) override;
    void setFovScaleBias(const math::float2& fovScaleBias) override { m_fovScaleBias = fovScaleBias; }
    void setCustomModelTransform(const math::float3x4& transform) override { m_customModelTransform = transform; }
    void setCustomModelTransformEnabled(bool enabled) override { m_customModelTransformEnabled = enabled; }
    void setPerspectiveProjection(float fov, float front, float back, float aspect) override;
    void setOrthographicProjection() override;
    void setProjection(const math::float4x4& projection) override;
    void setTime(float seconds) override { m_time = seconds; }
    void setShaderPath(const lang::String& path) override { m_shaderPath = path; }
    void reset(int width, int height) override;
    void setNativeSize(int width, int height) override;
    void beginScene() override {}
    void endScene() override {}
    void reloadShaders() override {}
    void present() override;
    void clear(unsigned color, bool clearColor, bool clearDepth, bool clearStencil) override;
    void capture(const lang::String&) override {}
    void flipWindingOrder() override;
    void hibernateContext() override;
    void resumeContext() override;

    EGL_RenderBatcher& getBatcher() { return m_batcher; }

    // Scissor from a rectangle in logical pixels (not stored).
    void setClipRect(const Rect& rect);
    void setWorldMatrix(const math::float4x4& world);
    void setViewMatrix(const math::float4x4& view);
    const math::float4x4& worldMatrix() const { return m_world; }
    // Loads view x world with the position scale-bias (scale, bias x, y, z) as the model-view matrix.
    void applyModelViewMatrix(const math::float4& scaleBias);
    // Loads the view matrix alone as the model-view matrix.
    void applyViewMatrix();
    // An A8R8G8B8 colour as red, green, blue, alpha from 0 to 1.
    static void getColorF(unsigned color, float* rgba);

    // Registers a render-state template; the first one of a name wins in createShader.
    void addShaderTemplate(Shader* shader);
    // Called by a texture's destructor.
    void removeTexture(BaseTexture* texture);

    // Shader templates in registration order.
    const lang::Array<lang::Ptr<EGL_Shader>>& templates() const { return m_templates; }
    const math::float4& cameraPosition() const { return m_cameraPosition; }
    void setCameraPosition(const math::float4& position) { m_cameraPosition = position; }
    SortBuffer& sortBuffer() { return m_sortBuffer; }
    const lang::Array<math::float4x4>& boneMatrices() const { return m_boneMatrices; }

    // The shaders all 2D drawing shares, made on first use from the shader
    // path and kept for the context's life: untextured shapes ("sprite-plain",
    // "sprite-alphaplain") and images ("sprite", "sprite-alpha"). Throw
    // GraphicsException when the template is missing.
    Shader* plainShader(bool alpha);
    Shader* imageShader(bool alpha) {
        lang::Ptr<Shader>& slot = alpha ? m_alphaImageShader : m_imageShader;
        return slot ? slot.ptr() : sharedShader(slot, alpha ? "sprite-alpha" : "sprite");
    }

private:
    // Maps a logical rectangle to GL's (x, y, width, height) on the current target.
    void toGLRect(const Rect& r, int* x, int* y, int* w, int* h) const;
    // Cold, like updatePixelToDevice: the inline paths that may call them
    // then keep their values in registers instead of the stack.
    [[gnu::cold]] Shader* sharedShader(lang::Ptr<Shader>& slot, const char* name);
    // Makes m_pixelToDevice from the current scale and size.
    [[gnu::cold]] void updatePixelToDevice();

    lang::Array<math::float4x4> m_boneMatrices;
    math::float4 m_cameraPosition = math::float4(0, 0, 0, 1);
    SortBuffer m_sortBuffer;
    lang::Array<lang::Ptr<EGL_Shader>> m_templates;
    lang::Array<lang::Ptr<EGL_Primitive>> m_dynamicPrimitives;
    EGL_RenderBatcher m_batcher;
    RenderState2D m_renderState2D;
    // The scale the factor was made from (bit for bit), made again whenever
    // the logical size changes.
    struct PixelToDevice {
        math::float2 scale;
        math::float2 factor;
    } m_pixelToDevice;
    math::float4x4 m_world = math::float4x4(1);
    math::float4x4 m_view = math::float4x4(1);
    math::float4x4 m_projection = math::float4x4(1);
    math::float4x4 m_modelView = math::float4x4(1);
    math::float3x4 m_customModelTransform = math::float3x4(1);
    Rect m_viewport = Rect(-32000, -32000, 32000, 32000);
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    int m_nativeWidth;
    int m_nativeHeight;
    unsigned m_frontFace;
    bool m_customModelTransformEnabled = false;
    bool m_modelViewDirty = false;
    OrientationType m_orientation = 0;
    // Held while it is the target, so it cannot go away under the bound frame buffer.
    lang::Ptr<Texture> m_renderTarget;
    float m_time = 0;
    math::float2 m_fovScaleBias = math::float2(1, 0);
    lang::String m_shaderPath;
    lang::Array<BaseTexture*> m_textures;
    void (*m_presentCallback)();
    lang::Ptr<Shader> m_plainShader;
    lang::Ptr<Shader> m_alphaPlainShader;
    lang::Ptr<Shader> m_imageShader;
    lang::Ptr<Shader> m_alphaImageShader;
};

} // namespace gr
