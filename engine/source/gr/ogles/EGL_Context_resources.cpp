#include <gr/ogles/EGL_Context.h>

#include <gr/ogles/EGL_Image.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <lang/Debug.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace gr {

namespace {

// Converts every level of the reader into format and uploads it through
// target's blt; returns the memory of the levels above 0.
template <class Target>
int64_t loadLevels(img::ImageReader& reader, int levels, const SurfaceFormat& format, Target* target) {
    int64_t extraMemory = 0;
    for (int i = 0; i < levels; ++i) {
        const img::ImageReader::Level level = reader.readLevel(format);
        target->blt(0, 0, level.data.get(), level.pitch, i, level.width, level.height, format, nullptr,
                    SurfaceFormat());
        if (i > 0)
            extraMemory += level.bytes;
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
