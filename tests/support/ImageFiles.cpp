/*
 * Builds image files byte for byte in std::string: BMP, TGA, legacy PVR and NTX headers are
 * assembled from little-endian fields with le16 and le32, PNG goes through libpng's writer into a
 * string, and an NTX body can be compressed with encodeHuffman16. rgbaPng and columnsPng are thin
 * layers over makePng for RGBA pictures. Values are cut to their field width without checks.
 */
#include "support/ImageFiles.h"

#include "support/HuffmanEncoder.h"

#include <png.h>

#include <stdexcept>

namespace testsupport {

std::string le16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }

// Low half first: le32(0x12345678) gives the bytes 78 56 34 12.
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// Starts with one copy of s (or none when n is 0), doubles while the doubled string still fits,
// then appends the rest: 3 bytes times 5 goes 3, 6, 12, then 3 more to reach 15.
std::string repeated(const std::string& s, size_t n) {
    const size_t size = s.size() * n;
    std::string out;
    out.reserve(size);
    out.assign(s, 0, size);
    // Doubling: a byte at a time would take seconds for the largest.
    while (!out.empty() && out.size() * 2 <= size)
        out += out;
    out.append(out, 0, size - out.size());
    return out;
}

std::string makeBmp(const BmpImage& image) {
    std::string info = le32(unsigned(image.infoSize));
    // A 12-byte header takes the 16-bit core layout; any other size takes the 40-byte info layout,
    // with rows.size() as the image size and 2835 pixels per metre on both axes.
    if (image.infoSize == 12) {
        info += le16(unsigned(image.width)) + le16(unsigned(image.height)) + le16(unsigned(image.planes)) +
                le16(unsigned(image.bits));
    } else {
        info += le32(unsigned(image.width)) + le32(unsigned(image.height)) + le16(unsigned(image.planes)) +
                le16(unsigned(image.bits)) + le32(image.compression) + le32(unsigned(image.rows.size())) + le32(2835) +
                le32(2835) + le32(image.colorsUsed) + le32(0);
    }
    // Pads a larger size such as 64 with zeros and cuts a smaller one, so infoSize 16 keeps only
    // the first 16 bytes built.
    info.resize(size_t(image.infoSize), '\0');
    // The pixel offset counts the 14-byte file header, info and palette plus offsetAdjust; the
    // file size leaves offsetAdjust out.
    const unsigned offset = unsigned(14 + info.size() + image.palette.size()) + unsigned(image.offsetAdjust);
    const unsigned fileSize = unsigned(14 + info.size() + image.palette.size() + image.rows.size());
    return "BM" + le32(fileSize) + le32(0) + le32(offset) + info + image.palette + image.rows;
}

std::string makeTga(const TgaImage& image) {
    std::string h;
    // The id's length as one byte, which cuts it modulo 256.
    h += char(image.id.size());
    h += char(image.colorMapType);
    h += char(image.imageType);
    h += le16(unsigned(image.colorMapFirst)) + le16(unsigned(image.colorMapLength));
    h += char(image.colorMapEntryBits);
    // The x and y origins are always written as zero.
    h += le16(0) + le16(0) + le16(unsigned(image.width)) + le16(unsigned(image.height));
    h += char(image.depth);
    h += char(image.descriptor);
    return h + image.id + image.colorMap + image.pixels;
}

namespace {

// libpng's write callback: appends each chunk to the string given as the io pointer.
void writeToString(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

void flushNothing(png_structp) {}

} // namespace

namespace {

// Holds no C++ objects: libpng reports errors by long-jumping back here.
int writePng(png_structp png, png_infop info, const PngImage* image, png_bytepp rows, png_colorp palette,
             int paletteEntries) {
    // setjmp returns nonzero when libpng jumps back after an error, and the function then reports
    // failure with 1.
    if (setjmp(png_jmpbuf(png)))
        return 1;
    png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), image->bitDepth, image->colorType,
                 image->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (image->quick) {
        png_set_filter(png, 0, PNG_FILTER_NONE);
        png_set_compression_level(png, 1);
    }
    if (paletteEntries)
        png_set_PLTE(png, info, palette, paletteEntries);
    if (!image->trns.empty())
        png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(image->trns.data()), int(image->trns.size()),
                     nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return 0;
}

} // namespace

