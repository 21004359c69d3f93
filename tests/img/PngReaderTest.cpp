/*
 * Checks that img::ImageReader reads PNG files correctly, using the ReaderTest fixture, which
 * writes each file to a temporary folder. The reader must report the stored surface format, the
 * size and a single mip level, then deliver pixels either in that format or converted.
 * Parameterised rows cover each PNG colour type and bit depth. Further tests cover palette
 * transparency, interlacing, damaged files and a stop flag. A damaged file must raise an
 * io::IOException whose message starts with the file path, and the stop flag must end decoding
 * with a lang::ThreadInterruptedException.
 */
#include "ReaderFixture.h"

#include "support/ThrownMessage.h"

#include <io/FilterInputStream.h>
#include <lang/ThreadInterruptedException.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>

using namespace testsupport;
using gr::SurfaceFormat;

namespace {

// One decode case: the PNG to write, plus the format and bytes the reader must report and deliver
// for it.
struct PngRow {
    const char* name;
    PngImage image;
    SurfaceFormat::SurfaceFormatType stored;
    Bytes pixels; // as stored, rows top to bottom
};

// Four RGB palette entries of three bytes each: entry 0 is 10, 20, 30, and so on up to entry 3,
// which is 100, 110, 120.
const std::string PALETTE = bytes({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120});

class PngFormats : public ReaderTest, public testing::WithParamInterface<PngRow> {};

} // namespace

TEST_P(PngFormats, decodeToTheStoredFormat) {
    const PngRow& row = GetParam();
    lang::Ptr<io::FileInputStream> in = open(std::string(row.name) + ".png", makePng(row.image));
    img::ImageReader reader(in, io::FILEFORMAT_PNG);
    EXPECT_EQ(reader.format(), row.stored);
    EXPECT_EQ(reader.mipLevels(), 1);
    EXPECT_EQ(reader.surfaceWidth(), row.image.width);
    EXPECT_EQ(reader.surfaceHeight(), row.image.height);
    EXPECT_EQ(deliver(reader), row.pixels);
}

// Colour types follow PNG: 0 is grey, 2 RGB, 3 palette, 4 grey with alpha and 6 RGBA. Sub-byte
// depths widen to 8 bits: the grey_1bit row byte 0xA0 gives bits 1, 0, 1, so 255, 0, 255. In
// palette_4bit, indices 2, 0, 3 expand to B8G8R8. In palette_4bit_trns, tRNS values 0 and 128 give
// indices 1 and 2 alphas of 128 and 255, because entry 2 has no tRNS value. 16-bit samples keep
// only their high byte, so 0xABFF becomes 0xAB.
INSTANTIATE_TEST_SUITE_P(
    ImageReader, PngFormats,
    testing::Values(
        PngRow{"grey", png(2, 1, 0, 8, bytes({0x11, 0xEE})), SurfaceFormat::L8, {0x11, 0xEE}},
        PngRow{"grey_1bit", png(3, 2, 0, 1, bytes({0xA0, 0x40})), SurfaceFormat::L8, {255, 0, 255, 0, 255, 0}},
        PngRow{"rgb", png(2, 1, 2, 8, bytes({1, 2, 3, 4, 5, 6})), SurfaceFormat::B8G8R8, {1, 2, 3, 4, 5, 6}},
        PngRow{"rgba",
               png(1, 2, 6, 8, bytes({1, 2, 3, 4, 5, 6, 7, 8})),
               SurfaceFormat::A8B8G8R8,
               {1, 2, 3, 4, 5, 6, 7, 8}},
        PngRow{"grey_alpha", png(2, 1, 4, 8, bytes({9, 200, 10, 100})), SurfaceFormat::A8L8, {9, 200, 10, 100}},
        PngRow{"palette_8bit", png(3, 1, 3, 8, bytes({2, 0, 1}), PALETTE), SurfaceFormat::P8, {2, 0, 1}},
        PngRow{"palette_4bit",
               png(3, 1, 3, 4, bytes({0x20, 0x30}), PALETTE),
               SurfaceFormat::B8G8R8,
               {70, 80, 90, 10, 20, 30, 100, 110, 120}},
        PngRow{"palette_4bit_trns",
               png(2, 1, 3, 4, bytes({0x12}), PALETTE, bytes({0, 128})),
               SurfaceFormat::A8B8G8R8,
               {40, 50, 60, 128, 70, 80, 90, 255}},
        PngRow{"rgb_16bit",
               png(1, 1, 2, 16, bytes({0xAB, 0xFF, 0x12, 0x00, 0x80, 0x80})),
               SurfaceFormat::B8G8R8,
               {0xAB, 0x12, 0x80}},
        PngRow{"rgba_16bit", png(1, 1, 6, 16, bytes({1, 0, 2, 0, 3, 0, 4, 0})), SurfaceFormat::A8B8G8R8, {1, 2, 3, 4}},
        PngRow{"grey_16bit", png(2, 1, 0, 16, bytes({0x12, 0x34, 0xFE, 0xDC})), SurfaceFormat::L8, {0x12, 0xFE}}),
    [](const testing::TestParamInfo<PngRow>& i) { return std::string(i.param.name); });

