/*
 * Checks that the image reader refuses damaged or unsupported headers of BMP, TGA, PNG, PVR and
 * NTX files, each with one exact message. Each table row gives a case name, the format kind handed
 * to the reader, a generator of the file bytes and the expected message. Most generators start
 * from a small base image built by the support writers and change one or two header fields through
 * a lambda. The parameterised test has the bytes read under the row's name and compares the
 * failure message, with {file} replaced by that file's path.
 */
#include "ReaderFixture.h"

#include <climits>
#include <functional>

using namespace testsupport;

namespace {

// The name is passed to the fixture with the bytes and also becomes the test name.
struct CorruptRow {
    const char* name;
    io::FileFormat kind;
    // Called only inside the test body, so the large buffers some rows build, such as a 1024 x
    // 1024 PNG, exist only while their own test runs.
    std::function<std::string()> file;
    // "{file}" stands for the path of the file.
    std::string message;
};

// A 1 x 1 image with one row of four zero bytes: three for the pixel, padded to the four-byte row
// boundary that BMP rows keep.
BmpImage bmp24() {
    BmpImage b;
    b.width = 1;
    b.height = 1;
    b.rows = std::string(4, '\0');
    return b;
}

// Copies the base image and lets the row's lambda set its fields, so a case differs from the base
// only in what it names.
BmpImage bmpWith(std::function<void(BmpImage&)> change) {
    BmpImage b = bmp24();
    change(b);
    return b;
}

// A 1 x 1 image with three zero bytes of pixel data.
TgaImage tga24() {
    TgaImage t;
    t.width = 1;
    t.height = 1;
    t.pixels = std::string(3, '\0');
    return t;
}

TgaImage tgaWith(std::function<void(TgaImage&)> change) {
    TgaImage t = tga24();
    change(t);
    return t;
}

// The PVR base is 4 x 4 with flags 0x12 and 64 zero bytes of data. A row that sets flags to 0x14
// sees it reported back in decimal as surface format 20.
PvrImage pvrWith(std::function<void(PvrImage&)> change) {
    PvrImage p;
    p.width = 4;
    p.height = 4;
    p.flags = 0x12;
    p.data = std::string(64, '\0');
    change(p);
    return p;
}

// The NTX base is 2 x 1 A8R8G8B8 with eight zero bytes, four per pixel.
NtxImage ntxWith(std::function<void(NtxImage&)> change) {
    NtxImage n;
    n.width = 2;
    n.height = 1;
    n.format = gr::SurfaceFormat::A8R8G8B8;
    n.body = std::string(8, '\0');
    change(n);
    return n;
}

const io::FileFormat BMP = io::FILEFORMAT_BMP;
const io::FileFormat TGA = io::FILEFORMAT_TGA;
const io::FileFormat PVR = io::FILEFORMAT_PVR;
const io::FileFormat NTX = io::FILEFORMAT_NTX;

// Rows are grouped by format. Several distinct faults share one message, as the TGA rows for
// depth, descriptor and map type all end in the bits-per-pixel error.
const CorruptRow ROWS[] = {
    {"kind_none", io::FILEFORMAT_NONE, [] { return makeBmp(bmp24()); },
     "Unsupported image file format while reading {file}"},
    {"kind_jpg", io::FILEFORMAT_JPG, [] { return std::string("\xFF\xD8\xFF", 3); },
     "Unsupported image file format while reading {file}"},
    {"kind_dds", io::FILEFORMAT_DDS, [] { return std::string("DDS "); },
     "Unsupported image file format while reading {file}"},

    {"bmp_id", BMP, [] { return "XM" + makeBmp(bmp24()).substr(2); }, "BMP {file} header corrupted, id invalid"},
    {"bmp_v5_header", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.infoSize = 124; })); },
     "BMP {file} header corrupted, header wrong size"},
    {"bmp_tiny_header", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.infoSize = 8; })); },
     "BMP {file} header corrupted, header wrong size"},
    {"bmp_header_52", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.infoSize = 52; })); },
     "BMP {file} header corrupted, invalid compression (0)"},
    {"bmp_1bit", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.bits = 1; })); },
     "BMP {file} header corrupted, invalid bits per pixel (1)"},
    {"bmp_os2_16bit", BMP,
     [] {
         // Under a 12-byte info header, 16 bits per pixel is refused by the bits-per-pixel check.
         return makeBmp(bmpWith([](BmpImage& b) {
             b.infoSize = 12;
             b.bits = 16;
         }));
     },
     "BMP {file} header corrupted, invalid bits per pixel (16)"},
    {"bmp_planes", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.planes = 2; })); },
     "BMP {file} header corrupted, invalid planes (2)"},
    {"bmp_rle8", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.compression = 1; })); },
     "BMP {file} header corrupted, invalid compression (1)"},
    {"bmp_bitfields", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.compression = 3; })); },
     "BMP {file} header corrupted, invalid compression (3)"},
    {"bmp_300_colours", BMP,
     [] {
         // Eight-bit indices address at most 256 colours, so 300 used colours is out of range.
         return makeBmp(bmpWith([](BmpImage& b) {
             b.bits = 8;
             b.colorsUsed = 300;
         }));
     },
     "BMP {file} header corrupted, invalid no of used colors (300)"},
    {"bmp_width_0", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.width = 0; })); },
     "Invalid image size 0x1 in {file}"},
    {"bmp_os2_height_0", BMP,
     [] {
         // Zero height under the 12-byte header reaches the same size check as under the longer
         // header, and the message gives width, then height.
         return makeBmp(bmpWith([](BmpImage& b) {
             b.infoSize = 12;
             b.height = 0;
         }));
     },
     "Invalid image size 1x0 in {file}"},
    {"bmp_width_negative", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.width = -1; })); },
     "Invalid image size -1x1 in {file}"},
    // Read as 16-bit fields, these sides were 50880 x 33920.
    {"bmp_3000000x2000000", BMP,
     [] {
         // At 3 bytes per R8G8B8 pixel, 3000000 x 2000000 pixels take 1.8 x 10^13 bytes, far
         // beyond 2147483647, the largest int.
         return makeBmp(bmpWith([](BmpImage& b) {
             b.width = 3000000;
             b.height = 2000000;
         }));
     },
     "Image {file} is too large: 3000000x2000000 pixels of R8G8B8 take more than 2147483647 bytes"},
    {"bmp_height_most_negative", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.height = INT_MIN; })); },
     "Image {file} is too large: 1x2147483648 pixels of R8G8B8 take more than 2147483647 bytes"},
    // 102 bytes: 48 bytes of rows where 5 x 13828096 pixels take 221249536.
    {"bmp_rows_beyond_the_file", BMP,
     [] {
         // Each 5-pixel row takes 15 bytes, padded to 16. That asks for 16 x 13828096 = 221249536
         // bytes while the file holds 48, so the row read fails rather than the size check.
         return makeBmp(bmpWith([](BmpImage& b) {
             b.width = 5;
             b.height = 13828096;
             b.rows = std::string(48, '\0');
         }));
     },
     "Failed to read 221249536 bytes from {file}"},
    {"bmp_offset_inside_headers", BMP, [] { return makeBmp(bmpWith([](BmpImage& b) { b.offsetAdjust = -4; })); },
     "BMP {file} header corrupted, pixel data offset inside the headers (50)"},

    {"tga_15bit", TGA, [] { return makeTga(tgaWith([](TgaImage& t) { t.depth = 15; })); },
     "Invalid bits per pixel in {file}"},
    {"tga_4bit", TGA, [] { return makeTga(tgaWith([](TgaImage& t) { t.depth = 4; })); },
     "Invalid bits per pixel in {file}"},
    {"tga_descriptor_40", TGA, [] { return makeTga(tgaWith([](TgaImage& t) { t.descriptor = 0x40; })); },
     "Invalid bits per pixel in {file}"},
    {"tga_map_type_2", TGA, [] { return makeTga(tgaWith([](TgaImage& t) { t.colorMapType = 2; })); },
     "Invalid bits per pixel in {file}"},
    {"tga_depth_0", TGA, [] { return makeTga(tgaWith([](TgaImage& t) { t.depth = 0; })); },
     "Invalid bits per pixel in {file}"},
    {"tga_depth_40", TGA, [] { return makeTga(tgaWith([](TgaImage& t) { t.depth = 40; })); },
     "Invalid bits per pixel in {file}"},
    {"tga_rle_depth_0", TGA,
     [] {
         // Type 10 is run-length truecolour, and with depth 0 that path gives its own message
         // instead of the bits-per-pixel one of tga_depth_0.
         return makeTga(tgaWith([](TgaImage& t) {
             t.imageType = 10;
             t.depth = 0;
         }));
     },
     "RLE Targa ({file}) not supported with 4-bit images"},
    {"tga_map_300", TGA,
     [] {
         // This row and the next both fail the colour-map length check: here 300 entries, there a
         // first index of 1 with length 2.
         return makeTga(tgaWith([](TgaImage& t) {
             t.colorMapType = 1;
             t.colorMapLength = 300;
             t.colorMapEntryBits = 24;
         }));
     },
     "Invalid color map length in {file}"},
    {"tga_map_first_1", TGA,
     [] {
         return makeTga(tgaWith([](TgaImage& t) {
             t.colorMapType = 1;
             t.colorMapFirst = 1;
             t.colorMapLength = 2;
             t.colorMapEntryBits = 24;
         }));
     },
     "Invalid color map length in {file}"},
    {"tga_map_type_without_map", TGA, [] { return makeTga(tgaWith([](TgaImage& t) { t.colorMapType = 1; })); },
     "Invalid color map type in {file}"},
    {"tga_map_entry_48", TGA,
     [] {
         // With a two-entry map present, 48-bit entries fail the entry-size check.
         return makeTga(tgaWith([](TgaImage& t) {
             t.colorMapType = 1;
             t.colorMapLength = 2;
             t.colorMapEntryBits = 48;
         }));
     },
     "Invalid color map entry size in {file}"},
    {"tga_height_0", TGA, [] { return makeTga(tgaWith([](TgaImage& t) { t.height = 0; })); },
     "Invalid image size 1x0 in {file}"},
    {"tga_65535x65535", TGA,
     [] {
         // 65535 x 65535 x 4 bytes = 17179344900, beyond 2147483647.
         return makeTga(tgaWith([](TgaImage& t) {
             t.width = t.height = 65535;
             t.depth = 32;
         }));
     },
     "Image {file} is too large: 65535x65535 pixels of A8R8G8B8 take more than 2147483647 bytes"},

    // The header alone, 18 bytes, of 16384 x 8193 pixels of 32 bits.
    {"tga_rows_beyond_the_file", TGA,
     [] {
         // Clearing the pixels leaves only the 18-byte header, yet 16384 x 8193 x 4 = 536936448
         // bytes are asked for.
         return makeTga(tgaWith([](TgaImage& t) {
             t.width = 16384;
             t.height = 8193;
             t.depth = 32;
             t.pixels.clear();
         }));
     },
     "Failed to read 536936448 bytes from {file}"},
    // Each of 8193 rows takes at least 128 runs of 128 pixels, 5 bytes each.
    {"tga_rle_rows_beyond_the_file", TGA,
     [] {
         // A 16384-pixel row needs 128 runs of 5 bytes, 640 bytes, so 8193 rows need 5243520
         // bytes, while the file holds 1000 runs, 5000 bytes.
         return makeTga(tgaWith([](TgaImage& t) {
             t.imageType = 10;
             t.width = 16384;
             t.height = 8193;
             t.depth = 32;
             t.pixels = repeated("\xff\x99\x66\x33\xff", 1000);
         }));
     },
     "Failed to read 5243520 bytes from {file}"},

    // 1024 x 1024 RGBA cut after its header: deflate packs at most 1032 bytes
    // into one, so the image data needs 4066 bytes at least.
    {"png_rows_beyond_the_file", io::FILEFORMAT_PNG,
     [] {
         // Each row is one filter byte plus 4096 bytes, 4195328 bytes in all. Divided by 1032 and
         // rounded up, that gives 4066 compressed bytes at the least, while the cut at 1000 bytes
         // leaves far fewer.
         PngImage p;
         p.width = p.height = 1024;
         p.colorType = 6;
         p.rows = repeated("\x33\x66\x99\xff", size_t(1024) * 1024);
         return makePng(p).substr(0, 1000);
     },
     "Failed to read 4066 bytes from {file}"},
    {"png_signature", io::FILEFORMAT_PNG, [] { return std::string("\x89PNG\r\n\x1a\x0b-------", 15); },
     "png_check_sig failed while loading \"{file}\". File is not png?"},
    {"png_shorter_than_signature", io::FILEFORMAT_PNG, [] { return std::string("\x89PNG"); },
     "png_check_sig failed while loading \"{file}\". File is not png?"},

    {"pvr_pixel_type_0x14", PVR, [] { return makePvr(pvrWith([](PvrImage& p) { p.flags = 0x14; })); },
     "Unsupported surface format 20 while reading PVR texture: {file}"},
    {"pvr_header_size_44", PVR, [] { return makePvr(pvrWith([](PvrImage& p) { p.headerSize = 44; })); },
     "Unsupported header size 44 while reading PVR texture: {file}"},
    {"pvr_header_size_huge", PVR, [] { return makePvr(pvrWith([](PvrImage& p) { p.headerSize = 0x7FFFFFFF; })); },
     "Unsupported header size 2147483647 while reading PVR texture: {file}"},
    {"pvr_width_0", PVR, [] { return makePvr(pvrWith([](PvrImage& p) { p.width = 0; })); },
     "Invalid image size 0x4 in {file}"},
    {"pvr_height_huge", PVR, [] { return makePvr(pvrWith([](PvrImage& p) { p.height = 100000; })); },
     "Invalid size 4x100000 while reading PVR texture: {file}"},
    {"pvr_mips_beyond_chain", PVR, [] { return makePvr(pvrWith([](PvrImage& p) { p.mipMapCount = 3; })); },
     "Invalid mip map count 3 while reading PVR texture: {file}"},
    {"pvr_mips_wrapping", PVR, [] { return makePvr(pvrWith([](PvrImage& p) { p.mipMapCount = 0xFFFFFFFF; })); },
     "Invalid mip map count 4294967295 while reading PVR texture: {file}"},
    {"pvr_no_faces", PVR, [] { return makePvr(pvrWith([](PvrImage& p) { p.faces = 0; })); },
     "Invalid surface count 0 while reading PVR texture: {file}"},
    {"pvr_seven_faces", PVR, [] { return makePvr(pvrWith([](PvrImage& p) { p.faces = 7; })); },
     "Invalid surface count 7 while reading PVR texture: {file}"},

    {"ntx_version_258", NTX, [] { return makeNtx(ntxWith([](NtxImage& n) { n.version = 258; }), false); },
     "NTX file {file} has incorrect version (258, expected to be from 259 to 260"},
    {"ntx_version_261", NTX, [] { return makeNtx(ntxWith([](NtxImage& n) { n.version = 261; }), false); },
     "NTX file {file} has incorrect version (261, expected to be from 259 to 260"},
    {"ntx_format_p4", NTX,
     [] { return makeNtx(ntxWith([](NtxImage& n) { n.format = gr::SurfaceFormat::P4; }), false); },
     "NTX file {file} has unsupported format (10)"},
    {"ntx_format_dxt1", NTX,
     [] { return makeNtx(ntxWith([](NtxImage& n) { n.format = gr::SurfaceFormat::DXT1; }), false); },
     "NTX file {file} has unsupported format (26)"},
    {"ntx_format_d16", NTX,
     [] { return makeNtx(ntxWith([](NtxImage& n) { n.format = gr::SurfaceFormat::D16; }), false); },
     "NTX file {file} has unsupported format (42)"},
    {"ntx_format_beyond_table", NTX, [] { return makeNtx(ntxWith([](NtxImage& n) { n.format = 44; }), false); },
     "NTX file {file} has unsupported format (44)"},
    {"ntx_width_0", NTX, [] { return makeNtx(ntxWith([](NtxImage& n) { n.width = 0; }), false); },
     "Invalid image size 0x1 in {file}"},
    {"ntx_65535x65535_floats", NTX,
     [] {
         // Four 32-bit floats make 16 bytes per pixel, so 65535 x 65535 x 16 = 68717379600 bytes.
         return makeNtx(ntxWith([](NtxImage& n) {
                            n.width = n.height = 65535;
                            n.format = gr::SurfaceFormat::A32B32G32R32F;
                        }),
                        false);
     },
     "Image {file} is too large: 65535x65535 pixels of A32B32G32R32F take more than 2147483647 bytes"},
    {"ntx_palette_of_halves", NTX,
     [] {
         // Palette entries with a half-float format are refused as an unsupported format,
         // reporting the format's value 36.
         return makeNtx(ntxWith([](NtxImage& n) {
                            n.format = gr::SurfaceFormat::A16B16G16R16F;
                            n.paletteEntries = 2;
                        }),
                        false);
     },
     "NTX file {file} has unsupported format (36)"},
    {"ntx_palette_300", NTX,
     [] {
         // With R8G8B8, 300 entries fail a count check, distinct from the format check of the
         // previous row.
         return makeNtx(ntxWith([](NtxImage& n) {
                            n.format = gr::SurfaceFormat::R8G8B8;
                            n.paletteEntries = 300;
                        }),
                        false);
     },
     "NTX file {file} has too many palette entries (300)"},
    {"ntx_compressed_without_data", NTX,
     [] { return makeNtx(ntxWith([](NtxImage&) {}), false).substr(0, 10) + le16(2) + le16(0) + le32(4); },
     "NTX file {file} has invalid compressed size (4 words)"},
    {"ntx_word_count_beyond_bits", NTX,
     [] { return makeNtx(ntxWith([](NtxImage&) {}), false).substr(0, 10) + le16(2) + le16(0) + le32(1000) + "ab"; },
     "NTX file {file} has invalid compressed size (1000 words)"},
    {"ntx_rows_beyond_the_file", NTX,
     [] {
         // The message total is 16384 x 16384 = 268435456 plus 8, which matches one byte per pixel
         // index plus four palette entries of two bytes.
         return makeNtx(ntxWith([](NtxImage& n) {
                            n.width = n.height = 16384;
                            n.format = gr::SurfaceFormat::R5G6B5;
                            n.paletteEntries = 4;
                        }),
                        false);
     },
     "Failed to read 268435464 bytes from {file}"},
    {"ntx_huffman_block_cut", NTX,
     [] {
         // One level entry promising 5 symbols, then nothing.
         return makeNtx(ntxWith([](NtxImage&) {}), false).substr(0, 10) + le16(2) + le16(0) + le32(4) +
                std::string("\x01\x03\x05\x00", 4);
     },
     "NTX file {file} has corrupt compressed data"},
};

// Gives ReaderTest's helpers to a parameterised test, so TEST_P can use path, failure and GetParam
// together.
class CorruptHeader : public ReaderTest, public testing::WithParamInterface<CorruptRow> {};

} // namespace

TEST_P(CorruptHeader, failsWithItsMessage) {
    const CorruptRow& row = GetParam();
    // Copied because the row is const and each run substitutes its own path.
    std::string expected = row.message;
    // Replaces the first "{file}", 6 characters long. Every row has exactly one; without it, find
    // would return npos and replace would throw std::out_of_range.
    expected.replace(expected.find("{file}"), 6, path(row.name));
    // The bytes are generated only here. failure receives the row's name, those bytes and the
    // kind, and its result must equal the message exactly.
    EXPECT_EQ(failure(row.name, row.file(), row.kind), expected);
}

// Test names come from the row names, which googletest requires to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ImageReader, CorruptHeader, testing::ValuesIn(ROWS),
                         [](const testing::TestParamInfo<CorruptRow>& i) { return std::string(i.param.name); });
