#include "ReaderFixture.h"

#include <cstring>
#include <functional>

using namespace testsupport;

namespace {

// 8192 x 8192 pixels of 4 bytes: 2^31 bits, past int arithmetic.
constexpr int SIDE = 8192;

struct LargeRow {
    const char* name;
    io::FileFormat kind;
    std::function<std::string()> file;
    // Every pixel as stored.
    std::string pixel;
};

void PrintTo(const LargeRow& row, std::ostream* os) { *os << row.name; }

// Files of one colour, a few hundred KB each.
const LargeRow ROWS[] = {
    {"rgba_png", io::FILEFORMAT_PNG,
     [] {
         PngImage p;
         p.width = p.height = SIDE;
         p.colorType = 6;
         p.rows = repeated("\x33\x66\x99\xff", size_t(SIDE) * SIDE);
         return makePng(p);
     },
     "\x33\x66\x99\xff"},
    {"rle_tga", io::FILEFORMAT_TGA,
     [] {
         TgaImage t;
         t.imageType = 10;
         t.width = t.height = SIDE;
         t.depth = 32;
         // Runs of 128 pixels.
         t.pixels = repeated("\xff\x99\x66\x33\xff", size_t(SIDE) * SIDE / 128);
         return makeTga(t);
     },
     "\x99\x66\x33\xff"},
};

class LargeImage : public ReaderTest, public testing::WithParamInterface<LargeRow> {};

} // namespace

// Sized in int, as the render context sized its levels, the level came out
// negative: no buffer was allocated and the reader wrote through null.
TEST_P(LargeImage, levelIsDeliveredWhole) {
    const LargeRow& row = GetParam();
    lang::Ptr<io::FileInputStream> in = open(row.name, row.file());
    img::ImageReader reader(in, row.kind);
    const img::ImageReader::Level level = reader.readLevel(reader.format());
    EXPECT_EQ(level.width, SIDE);
    EXPECT_EQ(level.height, SIDE);
    EXPECT_EQ(level.pitch, SIDE * 4);
    ASSERT_EQ(level.bytes, SIDE * SIDE * 4);
    const char* p = static_cast<const char*>(level.data.get());
    for (size_t at : {size_t(0), size_t(level.bytes) / 2, size_t(level.bytes) - 4})
        EXPECT_EQ(std::string(p + at, 4), row.pixel) << "at byte " << at;
}

INSTANTIATE_TEST_SUITE_P(ImageReader, LargeImage, testing::ValuesIn(ROWS),
                         [](const testing::TestParamInfo<LargeRow>& i) { return std::string(i.param.name); });
