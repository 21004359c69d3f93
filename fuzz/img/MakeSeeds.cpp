// Writes the seed inputs of the image and Huffman fuzz targets, small valid
// files of every kind and layout the readers know, made by the tests' own
// builders:  make_img_seeds <corpus folder>  (normally fuzz/corpus).
#include "support/HuffmanEncoder.h"
#include "support/ImageFiles.h"

#include <gr/SurfaceFormat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace testsupport;
using gr::SurfaceFormat;

namespace {

// Set once in main before any seeds are made. Every seed lands in <corpus>/<target>/<name>.
std::filesystem::path sm_corpus;

// Creates the target's folder on demand and replaces an earlier seed of the same name.
void write(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::filesystem::path dir = sm_corpus / target;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// n bytes counting up from first, so that rows and palettes differ.
std::string ramp(size_t n, int first = 0) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += char(first + int(i) * 7);
    return s;
}

void bmpSeeds() {
    BmpImage rgb;
    rgb.width = 3;
    rgb.height = 2;
    // Each row holds 3 pixels of 3 bytes, 9 bytes, padded with 3 zeros to 12, since BMP rows are
    // multiples of 4 bytes.
    rgb.rows = ramp(9) + std::string(3, '\0') + ramp(9, 50) + std::string(3, '\0');
    write("img_bmp", "rgb24", makeBmp(rgb));

    BmpImage topDown = rgb;
    // A negative height stores the rows top-down.
    topDown.height = -2;
    topDown.infoSize = 64;
    write("img_bmp", "rgb24-top-down-header64", makeBmp(topDown));

    BmpImage p8 = rgb;
    p8.bits = 8;
    // Four palette entries of 4 bytes make 16 palette bytes. Each row is 3 one-byte indices plus
    // one pad byte.
    p8.colorsUsed = 4;
    p8.palette = ramp(16);
    p8.rows = std::string("\0\1\2\0\3\2\1\0", 8);
    write("img_bmp", "p8", makeBmp(p8));

    BmpImage p4 = p8;
    p4.bits = 4;
    // Two pixels per byte: 3 pixels need 2 bytes, padded to 4 per row.
    p4.rows = std::string("\x01\x20\0\0\x32\x10\0\0", 8);
    write("img_bmp", "p4", makeBmp(p4));

    BmpImage os2 = rgb;
    // A 12-byte info header is the OS/2 layout.
    os2.infoSize = 12;
    write("img_bmp", "os2-rgb24", makeBmp(os2));

    BmpImage argb = rgb;
    argb.bits = 32;
    // 3 pixels × 4 bytes = 12 bytes a row, with no padding, so two rows take 24.
    argb.rows = ramp(24);
    write("img_bmp", "x8r8g8b8", makeBmp(argb));
}

void tgaSeeds() {
    TgaImage rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.pixels = ramp(18);
    write("img_tga", "rgb24", makeTga(rgb));

    TgaImage mapped;
    mapped.id = "seed";
    mapped.colorMapType = 1;
    mapped.imageType = 1;
    mapped.colorMapLength = 4;
    mapped.colorMapEntryBits = 32;
    mapped.colorMap = ramp(16);
    mapped.width = 3;
    mapped.height = 2;
    mapped.depth = 8;
    // Bit 5 of the descriptor puts the origin at the top. The 16 map bytes are 4 entries of 32
    // bits.
    mapped.descriptor = 0x20;
    mapped.pixels = std::string("\0\1\2\3\2\1", 6);
    write("img_tga", "mapped-top-down", makeTga(mapped));

    TgaImage rle;
    rle.imageType = 10;
    rle.width = 5;
    rle.height = 2;
    rle.depth = 32;
    // A run of 3 and a raw packet of 2 per row.
    rle.pixels = "\x82" + ramp(4) + "\x01" + ramp(8, 9) + "\x84" + ramp(4, 30);
    write("img_tga", "rle32", makeTga(rle));

    TgaImage grey;
    grey.imageType = 11;
    grey.width = 4;
    grey.height = 1;
    grey.depth = 8;
    // 0x83 is a run of 4 copies of 0x40, which fills the 4×1 image.
    grey.pixels = "\x83\x40";
    write("img_tga", "grey-rle", makeTga(grey));

    TgaImage r5g5b5 = rgb;
    r5g5b5.depth = 16;
    // 3×2 pixels at 2 bytes each is 12 bytes.
    r5g5b5.pixels = ramp(12);
    write("img_tga", "r5g5b5", makeTga(r5g5b5));
}

void pngSeeds() {
    PngImage rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.rows = ramp(18);
    write("img_png", "rgb", makePng(rgb));

    PngImage palette;
    palette.width = 4;
    palette.height = 2;
    palette.colorType = 3;
    palette.bitDepth = 4;
    // At 4 bits, 4 pixels fit in 2 bytes a row. The 12 palette bytes are 4 RGB entries, and trns
    // gives alpha to the first two.
    palette.rows = "\x01\x23\x32\x10";
    palette.palette = ramp(12);
    palette.trns = "\x00\x80";
    write("img_png", "palette4-trns", makePng(palette));

    PngImage grey;
    grey.width = 8;
    grey.height = 8;
    grey.colorType = 0;
    grey.interlaced = true;
    // 8×8 grey at one byte a pixel is 64 bytes; interlacing makes the reader go through its pass
    // layout.
    grey.rows = ramp(64);
    write("img_png", "grey-interlaced", makePng(grey));

    PngImage rgba16;
    rgba16.width = 2;
    rgba16.height = 1;
    rgba16.colorType = 6;
    rgba16.bitDepth = 16;
    // 2 pixels × 4 channels × 2 bytes = 16.
    rgba16.rows = ramp(16);
    write("img_png", "rgba16", makePng(rgba16));

    PngImage greyAlpha;
    greyAlpha.width = 2;
    greyAlpha.height = 2;
    greyAlpha.colorType = 4;
    greyAlpha.rows = ramp(8);
    write("img_png", "grey-alpha", makePng(greyAlpha));
}

void pvrSeeds() {
    PvrImage chain;
    chain.width = 4;
    chain.height = 4;
    chain.mipMapCount = 2;
    chain.flags = 0x12;
    // Levels of 4×4, 2×2 and 1×1 at 4 bytes a pixel: (16 + 4 + 1) × 4 = 84 bytes.
    chain.data = ramp((16 + 4 + 1) * 4);
    write("img_pvr", "abgr-mips", makePvr(chain));

    PvrImage pvrtc;
    pvrtc.width = 8;
    pvrtc.height = 8;
    pvrtc.flags = 0x19 | 0x8000;
    // The size comes from the surface format itself, so the data matches the reader's own size for
    // an 8×8 level.
    pvrtc.data = ramp(size_t(SurfaceFormat(SurfaceFormat::RGBA_PVRTC_GL_4BPP).getMemoryUsage(8, 8)));
    write("img_pvr", "pvrtc4-alpha", makePvr(pvrtc));

    PvrImage etc1;
    etc1.width = 4;
    etc1.height = 4;
    etc1.flags = 0x36;
    // 8 bytes is one 4×4 ETC1 block.
    etc1.data = ramp(8);
    write("img_pvr", "etc1", makePvr(etc1));

    PvrImage cube;
    cube.width = 2;
    cube.height = 2;
    cube.flags = 0x16 | 0x1000;
    cube.faces = 6;
    // Six faces of 2×2 at one byte a pixel is 24 bytes.
    cube.data = ramp(6 * 4);
    write("img_pvr", "cube-l8", makePvr(cube));
}

void ntxSeeds() {
    NtxImage argb;
    argb.width = 3;
    argb.height = 2;
    argb.format = SurfaceFormat::A8R8G8B8;
    argb.body = ramp(24);
    write("img_ntx", "argb", makeNtx(argb, false));
    // The same image is written both plain and compressed.
    write("img_ntx", "argb-compressed", makeNtx(argb, true));

    NtxImage paletted;
    paletted.width = 3;
    paletted.height = 2;
    paletted.format = SurfaceFormat::R5G6B5;
    paletted.paletteEntries = 4;
    // 8 bytes are 4 palette entries of 2 bytes each, followed by 6 one-byte indices for the 3×2
    // pixels.
    paletted.body = ramp(8) + std::string("\0\1\2\3\2\1", 6);
    write("img_ntx", "r5g6b5-palette", makeNtx(paletted, false));
    write("img_ntx", "r5g6b5-palette-compressed", makeNtx(paletted, true));
}

// The Huffman target reads the output size (little-endian 16 bits), then a block.
void huffmanSeeds() {
    const auto seed = [](const std::vector<uint16_t>& symbols) {
        const std::vector<unsigned char> block = encodeHuffman16(symbols);
        // Four symbols, for example, give the prefix bytes 04 00 ahead of the block.
        return le16(unsigned(symbols.size())) + std::string(block.begin(), block.end());
    };
    write("huffman", "one-symbol", seed({7, 7, 7, 7}));
    write("huffman", "few-symbols", seed({5, 3, 9, 5, 5, 3, 0xFFFF, 0}));
    write("huffman", "skewed", seed(skewedSymbols(300, 1)));
}

} // namespace

int main(int argc, char** argv) {
    // Any other argument count prints the usage and exits with status 2, and nothing is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    sm_corpus = argv[1];
    bmpSeeds();
    tgaSeeds();
    pngSeeds();
    pvrSeeds();
    ntxSeeds();
    huffmanSeeds();
    return 0;
}
