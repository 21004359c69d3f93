#include <img/ImageReader.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/String.h>
#include <lang/Throwable.h>
#include <lang/throwError.h>

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace img {

namespace {

// Larger images could not be textures, and their rows would be allocated before
// any pixel data is seen.
const png_uint_32 MAX_SIDE = 8192;
// Deflate's best: a match of 258 bytes coded in 2 bits.
const int64_t DEFLATE_BEST_RATIO = 1032;

// What the libpng callbacks leave for the C++ side. Plain data: libpng
// long-jumps over the frames that see it.
struct PngContext {
    io::InputStream* in;
    char message[256];
    // Read between rows; null for none.
    const std::atomic<bool>* stop;
    bool stopped;
};

// The header values after libpng's transformations.
struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    png_colorp palette;
    int paletteEntries;
    png_bytep trnsAlpha;
    int trnsEntries;
    // The image data as deflate packs it: rows of the file's own samples,
    // each behind its filter byte.
    int64_t rawBytes;
};

} // namespace

// libpng's callbacks, called from its C frames: no exception may leave them.
void readfunc(png_structp png, png_bytep buffer, png_size_t n);
void errorhandler(png_structp png, png_const_charp message);
void warninghandler(png_structp png, png_const_charp message);
void rowRead(png_structp png, png_uint_32 row, int pass);

namespace {

PngContext* context(png_structp png) { return static_cast<PngContext*>(png_get_io_ptr(png)); }

// The two functions below hold no C++ objects: libpng leaves them by longjmp.
int readPngHeader(png_structp png, png_infop info, PngHeader* h) {
    if (setjmp(png_jmpbuf(png)))
        return 1;
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, MAX_SIDE, MAX_SIDE);
    png_read_info(png, info);
    png_get_IHDR(png, info, &h->width, &h->height, &h->bitDepth, &h->colorType, nullptr, nullptr, nullptr);
    h->rawBytes = int64_t(h->height) * (1 + int64_t(png_get_rowbytes(png, info)));
    if (h->bitDepth < 8)
        png_set_expand(png);
    // Rows hold 8-bit samples only.
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &h->width, &h->height, &h->bitDepth, &h->colorType, nullptr, nullptr, nullptr);
    h->paletteEntries = 0;
    if (h->colorType == PNG_COLOR_TYPE_PALETTE)
        png_get_PLTE(png, info, &h->palette, &h->paletteEntries);
    h->trnsEntries = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS) && h->bitDepth <= 8)
        png_get_tRNS(png, info, &h->trnsAlpha, &h->trnsEntries, nullptr);
    return 0;
}

int readPngImage(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return 1;
    png_read_image(png, rows);
    return 0;
}

// Destroys libpng's structures however the read ends.
struct PngReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadStructs() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

} // namespace

void readfunc(png_structp png, png_bytep buffer, png_size_t n) {
    PngContext* ctx = context(png);
    int got;
    try {
        got = ctx->in->read(buffer, int(n));
    } catch (const lang::Throwable&) {
        // Reported below as libpng's read error: the exception must not cross libpng.
        got = -1;
    }
    if (got != int(n))
        png_error(png, "Read error");
}

void errorhandler(png_structp png, png_const_charp message) {
    PngContext* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    std::strncpy(ctx->message, message, sizeof(ctx->message) - 1);
    ctx->message[sizeof(ctx->message) - 1] = 0;
    png_longjmp(png, 1);
}

void warninghandler(png_structp, png_const_charp) {}

void rowRead(png_structp png, png_uint_32, int) {
    PngContext* ctx = context(png);
    if (ctx->stop->load()) {
        ctx->stopped = true;
        png_error(png, "stopped");
    }
}

void ImageReader::readHeader_png() {
    unsigned char signature[8] = {};
    m_in->read(signature, sizeof(signature));
    if (png_sig_cmp(signature, 0, sizeof(signature)) != 0)
        lang::throwError(io::IOException(
            lang::Format("png_check_sig failed while loading \"{0}\". File is not png?", m_in->toString())));

    PngContext ctx = {m_in, {0}, m_stop, false};
    PngReadStructs s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, errorhandler, warninghandler);
    if (!s.png)
        lang::throwError(
            io::IOException(lang::Format("png_create_read_struct failed while loading \"{0}\"", m_in->toString())));
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        lang::throwError(
            io::IOException(lang::Format("png_create_info_struct failed while loading \"{0}\"", m_in->toString())));
    png_set_read_fn(s.png, &ctx, readfunc);
    if (m_stop)
        png_set_read_status_fn(s.png, rowRead);

    PngHeader h = {};
    int failed = readPngHeader(s.png, s.info, &h);
    if (!failed) {
        switch (h.colorType) {
        case PNG_COLOR_TYPE_GRAY:
            m_format = gr::SurfaceFormat::L8;
            break;
        case PNG_COLOR_TYPE_RGB:
            m_format = gr::SurfaceFormat::B8G8R8;
            break;
        case PNG_COLOR_TYPE_PALETTE:
            m_format = gr::SurfaceFormat::P8;
            m_paletteFormat = gr::SurfaceFormat::A8R8G8B8;
            std::memset(m_colorMap, 0xFF, sizeof(m_colorMap));
            for (int i = 0; i < h.paletteEntries && i < COLORMAP_ENTRIES; ++i) {
                m_colorMap[i * 4 + 0] = h.palette[i].blue;
                m_colorMap[i * 4 + 1] = h.palette[i].green;
                m_colorMap[i * 4 + 2] = h.palette[i].red;
            }
            for (int i = 0; i < h.trnsEntries && i < COLORMAP_ENTRIES; ++i)
                m_colorMap[i * 4 + 3] = h.trnsAlpha[i];
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            m_format = gr::SurfaceFormat::A8L8;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            m_format = gr::SurfaceFormat::A8B8G8R8;
            break;
        default:
            break;
        }
        m_width = int(h.width);
        m_height = int(h.height);
        m_bitsPerPixel = m_format.bitsPerPixel();
        m_bytesPerScanline = int(m_format.getMemoryUsage(m_width, 1));
        m_mipLevels = 1;
        m_surfaceCount = 1;
        checkInput((h.rawBytes + DEFLATE_BEST_RATIO - 1) / DEFLATE_BEST_RATIO);
        // libpng's own row size guards against a format the mapping left unchanged.
        const size_t rowBytes = png_get_rowbytes(s.png, s.info);
        const size_t stride = rowBytes > size_t(m_bytesPerScanline) ? rowBytes : size_t(m_bytesPerScanline);

        m_surfaces.assign(1, Surface());
        Surface& surface = m_surfaces[0];
        surface.width = m_width;
        surface.height = m_height;
        surface.data.resize(stride * size_t(m_height));
        std::vector<png_bytep> rows(static_cast<size_t>(m_height));
        for (size_t r = 0; r < rows.size(); ++r)
            rows[r] = surface.data.data() + r * stride;
        failed = readPngImage(s.png, rows.data());
        surface.data.resize(size_t(m_bytesPerScanline) * size_t(m_height));
    }
    if (failed) {
        m_surfaces.clear();
        if (ctx.stopped)
            throwStopped();
        lang::throwError(io::IOException(
            lang::Format("PNG {0} could not be read: {1}", m_in->toString(), lang::String(ctx.message))));
    }
}

} // namespace img
