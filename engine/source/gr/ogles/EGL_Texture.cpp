/*
 * Implements a 2D GL texture. allocate creates the texture in a storage format chosen from the
 * requested format and the device's compression extensions, and allocates each mip level. For
 * render targets, it also attaches the texture and a 16-bit depth renderbuffer to a framebuffer.
 * blt converts pixels into the storage format when needed and uploads them. While the context
 * enables shadowing, each blt is also kept as a packed copy that restore replays after recreating
 * the GL objects. Binding goes through EGL_State on unit 0 and is undone after each operation.
 */
#include <gr/ogles/EGL_Texture.h>

#include <gr/GraphicsException.h>
#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_GL.h>
#include <gr/ogles/EGL_State.h>
#include <lang/Debug.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <climits>
#include <cstring>
#include <vector>

namespace gr {

namespace {

// Format and type pair as glTexImage2D takes them; the type is 0 for compressed formats.
struct GLFormat {
    unsigned format;
    unsigned type;
};

// Only formats whose bytes lie in memory as GL reads them; R8G8B8 and
// A8R8G8B8 (B, G, R order) and palette indices are converted instead.
bool glFormatOf(const SurfaceFormat& f, GLFormat* out) {
    switch (f.type()) {
    case SurfaceFormat::B8G8R8:
        *out = {GL_RGB, GL_UNSIGNED_BYTE};
        return true;
    case SurfaceFormat::A8B8G8R8:
        *out = {GL_RGBA, GL_UNSIGNED_BYTE};
        return true;
    case SurfaceFormat::R5G6B5:
        *out = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        return true;
    case SurfaceFormat::L8:
        *out = {GL_LUMINANCE, GL_UNSIGNED_BYTE};
        return true;
    case SurfaceFormat::A8L8:
        *out = {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
        return true;
    case SurfaceFormat::R4G4B4A4:
        *out = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
        return true;
    case SurfaceFormat::R5G5B5A1:
        *out = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
        return true;
    case SurfaceFormat::RGB_PVRTC_GL_2BPP:
        *out = {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0};
        return true;
    case SurfaceFormat::RGBA_PVRTC_GL_2BPP:
        *out = {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0};
        return true;
    case SurfaceFormat::RGB_PVRTC_GL_4BPP:
        *out = {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0};
        return true;
    case SurfaceFormat::RGBA_PVRTC_GL_4BPP:
        *out = {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0};
        return true;
    case SurfaceFormat::ETC1_RGB_4BPP:
        *out = {GL_ETC1_RGB8_OES, 0};
        return true;
    default:
        return false;
    }
}

// The format the GL texture holds for textures of format f.
SurfaceFormat storageFormatOf(const SurfaceFormat& f) {
    // The format to store is chosen from whether the device reports ETC1 and PVRTC support, and it
    // must have a GL mapping or creation throws.
    const SurfaceFormat s = f.uploadFormat(hasGLExtension("GL_OES_compressed_ETC1_RGB8_texture"),
                                           hasGLExtension("GL_IMG_texture_compression_pvrtc"));
    GLFormat g;
    if (!glFormatOf(s, &g)) {
        lang::Debug::printf("Trying to create texture with undefined color format: %s\n", s.toString());
        lang::throwError(GraphicsException(lang::Format("No GL texture format for {0}", f.toString())));
    }
    return s;
}

// Number of halvings of the larger side down to 1.
int fullChainLength(int width, int height) {
    int n = 0;
    // For example, 256×64 gives 8 (256, 128, … 2) and 300×10 also gives 8, halving with integer
    // division.
    for (int side = width > height ? width : height; side > 1; side /= 2)
        ++n;
    return n;
}

} // namespace

EGL_Texture::EGL_Texture(EGL_Context* context, int width, int height, int mipLevels, SurfaceFormat format, EGL_Palette*,
                         int usage)
    : m_width(width), m_height(height), m_format(format), m_alloc{context, width, height, mipLevels, usage} {
    allocate(width, height, mipLevels, usage);
}

EGL_Texture::~EGL_Texture() {
    // The texture leaves the context's list before its GL objects go.
    m_alloc.context->removeTexture(this);
    deleteGLObjects();
}

void EGL_Texture::unbindFromActiveUnit() {
    // Unbinds whatever the active unit holds, which need not be this texture.
    if (EGL_State::sm_current.boundTexture())
        EGL_State::sm_current.bindTexture(0);
}

void EGL_Texture::deleteGLObjects() {
    if (m_tex) {
        // Unbind, delete, then clear the name from EGL_State's cache, so a reused name is bound
        // again.
        unbindFromActiveUnit();
        gl().glDeleteTextures(1, &m_tex);
        EGL_State::sm_current.textureDeleted(m_tex);
        m_tex = 0;
    }
    if (m_depthBuffer) {
        gl().glDeleteRenderbuffersOES(1, &m_depthBuffer);
        m_depthBuffer = 0;
    }
    if (m_frameBuffer) {
        gl().glDeleteFramebuffersOES(1, &m_frameBuffer);
        m_frameBuffer = 0;
    }
}

void EGL_Texture::deallocate() {
    unbindFromActiveUnit();
    deleteGLObjects();
}

void EGL_Texture::allocate(int width, int height, int mipLevels, int usage) {
    // Any earlier GL objects are released first, so reallocating does not keep them.
    deleteGLObjects();
    EGL_State& state = EGL_State::sm_current;
    int maxSize = 0;
    gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize < width || maxSize < height)
        lang::throwError(
            GraphicsException(lang::Format("Texture is too large: {0,#}x{1,#}, maximum supported size: {2,#}x{3,#}",
                                           width, height, maxSize, maxSize)));
    m_storageFormat = storageFormatOf(m_format);
    // blt and GL take a level's pixels in ints, in either format.
    for (const SurfaceFormat& f : {m_format, m_storageFormat})
        if (f.getMemoryUsage(width, height) > INT_MAX)
            lang::throwError(
                GraphicsException(lang::Format("Texture is too large: {0,#}x{1,#} {2} takes more than 2147483647 bytes",
                                               width, height, f.toString())));

