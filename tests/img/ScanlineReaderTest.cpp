/*
 * Checks the BMP and TGA scanline readers of img::ImageReader, plus NTX size checks, against one 3
 * x 2 picture. Rows stored bottom-up or top-down, at 32, 24, 16, 8 and 4 bits, with palettes of
 * three- or four-byte entries and with run-length packets, must all deliver the same A8B8G8R8
 * pixels. Files cut in their headers or rows fail at construction, naming the fewest bytes needed.
 * Run-length packets that run out fail only when delivered.
 */
#include "ReaderFixture.h"

#include <array>

using namespace testsupport;
using gr::SurfaceFormat;

namespace {

// A 3 x 2 picture as A8B8G8R8 (R, G, B, A), top row first.
const Bytes PICTURE = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF, 0x70, 0x80, 0x90, 0xFF,
                       0xA0, 0xB0, 0xC0, 0xFF, 0xD0, 0xE0, 0xF0, 0xFF, 0x01, 0x02, 0x03, 0xFF};

// Stored B, G, R for the picture's row r.
std::string bgrRow(int r) {
    std::string s;
    for (int x = 0; x < 3; ++x) {
        // Pixel x of row r sits at (r * 3 + x) * 4 in PICTURE, and its R, G, B are written in
        // reverse order.
        const unsigned char* p = &PICTURE[size_t((r * 3 + x) * 4)];
        s += bytes({p[2], p[1], p[0]});
    }
    return s;
}

// A palette whose entry i is the picture's pixel i, B, G, R (, 0x77 filler).
std::string bgrPalette(int entryBytes) {
    std::string s;
    for (int i = 0; i < 6; ++i) {
        const unsigned char* p = &PICTURE[size_t(i * 4)];
        s += bytes({p[2], p[1], p[0]});
        // Four-byte entries carry a fourth byte that the reader must ignore.
        if (entryBytes == 4)
            s += char(0x77);
    }
    return s;
}

} // namespace

TEST_F(ReaderTest, bmp24BitRowsArriveTopRowFirst) {
    BmpImage b;
    b.width = 3;
    b.height = 2;
    b.bits = 24;
    // Rows are stored bottom row first, each 9-byte row padded to 12 bytes for 4-byte alignment.
    b.rows = bgrRow(1) + std::string(3, '\0') + bgrRow(0) + std::string(3, '\0');
    const std::string file = makeBmp(b);

    lang::Ptr<io::FileInputStream> in = open("a.bmp", file);
    img::ImageReader reader(in, io::FILEFORMAT_BMP);
    EXPECT_EQ(reader.format(), SurfaceFormat::R8G8B8);
    EXPECT_EQ(reader.mipLevels(), 1);
    EXPECT_EQ(reader.surfaceWidth(), 3);
    EXPECT_EQ(reader.surfaceHeight(), 2);
    // In the stored format, delivery gives the rows top first with the padding removed.
    EXPECT_EQ(deliver(reader), bytesOf(bgrRow(0) + bgrRow(1)));

    EXPECT_EQ(load("b.bmp", file, io::FILEFORMAT_BMP, SurfaceFormat::A8B8G8R8), PICTURE);
}