std::string makePng(const PngImage& image) {
    std::string out;
    std::vector<png_bytep> rows(size_t(image.height));
    // Row length is the total size over height; a height of 0 gives no row pointers.
    const size_t rowBytes = image.height ? image.rows.size() / size_t(image.height) : 0;
    // libpng only reads the rows, though it takes them as writable; no copy,
    // as they may be hundreds of MB.
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = reinterpret_cast<png_bytep>(const_cast<char*>(image.rows.data()) + r * rowBytes);
    // Trailing palette bytes that make no whole entry are dropped.
    std::vector<png_color> palette(image.palette.size() / 3);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {png_byte(image.palette[3 * i]), png_byte(image.palette[3 * i + 1]),
                      png_byte(image.palette[3 * i + 2])};

    // With no error functions given, libpng's default handler jumps back to the point set in
    // writePng.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, writeToString, flushNothing);
    int failed = writePng(png, info, &image, rows.data(), palette.data(), int(palette.size()));
    // Destroyed on both paths, before the throw on failure.
    png_destroy_write_struct(&png, &info);
    if (failed)
        throw std::runtime_error("makePng: libpng refused the image");
    return out;
}

std::string rgbaPng(int width, int height, const std::function<std::uint32_t(int x, int y)>& colour) {
    PngImage png;
    png.width = width;
    png.height = height;
    // Colour type 6 is 8-bit RGBA; each pixel's bytes run from the most significant byte of
    // 0xRRGGBBAA down.
    png.colorType = 6;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            png.rows += {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                         static_cast<char>(c)};
        }
    return makePng(png);
}

std::string columnsPng(int width, int height, const std::vector<std::uint32_t>& columns) {
    return rgbaPng(width, height, [&](int x, int) {
        // With width 64 and 4 columns, x 0 to 15 take columns[0], 16 to 31 columns[1], and so on.
        return columns[static_cast<size_t>(x) * columns.size() / static_cast<size_t>(width)];
    });
}

std::string makePvr(const PvrImage& image) {
    // Thirteen 4-byte fields make the 52 bytes: header size, height, width, mip count, flags, data
    // size, five zeros, the tag and the face count; headerSize is written as given, not checked.
    std::string h = le32(image.headerSize) + le32(image.height) + le32(image.width) + le32(image.mipMapCount) +
                    le32(image.flags) + le32(unsigned(image.data.size())) + le32(0) + le32(0) + le32(0) + le32(0) +
                    le32(0) + "PVR!" + le32(image.faces);
    return h + image.data;
}

std::string makeNtx(const NtxImage& image, bool compress) {
    // Bit 1 (value 2) is forced on or off to match compress.
    const unsigned flags = compress ? (image.flags | 2) : (image.flags & ~2u);
    // Seven 16-bit fields, the last always zero: 14 bytes.
    std::string h = le16(image.version) + le16(image.width) + le16(image.height) + le16(image.format) +
                    le16(image.paletteEntries) + le16(flags) + le16(0);
    if (!compress)
        return h + image.body;
    std::string body = image.body;
    // An odd body gets a zero byte so it splits into whole words.
    if (body.size() % 2)
        body += '\0';
    std::vector<uint16_t> words(body.size() / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint16_t(uint8_t(body[2 * i]) | uint8_t(body[2 * i + 1]) << 8);
    std::vector<unsigned char> block = encodeHuffman16(words);
    // The word count comes before the coded block.
    return h + le32(unsigned(words.size())) + std::string(block.begin(), block.end());
}

} // namespace testsupport
