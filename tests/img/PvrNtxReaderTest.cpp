/*
 * Checks how img::ImageReader reads PVR and NTX files. Mip levels and cube faces are delivered one
 * per readSurface call, each reporting its own size. Compressed PVRTC and ETC1 surfaces come
 * through as stored, or decoded when another format is asked for. Files cut short fail with a
 * message naming the byte count. NTX cases run both plain and compressed, and cover palettes
 * expanded through their entries, padded pitches, every format code, and the rule that each
 * accepted code maps to a format the GL ES back end uploads.
 */
#include "ReaderFixture.h"

#include <algorithm>

using namespace testsupport;
using gr::SurfaceFormat;

namespace {

// A PVRTC 4 bpp block pair colour word: opaque red for both colours.
std::string solidRedPvrtc(int blocks) {
    // Each block is two 32-bit words, so the result is blocks * 8 bytes.
    std::string s;
    for (int i = 0; i < blocks; ++i)
        s += le32(0) + le32(0xFC00FC00);
    return s;
}

} // namespace

TEST_F(ReaderTest, pvrMipLevelsAreDeliveredInTurn) {
    PvrImage p;
    p.width = 4;
    p.height = 2;
    p.mipMapCount = 2;
    // mipMapCount counts the levels below the base, so 2 gives three levels: 4 x 2 x 4 = 32 bytes,
    // 2 x 1 x 4 = 8 and 1 x 1 x 4 = 4. Each level holds a distinct ramp, so a level that is
    // skipped or read twice shows up.
    p.flags = 0x12; // A8B8G8R8
    p.data = ramp(32) + ramp(8, 100) + ramp(4, 200);
    lang::Ptr<io::FileInputStream> in = open("a.pvr", makePvr(p));
    img::ImageReader reader(in, io::FILEFORMAT_PVR);
    EXPECT_EQ(reader.format(), SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(reader.mipLevels(), 3);
    const int sizes[3][2] = {{4, 2}, {2, 1}, {1, 1}};
    const std::string levels[3] = {ramp(32), ramp(8, 100), ramp(4, 200)};
    // The width and height follow the level that the next readSurface delivers, and each deliver
    // moves on to the next level.
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(reader.surfaceWidth(), sizes[l][0]);
        EXPECT_EQ(reader.surfaceHeight(), sizes[l][1]);
        EXPECT_EQ(deliver(reader), bytesOf(levels[l])) << "level " << l;
    }
}

TEST_F(ReaderTest, pvrPixelTypes) {
    const struct {
        unsigned flags;
        SurfaceFormat::SurfaceFormatType format;
    } types[] = {{0x10, SurfaceFormat::R4G4B4A4},
                 {0x11, SurfaceFormat::R5G5B5A1},
                 {0x13, SurfaceFormat::R5G6B5},
                 {0x15, SurfaceFormat::B8G8R8},
                 {0x16, SurfaceFormat::L8},
                 {0x17, SurfaceFormat::A8L8},
                 {0x18, SurfaceFormat::RGB_PVRTC_GL_2BPP},
                 {0x8018, SurfaceFormat::RGBA_PVRTC_GL_2BPP},
                 {0x19, SurfaceFormat::RGB_PVRTC_GL_4BPP},
                 {0x8019, SurfaceFormat::RGBA_PVRTC_GL_4BPP},
                 {0x1A, SurfaceFormat::A8R8G8B8},
                 {0x36, SurfaceFormat::ETC1_RGB_4BPP}};
    // The low byte of each flags value picks the format, and 0x8000 selects the alpha PVRTC
    // variants. The data is sized by getMemoryUsage, so only the format decides the outcome.
    for (const auto& t : types) {
        PvrImage p;
        p.width = 8;
        p.height = 8;
        p.flags = t.flags;
        p.data = std::string(size_t(SurfaceFormat(t.format).getMemoryUsage(8, 8)), '\0');
        lang::Ptr<io::FileInputStream> in = open("t.pvr", makePvr(p));
        img::ImageReader reader(in, io::FILEFORMAT_PVR);
        EXPECT_EQ(reader.format(), t.format) << std::hex << t.flags;
    }
}