    gl().glGenTextures(1, &m_tex);
    state.setActiveTexture(GL_TEXTURE0);
    state.bindTexture(m_tex);
    GLFormat g;
    glFormatOf(m_storageFormat, &g);
    // Mipmap filtering only for a full chain; 256×64 needs mipLevels 8, and any other count
    // filters linearly.
    const bool fullChain = mipLevels == fullChainLength(m_width, m_height);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, fullChain ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Compressed storage is defined level by level in upload instead. Levels 0 to mipLevels are
    // made, each side halved and kept at least 1; for 256×64 at level 7 that is 2×1.
    if (!m_storageFormat.compressed())
        for (int level = 0; level <= mipLevels; ++level) {
            const int w = width >> level > 1 ? width >> level : 1;
            const int h = height >> level > 1 ? height >> level : 1;
            gl().glTexImage2D(GL_TEXTURE_2D, level, static_cast<int>(g.format), w, h, 0, g.format, g.type, nullptr);
        }

    if (usage & USAGE_RENDER_TARGET) {
        gl().glGenFramebuffersOES(1, &m_frameBuffer);
        gl().glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_frameBuffer);
        gl().glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, m_tex, 0);
        gl().glGenRenderbuffersOES(1, &m_depthBuffer);
        gl().glBindRenderbufferOES(GL_RENDERBUFFER_OES, m_depthBuffer);
        gl().glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, width, height);
        gl().glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                          m_depthBuffer);
        const unsigned status = gl().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
        // Only a complete framebuffer is cleared, with depth writes briefly on because glClear
        // obeys the depth mask, and off again afterwards.
        if (status == GL_FRAMEBUFFER_COMPLETE_OES) {
            gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            state.setDepthMask(true);
            state.setClearColor(1, 0, 1, 1);
            gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            state.setDepthMask(false);
        }
        gl().glBindRenderbufferOES(GL_RENDERBUFFER_OES, 0);
        gl().glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
        // An incomplete target is deleted entirely, including the texture, before throwing.
        if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
            deleteGLObjects();
            lang::throwError(
                GraphicsException(lang::Format("Render target {0,#}x{1,#} {2} is incomplete: status 0x{3,x}", width,
                                               height, m_format.toString(), status)));
        }
    }
    unbindFromActiveUnit();
}

