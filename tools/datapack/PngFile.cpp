#include "datapack/PngFile.h"

#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <png.h>

namespace datapack {

Rgba readImage(const std::string& path) {
    io::FileInputStream in(path.c_str());
    img::ImageReader reader(&in, io::guessFileFormat(path.c_str()));
    Rgba image(reader.surfaceWidth(), reader.surfaceHeight());
    reader.readSurface(image.pixels.data(), image.width * 4, image.width, image.height, gr::SurfaceFormat::A8B8G8R8,
                       nullptr, gr::SurfaceFormat());
    return image;
}

void writePng(const std::string& path, const Rgba& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr))
        lang::throwError(lang::Exception(lang::Format("Cannot write {0}: {1}", path.c_str(), png.message)));
}

} // namespace datapack