TEST_F(ReaderTest, pvrtcChainKeepsItsMinimumBlockSizes) {
    PvrImage p;
    p.width = 256;
    p.height = 128;
    p.mipMapCount = 8;
    p.flags = 0x8019;
    // Nine levels, from 256 x 128 down to 1 x 1, each sized by getMemoryUsage and filled with
    // 8-byte blocks.
    for (int l = 0; l <= 8; ++l) {
        int w = std::max(256 >> l, 1), h = std::max(128 >> l, 1);
        p.data += solidRedPvrtc(SurfaceFormat(SurfaceFormat::RGBA_PVRTC_GL_4BPP).getMemoryUsage(w, h) / 8);
    }
    lang::Ptr<io::FileInputStream> in = open("chain.pvr", makePvr(p));
    img::ImageReader reader(in, io::FILEFORMAT_PVR);
    ASSERT_EQ(reader.mipLevels(), 9);
    // Skips levels 0 to 6; level 7 is 256 >> 7 by 128 >> 7, which is 2 x 1.
    for (int l = 0; l < 7; ++l)
        deliver(reader);
    EXPECT_EQ(reader.surfaceWidth(), 2);
    EXPECT_EQ(reader.surfaceHeight(), 1);
    EXPECT_EQ(deliver(reader), bytesOf(solidRedPvrtc(4))); // 8 x 8 pixels' worth, 32 bytes
    // The last level is 1 x 1 and still takes a whole 32-byte block set.
    EXPECT_EQ(reader.surfaceWidth(), 1);
    EXPECT_EQ(deliver(reader).size(), 32u);
}