TEST_F(ReaderTest, bmpEveryDepthDecodesToThePicture) {
    struct Case {
        const char* name;
        BmpImage image;
    };
    std::vector<Case> cases;

    BmpImage b32;
    b32.bits = 32;
    for (int r = 1; r >= 0; --r)
        for (int x = 0; x < 3; ++x)
            b32.rows += bgrRow(r).substr(size_t(x * 3), 3) + char(0x00); // the fourth byte is ignored
    cases.push_back({"32", b32});

    BmpImage p8;
    p8.bits = 8;
    p8.colorsUsed = 6;
    p8.palette = bgrPalette(4);
    // The indices run bottom row first: 3, 4, 5 and one pad byte, then 0, 1, 2 and one pad byte.
    p8.rows = bytes({3, 4, 5, 0}) + bytes({0, 1, 2, 0});
    cases.push_back({"8", p8});

    BmpImage p8all = p8;
    p8all.colorsUsed = 0; // 256 entries
    p8all.palette += std::string(250 * 4, '\0');
    cases.push_back({"8 with 256 entries", p8all});

    BmpImage p8used256 = p8all;
    p8used256.colorsUsed = 256;
    cases.push_back({"8 with 256 colours used", p8used256});

    BmpImage os2 = p8;
    os2.infoSize = 12;
    // The 12-byte OS/2 header takes three-byte entries, and this file holds all 256 of them.
    os2.palette = bgrPalette(3) + std::string(250 * 3, '\0');
    cases.push_back({"8 OS/2", os2});

    BmpImage os2rgb;
    os2rgb.infoSize = 12;
    os2rgb.bits = 24;
    os2rgb.rows = bgrRow(1) + std::string(3, '\0') + bgrRow(0) + std::string(3, '\0');
    cases.push_back({"24 OS/2", os2rgb});

    BmpImage header64;
    header64.infoSize = 64;
    header64.rows = os2rgb.rows;
    cases.push_back({"24 with a 64-byte header", header64});

    BmpImage topDown;
    // A negative height means the rows are stored top row first.
    topDown.height = -2;
    topDown.rows = bgrRow(0) + std::string(3, '\0') + bgrRow(1) + std::string(3, '\0');
    cases.push_back({"24 top-down", topDown});

    BmpImage p4;
    p4.bits = 4;
    p4.colorsUsed = 6;
    p4.palette = bgrPalette(4);
    // Each byte holds two indices: 0x34, 0x50 is 3, 4, 5 plus a spare nibble, padded to four
    // bytes.
    p4.rows = bytes({0x34, 0x50, 0, 0}) + bytes({0x01, 0x20, 0, 0});
    cases.push_back({"4", p4});

    for (Case& c : cases) {
        c.image.width = 3;
        // Only topDown sets a height, and it is the negative one.
        if (c.image.height == 0)
            c.image.height = 2;
        EXPECT_EQ(load(std::string(c.name) + ".bmp", makeBmp(c.image), io::FILEFORMAT_BMP, SurfaceFormat::A8B8G8R8),
                  PICTURE)
            << c.name << " bits";
    }
}

TEST_F(ReaderTest, bmp16BitIsR5G5B5) {
    BmpImage b;
    b.width = 2;
    b.height = 1;
    b.bits = 16;
    // In R5G5B5, 0x7C00 is red 31 and 0x001F is blue 31. Each widens to 0xFF, with opaque alpha.
    b.rows = le16(0x7C00) + le16(0x001F);
    EXPECT_EQ(load("a.bmp", makeBmp(b), io::FILEFORMAT_BMP, SurfaceFormat::A8R8G8B8),
              bytesOf(le32(0xFFFF0000) + le32(0xFF0000FF)));
}

TEST_F(ReaderTest, bmp4BitRowsArePaddedToFourBytes) {
    BmpImage b;
    b.width = 9;
    b.height = 2;
    b.bits = 4;
    b.colorsUsed = 2;
    b.palette = bytes({0, 0, 0, 0, 255, 255, 255, 0});
    // 9 pixels: 5 bytes, padded to 8.
    b.rows = bytes({0x10, 0x10, 0x10, 0x10, 0x10, 0xEE, 0xEE, 0xEE}) +
             bytes({0x01, 0x01, 0x01, 0x01, 0x00, 0xEE, 0xEE, 0xEE});
    // The bottom row is 1, 0, ... 1 and the top row is 0, 1, ... 0. The 0xEE padding is skipped,
    // and entries 0 and 1 become L8 0 and 255.
    Bytes l8 = load("a.bmp", makeBmp(b), io::FILEFORMAT_BMP, SurfaceFormat::L8);
    EXPECT_EQ(l8, (Bytes{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}));
}

TEST_F(ReaderTest, tgaRowOrderFollowsTheDescriptor) {
    TgaImage t;
    t.width = 3;
    t.height = 2;
    t.depth = 24;
    // A 10-byte image id that the reader must skip.
    t.id = "ten bytes!";
    t.pixels = bgrRow(1) + bgrRow(0);
    EXPECT_EQ(load("bottom-up.tga", makeTga(t), io::FILEFORMAT_TGA, SurfaceFormat::A8B8G8R8), PICTURE);

    // Descriptor bit 0x20 switches the rows to top row first.
    t.descriptor = 0x20;
    t.pixels = bgrRow(0) + bgrRow(1);
    EXPECT_EQ(load("top-down.tga", makeTga(t), io::FILEFORMAT_TGA, SurfaceFormat::A8B8G8R8), PICTURE);
}