// The palette has five entries but tRNS has only three values. Indices 0 to 2 take alphas 0, 64
// and 128, and index 3 is opaque. The reader still reports P8 and expands to A8B8G8R8 only on
// delivery.
TEST_F(ReaderTest, pngPaletteTakesAlphasFromTheTransparencyChunk) {
    lang::Ptr<io::FileInputStream> in =
        open("a.png", makePng(png(4, 1, 3, 8, bytes({0, 1, 2, 3}), PALETTE + bytes({1, 2, 3}), bytes({0, 64, 128}))));
    img::ImageReader reader(in, io::FILEFORMAT_PNG);
    EXPECT_EQ(reader.format(), SurfaceFormat::P8);
    EXPECT_EQ(deliver(reader, SurfaceFormat::A8B8G8R8),
              (Bytes{10, 20, 30, 0, 40, 50, 60, 64, 70, 80, 90, 128, 100, 110, 120, 255}));
}

// The 8 x 8 grey bytes i * 3 (mod 256) are written interlaced and must come back in plain row
// order.
TEST_F(ReaderTest, pngInterlacedDecodesWhole) {
    std::string rows;
    for (int i = 0; i < 8 * 8; ++i)
        rows += char(i * 3);
    Bytes expected(rows.begin(), rows.end());
    PngImage image = png(8, 8, 0, 8, rows);
    image.interlaced = true;
    EXPECT_EQ(load("interlaced.png", makePng(image), io::FILEFORMAT_PNG), expected);
}

TEST_F(ReaderTest, damagedPngFailsWithAnIOException) {
    const std::string good = makePng(png(4, 4, 2, 8, std::string(48, 'x')));
    std::string badCrc = good;
    // The chunk length is the four big-endian bytes before the type, and only its low two are read
    // here, which is enough for the small IDAT of 48 'x' bytes. The CRC follows the four type
    // bytes and the data, so idat + 4 + length is its first byte.
    const size_t idat = badCrc.find("IDAT");
    const size_t length = size_t(uint8_t(badCrc[idat - 2])) << 8 | uint8_t(badCrc[idat - 1]);
    badCrc[idat + 4 + length] ^= 0x55; // first CRC byte

    const struct {
        const char* name;
        std::string file;
    } cases[] = {{"crc.png", badCrc}, {"cut.png", good.substr(0, idat + 6)}, {"header-only.png", good.substr(0, 20)}};
    for (const auto& c : cases) {
        const std::string message = failure(c.name, c.file, io::FILEFORMAT_PNG);
        // rfind at position 0 checks that the message starts with the prefix; the text after it
        // differs with each kind of damage.
        EXPECT_EQ(message.rfind("PNG " + path(c.name) + " could not be read: ", 0), 0u) << c.name << ": " << message;
    }
}

