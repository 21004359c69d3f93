/*
 * Checks that img::ImageReader::readLevel yields the same bytes that readSurface delivers. Each
 * row's file is opened twice. One reader is drained level by level with readLevel, and the other
 * with the fixture's deliver. At every mip level the test compares the sizes, the bytes and the
 * reported width.
 */
#include "ReaderFixture.h"

#include <functional>

using namespace testsupport;
using gr::SurfaceFormat;

namespace {

// readLevel hands a decoded surface over when it is already in the format
// asked for (and no smaller than a level buffer), and copies otherwise: either
// way the level holds what readSurface delivers.
struct LevelRow {
    const char* name;
    // Builds the file's bytes when called.
    std::function<std::string()> file;
    io::FileFormat kind;
    // UNKNOWN: the stored format.
    SurfaceFormat::SurfaceFormatType as;
};

// A PVR file with the 52-byte header and one face.
std::string pvrOf(unsigned w, unsigned h, unsigned mipMapCount, unsigned flags, std::string data) {
    return makePvr(PvrImage{52, w, h, mipMapCount, flags, 1, std::move(data)});
}

// png_small is 2 x 2, so its level is smaller than a level buffer. pvr_mip_levels holds three
// A8B8G8R8 levels of 128, 32 and 8 bytes. png_palette_expanded and pvrtc_decoded ask for a format
// other than the stored one.
const LevelRow LEVEL_ROWS[] = {
    {"png_rgba", [] { return makePng(png(8, 8, 6, 8, ramp(256))); }, io::FILEFORMAT_PNG, SurfaceFormat::UNKNOWN},
    {"png_rgb", [] { return makePng(png(8, 4, 2, 8, ramp(96))); }, io::FILEFORMAT_PNG, SurfaceFormat::UNKNOWN},
    {"png_small", [] { return makePng(png(2, 2, 6, 8, ramp(16))); }, io::FILEFORMAT_PNG, SurfaceFormat::UNKNOWN},
    {"png_palette_expanded", [] { return makePng(png(8, 8, 3, 8, std::string(64, '\1'), ramp(6))); },
     io::FILEFORMAT_PNG, SurfaceFormat::A8B8G8R8},
    {"pvr_mip_levels", [] { return pvrOf(8, 4, 2, 0x12, ramp(128) + ramp(32, 7) + ramp(8, 9)); }, io::FILEFORMAT_PVR,
     SurfaceFormat::UNKNOWN},
    {"pvrtc", [] { return pvrOf(8, 8, 0, 0x19, ramp(32)); }, io::FILEFORMAT_PVR, SurfaceFormat::UNKNOWN},
    {"pvrtc_decoded", [] { return pvrOf(8, 8, 0, 0x19, ramp(32)); }, io::FILEFORMAT_PVR, SurfaceFormat::A8B8G8R8},
};

class ReadLevel : public ReaderTest, public testing::WithParamInterface<LevelRow> {};

} // namespace

TEST_P(ReadLevel, holdsWhatReadSurfaceDelivers) {
    const LevelRow& row = GetParam();
    const std::string file = row.file();
    lang::Ptr<io::FileInputStream> levelsIn = open("levels", file);
    lang::Ptr<io::FileInputStream> surfacesIn = open("surfaces", file);
    img::ImageReader levels(levelsIn, row.kind);
    img::ImageReader surfaces(surfacesIn, row.kind);
    // Both readers use the same target, so their outputs can be compared.
    const SurfaceFormat as = row.as == SurfaceFormat::UNKNOWN ? levels.format() : SurfaceFormat(row.as);
    for (int l = 0; l < levels.mipLevels(); ++l) {
        // readLevel moves on to the next level, just as deliver does on the second reader.
        const img::ImageReader::Level level = levels.readLevel(as);
        const Bytes expected = deliver(surfaces, as);
        ASSERT_EQ(size_t(level.bytes), expected.size()) << "level " << l;
        const unsigned char* p = static_cast<const unsigned char*>(level.data.get());
        EXPECT_EQ(Bytes(p, p + level.bytes), expected) << "level " << l;
        EXPECT_EQ(levels.surfaceWidth(), surfaces.surfaceWidth());
    }
}

INSTANTIATE_TEST_SUITE_P(ImageReader, ReadLevel, testing::ValuesIn(LEVEL_ROWS),
                         [](const testing::TestParamInfo<LevelRow>& i) { return std::string(i.param.name); });
