#pragma once

#include <gr/Primitive.h>
#include <gr/Rect.h>
#include <gr/SurfaceFormat.h>
#include <gr/VertexFormat.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>

#include <cstdint>

namespace gr {

class CubeTexture;
class Image;
class Palette;
class Shader;
class Texture;
struct RenderState2D;

// The render device. Objects it creates come with a reference count of 0 for
// the caller to hold through lang::Ptr, unless said otherwise. Main thread only.
class Context : public lang::Object {
public:
    // Surface orientation: 0 native, 1 to 3 turned by that many quarter turns.
    typedef int OrientationType;
    typedef int PlatformType;
    // 2: texture loaded from a file; 4: dynamic primitive kept in client memory; 8: render target.
    typedef int UsageFlags;

    struct Statistics {
        int renderedFrames = 0;
        int renderedLines = 0;
        int renderedPoints = 0;
        int renderedTriangles = 0;
        int renderedPrimitives = 0;
        int renderedImages = 0;
        int renderedImageFlushes = 0;
        int64_t allocatedTextureMemory = 0;
        int allocatedTextures = 0;
        int64_t allocatedImageMemory = 0;
        int allocatedImages = 0;

        void reset() { *this = Statistics(); }
    };

    // Brackets a frame: beginScene() now, endScene() when it goes, also when drawing throws.
    class RenderScene {
    public:
        explicit RenderScene(Context* context);
        ~RenderScene();
        RenderScene(const RenderScene&) = delete;
        RenderScene& operator=(const RenderScene&) = delete;

    private:
        lang::Ptr<Context> m_context;
    };

    Statistics statistics;
    // Textures keep CPU copies of their contents so the GL objects can be rebuilt.
    bool textureShadowing = false;

    // A clone of the render-state template named by the base name of name;
    // throws GraphicsException when there is none. flags is not used.
    virtual Shader* createShader(const lang::String& name, int flags) = 0;
    virtual Palette* createPalette(int entries) = 0;
    virtual Texture* createTexture(const lang::String& fileName) = 0;
    // Levels 0 to mipLevels; throws GraphicsException when the device cannot hold it.
    virtual Texture* createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette,
                                   UsageFlags usage) = 0;
    // Throws GraphicsException where cube textures are not supported.
    virtual CubeTexture* createCubeTexture(const lang::String& fileName) = 0;
    virtual Image* createImage(const lang::String& fileName) = 0;
    virtual Image* createImage(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette) = 0;
    virtual Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices, int indices,
                                       UsageFlags usage) = 0;
    // The primitive stays owned by the context and may be handed out again.
    virtual Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                           int indices) = 0;
    virtual void begin2D() = 0;
    virtual void end2D() = 0;
    // Colours are A8R8G8B8; positions in logical screen pixels.
    virtual void drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) = 0;
    virtual void drawLine2D(unsigned color, int* points, int count, int width) = 0;
    virtual void drawCircle2D(unsigned color, int x, int y, int radius, int width) = 0;
    virtual void fillTriangle2D(unsigned color, int x0, int y0, int x1, int y1, int x2, int y2) = 0;
    virtual void fillRect2D(unsigned color, int x, int y, int width, int height) = 0;
    virtual void fillCircle2D(unsigned color, int x, int y, int radius) = 0;
    virtual void texturizeTriangle2D(Image* image, const math::float4& mapping, int x0, int y0, int x1, int y1, int x2,
                                     int y2) = 0;
    virtual void texturizeRect2D(Image* image, const math::float4& mapping, int x, int y, int width, int height) = 0;
    virtual void texturizeCircle2D(Image* image, const math::float4& mapping, int x, int y, int radius) = 0;
    virtual RenderState2D& getRenderState2D() = 0;
    virtual const Rect& viewport() const = 0;
    virtual SurfaceFormat surfaceFormat() const = 0;
    // Logical size in the current orientation.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int nativeWidth() const = 0;
    virtual int nativeHeight() const = 0;
    // Seconds.
    virtual float time() const = 0;
    virtual const math::float3x4& customModelTransform() const = 0;
    virtual bool customModelTransformEnabled() const = 0;
    virtual const math::float4x4& projectionTransform() const = 0;
    virtual const math::float2& getFovScaleBias() const = 0;
    virtual PlatformType platform() const = 0;
    virtual OrientationType orientation() const = 0;
    virtual bool ready() const = 0;
    virtual const lang::String& shaderPath() const = 0;
    virtual void setRenderState2D(const RenderState2D& state) = 0;
    virtual void setViewport(const Rect& rect) = 0;
    // The texture is the target until another one, or null, is set.
    virtual void setRenderTarget(Texture* target) = 0;
    virtual void setWireframeEnabled(bool enabled) = 0;
    virtual void setOrientation(OrientationType orientation) = 0;
    virtual void setFovScaleBias(const math::float2& fovScaleBias) = 0;
    virtual void setCustomModelTransform(const math::float3x4& transform) = 0;
    virtual void setCustomModelTransformEnabled(bool enabled) = 0;
    virtual void setPerspectiveProjection(float fov, float front, float back, float aspect) = 0;
    virtual void setOrthographicProjection() = 0;
    virtual void setProjection(const math::float4x4& projection) = 0;
    virtual void setTime(float seconds) = 0;
    virtual void setShaderPath(const lang::String& path) = 0;
    // Surface size in pixels.
    virtual void reset(int width, int height) = 0;
    virtual void setNativeSize(int width, int height) = 0;
    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    virtual void reloadShaders() = 0;
    virtual void present() = 0;
    // The whole render target, whatever the 2D clip rectangle.
    virtual void clear(unsigned color, bool clearColor, bool clearDepth, bool clearStencil) = 0;
    virtual void capture(const lang::String& fileName) = 0;
    virtual void flipWindingOrder() = 0;
    virtual void hibernateContext() {}
    virtual void resumeContext() {}

    bool isTextureShadowingEnabled() const { return textureShadowing; }

    // Maps a point in surface pixels into the logical screen, in place.
    void transformPointToScreen(int& x, int& y) const;
};

} // namespace gr