TEST_F(ReaderTest, tgaColourMappedAndGrey) {
    TgaImage mapped;
    mapped.width = 3;
    mapped.height = 2;
    mapped.depth = 8;
    mapped.imageType = 1;
    mapped.colorMapType = 1;
    // Six 32-bit map entries index the picture's pixels 0 to 5 in order.
    mapped.colorMapLength = 6;
    mapped.colorMapEntryBits = 32;
    mapped.descriptor = 0x20;
    mapped.colorMap = bgrPalette(4); // colour-map alpha is dropped
    mapped.pixels = bytes({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(load("mapped.tga", makeTga(mapped), io::FILEFORMAT_TGA, SurfaceFormat::A8B8G8R8), PICTURE);

    TgaImage grey;
    grey.width = 2;
    grey.height = 1;
    grey.depth = 8;
    grey.imageType = 3;
    grey.pixels = bytes({0x12, 0xFE});
    lang::Ptr<io::FileInputStream> in = open("grey.tga", makeTga(grey));
    img::ImageReader reader(in, io::FILEFORMAT_TGA);
    EXPECT_EQ(reader.format(), SurfaceFormat::L8);
    // Grey widens by repeating its value into each channel.
    EXPECT_EQ(deliver(reader, SurfaceFormat::B8G8R8), (Bytes{0x12, 0x12, 0x12, 0xFE, 0xFE, 0xFE}));

    // Run-length grey: one run of 2.
    grey.imageType = 11;
    // The high bit of 0x81 marks a run of 1 + 1 pixels.
    grey.pixels = bytes({0x81, 0x40});
    EXPECT_EQ(load("grey-rle.tga", makeTga(grey), io::FILEFORMAT_TGA), (Bytes{0x40, 0x40}));
}

TEST_F(ReaderTest, tgaRunLengthPacketsStopAtTheRowEnd) {
    TgaImage t;
    t.width = 3;
    t.height = 2;
    t.depth = 32;
    t.imageType = 10;
    t.descriptor = 0x20;
    const std::string a = bytes({1, 2, 3, 0x80}), b = bytes({4, 5, 6, 0x40}), c = bytes({7, 8, 9, 0x00});
    // Row 0: a raw packet of 1, then a run of 10 cut to the last 2 pixels.
    // Row 1: a raw packet of 4 whose fourth pixel is read and dropped.
    t.pixels = bytes({0x00}) + a + bytes({0x89}) + b + bytes({0x03}) + c + b + a + c;
    // The rows come out as a, b, b and then c, b, a: the run of 10 does not carry over into row 1.
    Bytes out = load("rle.tga", makeTga(t), io::FILEFORMAT_TGA, SurfaceFormat::A8R8G8B8);
    EXPECT_EQ(out, bytesOf(a + b + b + c + b + a));
}

// Laid out as bmpsuite's rgb16.bmp: 127 x 64 pixels of 5-bit channels, each
// running through all of its values. A reference PNG holds every channel
// widened by repeating its bits, so that 31 becomes 255.
TEST_F(ReaderTest, bmp16BitEqualsItsReferencePng) {
    const int width = 127, height = 64;
    auto channels = [](int x, int y) {
        return std::array<unsigned, 3>{unsigned(x % 32), unsigned(y % 32), unsigned((x / 32 + y) % 32)};
    };
    BmpImage b;
    b.width = width;
    b.height = height;
    b.bits = 16;
    // Rows are stored bottom first; 127 pixels of 2 bytes make 254 bytes, padded by 2 to 256.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::array<unsigned, 3> c = channels(x, y);
            b.rows += le16(c[0] << 10 | c[1] << 5 | c[2]);
        }
        b.rows += std::string(2, '\0');
    }
    // Repeats the top bits: 31 becomes 248 | 7 = 255, and 0 stays 0.
    auto widened = [](unsigned v) { return v << 3 | v >> 2; };
    const std::string reference = rgbaPng(width, height, [&](int x, int y) {
        const std::array<unsigned, 3> c = channels(x, y);
        return widened(c[0]) << 24 | widened(c[1]) << 16 | widened(c[2]) << 8 | 0xFFu;
    });
    EXPECT_EQ(load("rgb16.bmp", makeBmp(b), io::FILEFORMAT_BMP, SurfaceFormat::A8B8G8R8),
              load("rgb16.png", reference, io::FILEFORMAT_PNG, SurfaceFormat::A8B8G8R8));
}

