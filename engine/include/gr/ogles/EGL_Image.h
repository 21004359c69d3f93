#pragma once

#include <gr/Image.h>
#include <gr/Texture.h>
#include <gr/ogles/EGL_RenderBatcher.h>
#include <lang/Ptr.h>

namespace gr {

class EGL_Context;
class Palette;

// An image in a GL texture whose sides are rounded up to powers of two. Draws
// go through the context's 2D render state into its batcher; quads wholly off
// screen are dropped. The context must outlive its images.
class EGL_Image : public Image {
public:
    // Throws GraphicsException when the rounded texture is too large.
    EGL_Image(EGL_Context* context, int width, int height, int mipLevels, SurfaceFormat format, Palette* palette);
    // Flushes the batcher first when its pending batch draws this image.
    ~EGL_Image() override;

    // The context argument is not used: an image draws through its own context.
    // Source rectangle in texels from the texture's top-left.
    void draw(Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float width,
              float height) override;
    // uv: top-left, top-right, bottom-left, bottom-right.
    void draw(Context* context, float x, float y, float width, float height, const math::float2* uv) override;
    void blt(int x, int y, const void* data, int pitch, int level, int width, int height, const SurfaceFormat& format,
             const void* palette, const SurfaceFormat& paletteFormat) override;
    void clear() override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    SurfaceFormat format() const override { return m_texture->format(); }
    void getData(void**, int*) const override {}
    Texture* getTexture() const override { return m_texture; }
    // "sprite-alpha" for a texture with alpha or while the 2D alpha factor
    // fades, else "sprite"; owned by the context.
    Shader* getShader() const override;

    // n rounded up to a power of two (0 stays 0, and so does n above 2^30,
    // which has none in an int).
    static int roundUpToPowerOfTwo(int n);

private:
    // u and v: the texture coordinates of the corners.
    void drawQuad(float x, float y, float width, float height, EGL_RenderBatcher::Corners u,
                  EGL_RenderBatcher::Corners v);
    // getShader without the virtual call; defined in the source, where only it is used.
    inline Shader* shader() const;

    EGL_Context* m_context;
    lang::Ptr<Texture> m_texture;
    int m_width;
    int m_height;
    // What every draw asks of the texture, which never changes: 1 / its
    // sides, exact since they are powers of two (or 0, giving the same
    // infinities and NaNs as a division), and whether it has alpha.
    float m_texelWidth;
    float m_texelHeight;
    bool m_hasAlpha;
};

} // namespace gr
