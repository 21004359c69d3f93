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

// An image file opened and its header read, as both loaders start.
struct ImageFile {
    explicit ImageFile(const lang::String& fileName)
        : in(fileName), reader(&in, io::guessFileFormat(fileName)), width(reader.surfaceWidth()),
          height(reader.surfaceHeight()), format(reader.format()), levels(std::max(reader.mipLevels(), 1)) {}

    io::FileInputStream in;
    img::ImageReader reader;
    const int width;
    const int height;
    const SurfaceFormat format;
    const int levels;
};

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
    ImageFile file(fileName);
    std::unique_ptr<Texture> texture(createTexture(file.width, file.height, file.levels - 1, file.format, nullptr, 2));
    texture->setName(fileName);
    const SurfaceFormat t = texture->format();
    lang::Debug::printf("Loading texture %s: %dx%d %s (as %s) mips: %d\n", fileName.c_str(), file.width, file.height,
                        file.format.toString(), t.toString(), file.levels - 1);
    statistics.allocatedTextureMemory += loadLevels(file.reader, file.levels, t, texture.get());
    return texture.release();
}

Image* EGL_Context::createImage(const lang::String& fileName) {
    ImageFile file(fileName);
    std::unique_ptr<Image> image(createImage(file.width, file.height, file.levels - 1, file.format, nullptr));
    Texture* texture = image->getTexture();
    texture->setName(fileName);
    const SurfaceFormat t = image->format();
    lang::Debug::printf("Loading image %s: %dx%d %s (as %dx%d %s) mips: %d\n", fileName.c_str(), file.width,
                        file.height, file.format.toString(), texture->width(), texture->height(), t.toString(),
                        file.levels - 1);
    statistics.allocatedImageMemory += loadLevels(file.reader, file.levels, t, image.get());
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