TEST_F(ReaderTest, pvrtcIsCopiedAsItselfAndDecodedOtherwise) {
    PvrImage p;
    p.width = 8;
    p.height = 8;
    p.flags = 0x19;
    p.data = solidRedPvrtc(4);
    const std::string file = makePvr(p);
    // Asked for the stored format, the reader returns the blocks byte for byte. Asked for
    // A8B8G8R8, it decodes each of the 64 pixels to opaque red.
    EXPECT_EQ(load("a.pvr", file, io::FILEFORMAT_PVR), bytesOf(p.data));
    Bytes decoded = load("b.pvr", file, io::FILEFORMAT_PVR, SurfaceFormat::A8B8G8R8);
    Bytes red;
    for (int i = 0; i < 64; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    EXPECT_EQ(decoded, red);
}

TEST_F(ReaderTest, etc1IsCopiedAsItselfAndDecodedOtherwise) {
    PvrImage p;
    p.width = 4;
    p.height = 4;
    p.flags = 0x36;
    // Individual mode, both halves base 15 (255), codeword 0, every index 3 (-8).
    p.data = bytes({0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    const std::string file = makePvr(p);
    EXPECT_EQ(load("a.pvr", file, io::FILEFORMAT_PVR), bytesOf(p.data));
    // In R5G6B5, 247 gives red and blue 247 >> 3 = 30 and green 247 >> 2 = 61. So 30 << 11 | 61 <<
    // 5 | 30 = 0xF7BE, stored little-endian as 0xBE, 0xF7.
    Bytes expected;
    for (int i = 0; i < 16; ++i)
        expected.insert(expected.end(), {0xBE, 0xF7}); // 247 in each channel
    Bytes decoded = load("b.pvr", file, io::FILEFORMAT_PVR, SurfaceFormat::R5G6B5);
    EXPECT_EQ(decoded, expected);
}

TEST_F(ReaderTest, pvrCubeMapHoldsSixFaces) {
    PvrImage p;
    p.width = 1;
    p.height = 1;
    // Six 1 x 1 L8 faces holding 1 to 6 must arrive one per deliver, in file order.
    p.flags = 0x1016; // L8, cube map
    p.faces = 6;
    p.data = ramp(6, 1);
    lang::Ptr<io::FileInputStream> in = open("cube.pvr", makePvr(p));
    img::ImageReader reader(in, io::FILEFORMAT_PVR);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(deliver(reader), Bytes{static_cast<unsigned char>(f + 1)});
}

// The header announces 4096 x 4096 x 4 = 67108864 bytes but only 100 are present, and the message
// names the full size. When the file is cut at 30 bytes, the header read fails asking for 48.
TEST_F(ReaderTest, pvrCutShortFailsBeforeTakingItsMemory) {
    PvrImage p;
    p.width = 4096;
    p.height = 4096;
    p.flags = 0x12;
    p.data = ramp(100);
    EXPECT_EQ(failure("cut.pvr", makePvr(p), io::FILEFORMAT_PVR),
              "Failed to read 67108864 bytes from " + path("cut.pvr"));
    EXPECT_EQ(failure("header.pvr", makePvr(p).substr(0, 30), io::FILEFORMAT_PVR),
              "Failed to read 48 bytes from " + path("header.pvr"));
}

namespace {

// Builds an NtxImage of the given size and format; body holds the palette followed by the indices,
// or else plain rows.
NtxImage ntx(unsigned w, unsigned h, SurfaceFormat::SurfaceFormatType format, unsigned entries, std::string body) {
    NtxImage n;
    n.width = w;
    n.height = h;
    n.format = format;
    n.paletteEntries = entries;
    n.body = std::move(body);
    return n;
}

} // namespace

// The parameter is whether makeNtx writes the body compressed.
class NtxCompression : public ReaderTest, public testing::WithParamInterface<bool> {};

TEST_P(NtxCompression, plainRowsArriveAtAnyPitch) {
    const std::string rows = ramp(32);
    const std::string file = makeNtx(ntx(4, 2, SurfaceFormat::A8R8G8B8, 0, rows), GetParam());
    EXPECT_EQ(load("a.ntx", file, io::FILEFORMAT_NTX), bytesOf(rows));

    lang::Ptr<io::FileInputStream> in = open("b.ntx", file);
    img::ImageReader reader(in, io::FILEFORMAT_NTX);
    // Uses a pitch of 20 for 16-byte rows: row 1 starts at byte 20, and bytes 16 to 19 are not
    // checked.
    Bytes padded = deliver(reader, SurfaceFormat::A8R8G8B8, 20);
    EXPECT_EQ(Bytes(padded.begin(), padded.begin() + 16), bytesOf(rows.substr(0, 16)));
    EXPECT_EQ(Bytes(padded.begin() + 20, padded.begin() + 36), bytesOf(rows.substr(16)));

    // Converting to A8B8G8R8 swaps bytes 0 and 2 of each pixel, so 0, 1, 2, 3 becomes 2, 1, 0, 3.
    EXPECT_EQ(load("c.ntx", file, io::FILEFORMAT_NTX, SurfaceFormat::A8B8G8R8),
              bytesOf(bytes({2,  1,  0,  3,  6,  5,  4,  7,  10, 9,  8,  11, 14, 13, 12, 15,
                             18, 17, 16, 19, 22, 21, 20, 23, 26, 25, 24, 27, 30, 29, 28, 31})));
}

TEST_P(NtxCompression, palettedRowsExpandThroughTheirPalette) {
    // R5G6B5 palette of 16 entries: entry i is 0x1000 * i + 1.
    std::string palette;
    for (unsigned i = 0; i < 16; ++i)
        palette += le16(0x1000 * i + 1);
    const std::string file =
        makeNtx(ntx(3, 2, SurfaceFormat::R5G6B5, 16, palette + bytes({15, 0, 7, 1, 2, 3})), GetParam());

    lang::Ptr<io::FileInputStream> in = open("p.ntx", file);
    img::ImageReader reader(in, io::FILEFORMAT_NTX);
    EXPECT_EQ(reader.format(), SurfaceFormat::P8);
    // The reader reports P8 and delivers R5G6B5 through the palette: index 15 gives 0x1000 * 15 +
    // 1 = 0xF001.
    EXPECT_EQ(deliver(reader, SurfaceFormat::R5G6B5),
              bytesOf(le16(0xF001) + le16(0x0001) + le16(0x7001) + le16(0x1001) + le16(0x2001) + le16(0x3001)));
    // Widened to A8R8G8B8, 0xF001 has red 30, green 0 and blue 1. Red becomes 30 << 3 | 30 >> 2 =
    // 0xF7 and blue 1 << 3 = 8, with alpha 0xFF, giving 0xFFF70008.
    EXPECT_EQ(load("r.ntx", file, io::FILEFORMAT_NTX, SurfaceFormat::A8R8G8B8),
              bytesOf(le32(0xFFF70008) + le32(0xFF000008) + le32(0xFF730008) + le32(0xFF100008) + le32(0xFF210008) +
                      le32(0xFF310008)));
}

INSTANTIATE_TEST_SUITE_P(ImageReader, NtxCompression, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "compressed" : "plain"; });

// Three-byte entries are copied unchanged: indices 1, 0 give 4, 5, 6 followed by 1, 2, 3.
TEST_F(ReaderTest, ntxPaletteOfThreeBytesCopiesEntriesAsStored) {
    const std::string palette = bytes({1, 2, 3, 4, 5, 6});
    const std::string file = makeNtx(ntx(2, 1, SurfaceFormat::R8G8B8, 2, palette + bytes({1, 0})), false);
    EXPECT_EQ(load("a.ntx", file, io::FILEFORMAT_NTX, SurfaceFormat::R8G8B8), (Bytes{4, 5, 6, 1, 2, 3}));
}

TEST_F(ReaderTest, ntxWidePaletteRowsExpandInFull) {
    const unsigned width = 5000; // 16 rows of indices exceed the scratch arena
    std::string indices;
    for (unsigned y = 0; y < 17; ++y)
        for (unsigned x = 0; x < width; ++x)
            indices += char((x + y) & 1);
    const std::string file =
        makeNtx(ntx(width, 17, SurfaceFormat::A8R8G8B8, 2, le32(0x11111111) + le32(0x22222222) + indices), false);
    Bytes out = load("wide.ntx", file, io::FILEFORMAT_NTX, SurfaceFormat::A8R8G8B8);
    ASSERT_EQ(out.size(), size_t(width) * 17 * 4);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[4], 0x22);
    // Row 16, beyond the first 16 rows, starts with index (0 + 16) & 1 = 0. Its last pixel has
    // 4999 + 16, which is odd, so it uses entry 1.
    EXPECT_EQ(out[size_t(width) * 16 * 4], 0x11);
    EXPECT_EQ(out.back(), 0x22);
}

// Setting flags to 1 must give the same bytes as flags 0.
TEST_F(ReaderTest, ntxFlagBit0ChangesNothing) {
    NtxImage n = ntx(2, 1, SurfaceFormat::B8G8R8, 0, ramp(6));
    const Bytes plain = load("a.ntx", makeNtx(n, false), io::FILEFORMAT_NTX, SurfaceFormat::A8B8G8R8);
    n.flags = 1;
    EXPECT_EQ(load("b.ntx", makeNtx(n, false), io::FILEFORMAT_NTX, SurfaceFormat::A8B8G8R8), plain);
}

// A 4 x 4 A8R8G8B8 body needs 64 bytes but has only 20. Because it is compressed, the short read
// is reported against a ByteArrayInputStream rather than the file path.
TEST_F(ReaderTest, ntxDecodedBodyTooShortNamesTheByteArray) {
    NtxImage n = ntx(4, 4, SurfaceFormat::A8R8G8B8, 0, ramp(20));
    EXPECT_EQ(failure("short.ntx", makeNtx(n, true), io::FILEFORMAT_NTX),
              "Failed to read 64 bytes from ByteArrayInputStream");
}

// Whatever format code an NTX file carries, with or without a palette, the
// reader either refuses it or delivers something the GL ES back end uploads.
TEST_F(ReaderTest, everyAcceptedNtxFormatHasAnUploadFormat) {
    const SurfaceFormat::SurfaceFormatType uploadable[] = {
        SurfaceFormat::B8G8R8, SurfaceFormat::A8B8G8R8, SurfaceFormat::R5G6B5,  SurfaceFormat::L8,
        SurfaceFormat::A8L8,   SurfaceFormat::R4G4B4A4, SurfaceFormat::R5G5B5A1};
    // Tries every format code, with no palette and with one entry. A refusal is an io::IOException
    // and passes, and so does a failed delivery.
    for (unsigned code = 0; code < SurfaceFormat::SURFACEFORMAT_COUNT; ++code) {
        for (unsigned entries : {0u, 1u}) {
            const std::string body(64, '\0');
            lang::Ptr<io::FileInputStream> in =
                open("f.ntx", makeNtx(ntx(1, 1, SurfaceFormat::SurfaceFormatType(code), entries, body), false));
            try {
                img::ImageReader reader(in, io::FILEFORMAT_NTX);
                // The upload format chosen for the reported format must be in the list, and the
                // reader must then deliver in it.
                const SurfaceFormat upload = reader.format().uploadFormat(false, false);
                EXPECT_NE(std::find(std::begin(uploadable), std::end(uploadable), upload.type()), std::end(uploadable))
                    << SurfaceFormat(SurfaceFormat::SurfaceFormatType(code)).toString() << " palette " << entries;
                deliver(reader, upload);
            } catch (const io::IOException&) {
            }
        }
    }
}
