/*
 * Writes a frame's RGBA pixels to a PNG file through libpng's simplified write interface, and
 * turns a failed write into an io::IOException that carries libpng's message.
 */
#include <framework/FrameImage.h>

#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <png.h>

namespace framework {

void FrameImage::writePng(const lang::String& path) const {
    // The simplified interface keeps libpng's long jumps inside libpng.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng take packed rows of width*4 bytes, so rgba must hold at least
    // width*height*4 bytes.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr))
        lang::throwError(io::IOException(lang::Format("Cannot write the frame to {0}: {1}", path, image.message)));
}

} // namespace framework