void EGL_Texture::restore() {
    allocate(m_alloc.width, m_alloc.height, m_alloc.mipLevels, m_alloc.usage);
    // m_restoring stops blt from recording the replayed uploads as new shadows.
    m_restoring = true;
    // The copies are replayed in recorded order, so later uploads overwrite earlier ones as they
    // did originally.
    for (int i = 0; i < m_shadows.size(); ++i) {
        const ShadowingSurfaceData& s = *m_shadows[i];
        blt(s.m_x, s.m_y, s.m_data.begin(), s.m_pitch, s.m_level, s.m_width, s.m_height, s.m_format, nullptr,
            s.m_paletteFormat);
    }
    m_restoring = false;
}

void EGL_Texture::blt(int x, int y, const void* data, int pitch, int level, int width, int height,
                      const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat) {
    if (m_alloc.context->isTextureShadowingEnabled() && !m_restoring) {
        lang::Ptr<ShadowingSurfaceData> s = new ShadowingSurfaceData;
        s->m_x = x;
        s->m_y = y;
        s->m_level = level;
        s->m_width = width;
        s->m_height = height;
        s->m_format = format;
        s->m_paletteFormat = paletteFormat;
        const int bytes = int(format.getMemoryUsage(width, height));
        s->m_data.resize(bytes, 0);
        // The copy is packed, so a padded source pitch must not be replayed over it.
        const int rowBytes = int(format.getMemoryUsage(width, 1));
        // For example, rows of 40 bytes with a source pitch of 64 are copied row by row and
        // recorded with pitch 40.
        if (format.compressed() || pitch == rowBytes) {
            s->m_pitch = pitch;
            std::memcpy(s->m_data.begin(), data, static_cast<size_t>(bytes));
        } else {
            s->m_pitch = rowBytes;
            for (int row = 0; row < height; ++row)
                std::memcpy(s->m_data.begin() + row * rowBytes, static_cast<const unsigned char*>(data) + row * pitch,
                            static_cast<size_t>(rowBytes));
        }
        m_shadows.add(s);
    }
    // The storage format uploads directly, without conversion.
    if (format == m_storageFormat) {
        upload(x, y, data, level, width, height, format);
        return;
    }
    // Other formats are converted into the stored one first.
    std::vector<unsigned char> converted(static_cast<size_t>(m_storageFormat.getMemoryUsage(width, height)) + 4);
    // Converted rows are packed, so the pitch is one row of the storage format.
    const int dstPitch = int(m_storageFormat.getMemoryUsage(width, 1));
    m_storageFormat.copyPixels(converted.data(), dstPitch, SurfaceFormat(), nullptr, format, data, pitch, paletteFormat,
                               palette, width, height);
    upload(x, y, converted.data(), level, width, height, m_storageFormat);
}

void EGL_Texture::upload(int x, int y, const void* data, int level, int width, int height,
                         const SurfaceFormat& format) {
    EGL_State& state = EGL_State::sm_current;
    state.setActiveTexture(GL_TEXTURE0);
    state.bindTexture(m_tex);
    GLFormat g;
    glFormatOf(format, &g);
    if (format.compressed()) {
        // A compressed upload defines the whole level from width and height, and x and y are not
        // used.
        gl().glCompressedTexImage2D(GL_TEXTURE_2D, level, g.format, width, height, 0,
                                    int(format.getMemoryUsage(width, height)), data);
    } else {
        // The rows are packed, so with GL's default alignment of 4 a row of 15 bytes, such as 5
        // RGB pixels, would be misread.
        gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl().glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, g.format, g.type, data);
    }
    unbindFromActiveUnit();
}

// No CPU-side pixels are available; the result is always a null pointer with pitch 0.
void EGL_Texture::getData(void** data, int* pitch) const {
    *data = nullptr;
    *pitch = 0;
}

} // namespace gr