// Sets a reader's stop once half of the file has been read: inside its
// picture data, which libpng reads as it decodes the rows.
class StopHalfWay : public io::FilterInputStream {
public:
    // m_left starts at half the file's size and counts down by each read.
    StopHalfWay(io::InputStream* in, int size, std::atomic<bool>& stop)
        : FilterInputStream(in), m_left(size / 2), m_stop(stop) {}

    // Reads pass straight through. Once the bytes read exceed half the file, stop is set, and
    // nothing here clears it.
    int read(void* data, int size) override {
        const int got = FilterInputStream::read(data, size);
        m_left -= got;
        if (m_left < 0)
            m_stop = true;
        return got;
    }

private:
    int m_left;
    std::atomic<bool>& m_stop;
};

TEST_F(ReaderTest, pngDecodeEndsAtTheRowAfterItsStopIsSet) {
    // Noise, so that the compressed rows fill the file.
    std::minstd_rand random;
    const std::string file = rgbaPng(64, 64, [&random](int, int) { return static_cast<std::uint32_t>(random()); });
    // 64 x 64 RGBA noise is 16384 raw bytes. This assertion checks that the compressed rows still
    // span the file, so that the half-way point falls inside the picture data.
    ASSERT_GT(file.size(), 16000u);
    std::atomic<bool> stop(false);
    lang::Ptr<io::FileInputStream> in = open("noise.png", file);
    StopHalfWay halfWay(in, static_cast<int>(file.size()), stop);
    // The reader is built on the wrapper with stop passed in, so the construction itself must
    // throw.
    EXPECT_EQ(thrownMessage<lang::ThreadInterruptedException>(
                  [&] { img::ImageReader reader(&halfWay, io::FILEFORMAT_PNG, &stop); }),
              "Reading " + path("noise.png") + " stopped");

    // Never set, it changes nothing.
    stop = false;
    in = open("noise2.png", file);
    // A fresh stream with stop still false decodes in full and reports all 64 rows.
    img::ImageReader reader(in, io::FILEFORMAT_PNG, &stop);
    EXPECT_EQ(reader.surfaceHeight(), 64);
}

// The rows read, a stop set before they are copied out (into another format
// or their own) leaves every row of the destination unwritten.
TEST_F(ReaderTest, pngRowsAreCopiedOutOnlyUntilTheStopIsSet) {
    const struct {
        const char* name;
        SurfaceFormat as;
    } rows[] = {{"converted", SurfaceFormat::A8B8G8R8}, {"as stored", SurfaceFormat::B8G8R8}};
    const int width = 4;
    const int height = 64;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> stop(false);
        lang::Ptr<io::FileInputStream> in =
            open("rgb.png", makePng(png(width, height, 2, 8, ramp(width * height * 3))));
        // The constructor decodes every row. Stop is set only afterwards, so the throw must come
        // from readSurface before it writes any row.
        img::ImageReader reader(in, io::FILEFORMAT_PNG, &stop);
        stop = true;
        const int pitch = row.as.getMemoryUsage(width, 1);
        Bytes out(size_t(pitch) * height, 0xCD);
        EXPECT_EQ(thrownMessage<lang::ThreadInterruptedException>([&] {
                      reader.readSurface(out.data(), pitch, width, height, row.as, nullptr, SurfaceFormat::UNKNOWN);
                  }),
                  "Reading " + path("rgb.png") + " stopped");
        // Counts the rows that hold any byte other than the 0xCD fill; there must be none.
        int written = 0;
        for (int y = 0; y < height; ++y)
            written += std::any_of(out.begin() + y * pitch, out.begin() + (y + 1) * pitch,
                                   [](unsigned char b) { return b != 0xCD; });
        EXPECT_EQ(written, 0) << "rows copied out after the stop";
    }
}
