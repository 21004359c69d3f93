#pragma once

#include <gr/ShadowingSurfaceData.h>
#include <gr/Texture.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {

class EGL_Context;
class EGL_Palette;

// One GL 2D texture with its mip levels (levels 0 to mipLevels), optionally
// the colour of an OES frame buffer with a 16-bit depth buffer (usage bit 8).
// Pixels given to blt in another format than the texture's are converted;
// formats GL cannot take are stored in one it can (PVRTC decoded when the
// driver lacks it).
class EGL_Texture : public Texture {
public:
    // Usage bit asking for a render target.
    static constexpr int USAGE_RENDER_TARGET = 8;

    // Throws GraphicsException when the size exceeds the GL maximum, when the
    // format has no GL equivalent, or when a render target's frame buffer is incomplete.
    EGL_Texture(EGL_Context* context, int width, int height, int mipLevels, SurfaceFormat format, EGL_Palette* palette,
                int usage);
    ~EGL_Texture() override;

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    SurfaceFormat format() const override { return m_format; }
    // Rows must be packed tightly (pitch is only kept for shadow copies).
    void blt(int x, int y, const void* data, int pitch, int level, int width, int height, const SurfaceFormat& format,
             const void* palette, const SurfaceFormat& paletteFormat) override;
    void clear() override {}
    Rect rect() const override { return Rect(0, 0, m_width, m_height); }
    // No pixel access on this back end: data becomes null and pitch 0.
    void getData(void** data, int* pitch) const override;
    const lang::String& getName() const override { return m_name; }
    void setName(const lang::String& name) override { m_name = name; }

    // (Re)creates the GL objects with the level sizes of width and height.
    void allocate(int width, int height, int mipLevels, int usage);
    void deallocate();
    // Allocates again and replays the shadow copies.
    void restore();

    unsigned textureName() const { return m_tex; }
    unsigned frameBuffer() const { return m_frameBuffer; }
    // The format the GL texture holds.
    SurfaceFormat storageFormat() const { return m_storageFormat; }
    int shadowCount() const { return m_shadows.size(); }

private:
    void unbindFromActiveUnit();
    void deleteGLObjects();
    void upload(int x, int y, const void* data, int level, int width, int height, const SurfaceFormat& format);

    unsigned m_tex = 0;
    unsigned m_frameBuffer = 0;
    unsigned m_depthBuffer = 0;
    int m_width;
    int m_height;
    SurfaceFormat m_format;
    SurfaceFormat m_storageFormat;
    lang::String m_name;
    struct Allocation {
        EGL_Context* context;
        int width;
        int height;
        int mipLevels;
        int usage;
    } m_alloc;
    lang::Array<lang::Ptr<ShadowingSurfaceData>> m_shadows;
    bool m_restoring = false;
};

} // namespace gr
