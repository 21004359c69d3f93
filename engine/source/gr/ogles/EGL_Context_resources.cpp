#include <gr/EGL_Context.h>

#include <gr/EGL_Image.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <lang/Debug.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace gr {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Converts every level of the reader into format and uploads it through
// target's blt; returns the memory of the levels above 0.
template <class Target>
int loadLevels(img::ImageReader& reader, int levels, const SurfaceFormat& format, Target* target) {
    int extraMemory = 0;
    for (int i = 0; i < levels; ++i) {
        const int w = reader.surfaceWidth();
        const int h = reader.surfaceHeight();
        const int usage = format.getMemoryUsage(w, h);
        std::unique_ptr<void, FreeDeleter> buffer;
        if (usage > 0) {
            buffer.reset(std::calloc(static_cast<size_t>(std::max(usage, 32)), 1));
            if (!buffer)
                lang::throw_OutOfMemoryException();
        }
        const int pitch = format.getMemoryUsage(w, 1);
        reader.readSurface(buffer.get(), pitch, w, h, format, nullptr, SurfaceFormat());
        target->blt(0, 0, buffer.get(), pitch, i, w, h, format, nullptr, SurfaceFormat());
        if (i > 0)
            extraMemory += usage;
    }
    return extraMemory;
}

} // namespace

// A texture or image made before a level fails to read is deleted on the
// way out (its destructor takes it off m_textures); the caller gets it only
// once every level is in.
Texture* EGL_Context::createTexture(const lang::String& fileName) {
    io::FileInputStream in(fileName);
    img::ImageReader reader(&in, io::guessFileFormat(fileName));
    const int w = reader.surfaceWidth();
    const int h = reader.surfaceHeight();
    const SurfaceFormat f = reader.format();
    const int levels = std::max(reader.mipLevels(), 1);
    std::unique_ptr<Texture> texture(createTexture(w, h, levels - 1, f, nullptr, 2));
    texture->setName(fileName);
    const SurfaceFormat t = texture->format();
    lang::Debug::printf("Loading texture %s: %dx%d %s (as %s) mips: %d\n", fileName.c_str(), w, h, f.toString(),
                        t.toString(), levels - 1);
    statistics.allocatedTextureMemory += loadLevels(reader, levels, t, texture.get());
    return texture.release();
}

Image* EGL_Context::createImage(const lang::String& fileName) {
    io::FileInputStream in(fileName);
    img::ImageReader reader(&in, io::guessFileFormat(fileName));
    const int w = reader.surfaceWidth();
    const int h = reader.surfaceHeight();
    const SurfaceFormat f = reader.format();
    const int levels = std::max(reader.mipLevels(), 1);
    std::unique_ptr<Image> image(createImage(w, h, levels - 1, f, nullptr));
    Texture* texture = image->getTexture();
    texture->setName(fileName);
    const SurfaceFormat t = image->format();
    lang::Debug::printf("Loading image %s: %dx%d %s (as %dx%d %s) mips: %d\n", fileName.c_str(), w, h, f.toString(),
                        texture->width(), texture->height(), t.toString(), levels - 1);
    statistics.allocatedImageMemory += loadLevels(reader, levels, t, image.get());
    return image.release();
}

Image* EGL_Context::createImage(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette) {
    const SurfaceFormat f = convertToCompatibleSurfaceFormat(format);
    auto* image = new EGL_Image(this, width, height, mipLevels, f, palette);
    statistics.allocatedImages += 1;
    statistics.allocatedImageMemory += image->format().getMemoryUsage(width, height);
    return image;
}

} // namespace gr
