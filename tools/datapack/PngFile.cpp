/*
 * Loads any image the engine's reader understands into an 8-bit RGBA buffer, premultiplies such a
 * buffer in place, and writes one back out as PNG.
 */
#include "datapack/PngFile.h"

#include <img/ImageReader.h>
#include <img/RgbaImage.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>

namespace datapack {

Rgba readImage(const std::string& path) {
    io::FileInputStream in(path.c_str());
    img::ImageReader reader(&in, io::guessFileFormat(path.c_str()));
    Rgba image(reader.surfaceWidth(), reader.surfaceHeight());
    // The row pitch is width * 4 bytes, which matches the tightly packed buffer sized by the Rgba
    // constructor.
    reader.readSurface(image.pixels.data(), image.width * 4, image.width, image.height, gr::SurfaceFormat::A8B8G8R8,
                       nullptr, gr::SurfaceFormat());
    return image;
}

void premultiplyAlpha(Rgba* image) {
    for (size_t i = 0; i < image->pixels.size(); i += 4) {
        const unsigned a = image->pixels[i + 3];
        // Rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100. Alpha 255
        // leaves the colour unchanged, and alpha 0 turns it to 0.
        for (size_t c = i; c < i + 3; ++c)
            image->pixels[c] = static_cast<unsigned char>((image->pixels[c] * a + 127) / 255);
    }
}

void writePng(const std::string& path, const Rgba& image) {
    img::writePng(path.c_str(), image.pixels.data(), image.width, image.height);
}

} // namespace datapack
