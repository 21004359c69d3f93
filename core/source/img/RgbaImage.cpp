/*
 * Writes an RGBA pixel buffer to a PNG file through libpng's simplified write interface and turns
 * a failure into an IOException that carries libpng's message.
 */
#include <img/RgbaImage.h>

#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <png.h>

namespace img {

void writePng(const lang::String& path, const std::uint8_t* rgba, int width, int height) {
    // The simplified interface keeps libpng's long jumps inside libpng.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng work out the row length from the width and format. The null
    // colormap means no palette is passed.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr))
        lang::throwError(io::IOException(lang::Format("Cannot write {0}: {1}", path, image.message)));
}

} // namespace img