TEST_F(ReaderTest, tga16BitGetsOpaqueAlpha) {
    TgaImage t;
    t.width = 1;
    t.height = 1;
    t.depth = 16;
    // 0x03E0 is green 31 with the top bit clear, yet alpha still comes out as 0xFF.
    t.pixels = le16(0x03E0);
    EXPECT_EQ(load("a.tga", makeTga(t), io::FILEFORMAT_TGA, SurfaceFormat::A8R8G8B8), bytesOf(le32(0xFF00FF00)));
}

// A file too short for the rows its header announces fails before anything
// is allocated for them, with the fewest bytes those rows could take.
TEST_F(ReaderTest, scanlineFilesCutInTheRowsFailAtConstruction) {
    BmpImage b;
    b.width = 3;
    b.height = 2;
    // A 3 x 2 BMP at 24 bits needs 12 bytes per padded row, 24 in all, but only 17 are given.
    b.rows = std::string(12 + 5, '\0');
    TgaImage t;
    t.width = 3;
    t.height = 2;
    // TGA rows are not padded, so 9 bytes per row means 18 are needed.
    t.pixels = std::string(17, '\0');
    NtxImage n;
    n.width = 2;
    n.height = 2;
    n.format = SurfaceFormat::R8G8B8;
    // A 2 x 2 NTX image in R8G8B8 needs 12 bytes, but only 9 are given.
    n.body = std::string(6 + 3, '\0');
    // Two rows of at least one run packet each: header byte and pixel.
    TgaImage rle = t;
    rle.imageType = 10;
    // The fewest bytes for two run-length rows is 2 x 4 = 8, but only 7 are given.
    rle.pixels = bytes({0x82, 1, 2, 3, 0x82, 1, 2});

    EXPECT_EQ(failure("cut.bmp", makeBmp(b), io::FILEFORMAT_BMP), "Failed to read 24 bytes from " + path("cut.bmp"));
    EXPECT_EQ(failure("cut.tga", makeTga(t), io::FILEFORMAT_TGA), "Failed to read 18 bytes from " + path("cut.tga"));
    EXPECT_EQ(failure("cut.ntx", makeNtx(n, false), io::FILEFORMAT_NTX),
              "Failed to read 12 bytes from " + path("cut.ntx"));
    EXPECT_EQ(failure("rle.tga", makeTga(rle), io::FILEFORMAT_TGA), "Failed to read 8 bytes from " + path("rle.tga"));
}

// Run-length rows may take more than their fewest bytes: packets that run out
// fail at delivery, for the packet that is short.
TEST_F(ReaderTest, rleRowsCutShortFailAtDelivery) {
    TgaImage t;
    t.width = 3;
    t.height = 2;
    t.imageType = 10;
    // 0x02 is a raw packet of 3 that fills row 0 with 9 bytes. 0x82 is a run of 3 that needs one
    // 3-byte pixel, but only 2 bytes remain. The 13 bytes pass the 8-byte minimum at construction.
    t.pixels = bytes({0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x82, 1, 2});
    lang::Ptr<io::FileInputStream> in = open("cut.tga", makeTga(t));
    img::ImageReader reader(in, io::FILEFORMAT_TGA);
    try {
        deliver(reader);
        ADD_FAILURE() << "delivered";
    } catch (const io::IOException& e) {
        EXPECT_EQ(std::string(e.getMessage().format().c_str()), "Failed to read 3 bytes from " + path("cut.tga"));
    }
}

TEST_F(ReaderTest, headersCutShortFailAtConstruction) {
    BmpImage b;
    b.width = 1;
    b.height = 1;
    b.bits = 8;
    b.colorsUsed = 4;
    b.palette = std::string(4 * 4, '\0');
    const std::string whole = makeBmp(b);
    // 10 bytes cannot hold the 14-byte file header.
    EXPECT_EQ(failure("a.bmp", whole.substr(0, 10), io::FILEFORMAT_BMP),
              "Failed to read 14 bytes from " + path("a.bmp"));
    // After the 14 + 40 header bytes, the 6 palette bytes hold one 4-byte entry, so the read of
    // the second entry asks for 4.
    EXPECT_EQ(failure("b.bmp", whole.substr(0, 14 + 40 + 6), io::FILEFORMAT_BMP),
              "Failed to read 4 bytes from " + path("b.bmp"));
    // 17 bytes cannot hold the 18-byte TGA header.
    EXPECT_EQ(failure("c.tga", std::string(17, '\0'), io::FILEFORMAT_TGA),
              "Failed to read 18 bytes from " + path("c.tga"));
}
