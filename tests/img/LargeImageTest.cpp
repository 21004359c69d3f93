#include "ReaderFixture.h"

#include "support/WaitUntil.h"

#include <cstring>
#include <fstream>
#include <functional>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Files of one colour, a few hundred KB to a few MB each.
const LargeRow ROWS[] = {
    {"rgba_png", io::FILEFORMAT_PNG,
     [] {
         PngImage p;
         p.width = p.height = SIDE;
         p.colorType = 6;
         p.rows = repeated("\x33\x66\x99\xff", size_t(SIDE) * SIDE);
         p.quick = true;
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

namespace {

struct HostileRow {
    const char* name;
    io::FileFormat kind;
    std::function<std::string()> file;
};

void PrintTo(const HostileRow& row, std::ostream* os) { *os << row.name; }

// Headers that ask for hundreds of MB from files of about a hundred bytes.
const HostileRow HOSTILE[] = {
    {"header_only_tga", io::FILEFORMAT_TGA,
     [] {
         TgaImage t;
         t.width = 16384;
         t.height = 8193;
         t.depth = 32;
         return makeTga(t);
     }},
    {"few_rows_bmp", io::FILEFORMAT_BMP,
     [] {
         BmpImage b;
         b.width = 5;
         b.height = 13828096;
         b.rows = std::string(48, '\0');
         return makeBmp(b);
     }},
};

class HostileHeader : public ReaderTest, public testing::WithParamInterface<HostileRow> {};

// Bytes of address space the process has mapped now.
rlim_t mappedBytes() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * rlim_t(sysconf(_SC_PAGESIZE));
}

// The exit status of a child, or -1 when it hangs (it is then killed).
int waitForChild(pid_t child) {
    int status = 0;
    if (testsupport::waitUntil([&] { return waitpid(child, &status, WNOHANG) != 0; }))
        return status;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

} // namespace

// Read and delivered as the render context does, in a child that may map at
// most 64 MB more than it has: the header is refused before any of it is
// allocated.
TEST_P(HostileHeader, isRefusedWithinASmallMemoryBound) {
    lang::Ptr<io::FileInputStream> in = open(GetParam().name, GetParam().file());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlim_t bound = mappedBytes() + (64 << 20);
        const struct rlimit limit = {bound, bound};
        setrlimit(RLIMIT_AS, &limit);
        try {
            img::ImageReader reader(in, GetParam().kind);
            reader.readLevel(gr::SurfaceFormat::A8B8G8R8);
        } catch (const io::IOException& e) {
            _exit(std::strncmp(e.getMessage().format().c_str(), "Failed to read ", 15) == 0 ? 0 : 2);
        } catch (...) {
            _exit(3);
        }
        _exit(4);
    }
    const int status = waitForChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(ImageReader, HostileHeader, testing::ValuesIn(HOSTILE),
                         [](const testing::TestParamInfo<HostileRow>& i) { return std::string(i.param.name); });
