/*
 * Times decoding 1024x1024 synthetic images from memory with img::ImageReader in PNG, BMP and TGA.
 * Baselines are libpng's simplified API, the R8G8B8 to A8B8G8R8 conversion alone, and a plain
 * memcpy of the 24-bit pixels. Each encoded file is built once, on first use, by a function-local
 * static from pixelBytes, so generating it stays out of the timing. Readers report throughput in
 * decoded output bytes; the memcpy baseline reports source bytes.
 */
#include "support/ImageFiles.h"

#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const int SIDE = 1024;

// Smooth gradients with some noise: compresses like a real texture, not like a flat fill.
std::string pixelBytes(int channels) {
    // Channels bytes per pixel, rows packed: with 4 channels, 1024 * 1024 * 4 = 4194304 bytes.
    std::string s(size_t(SIDE) * SIDE * size_t(channels), '\0');
    unsigned noise = 12345;
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            // A fixed seed makes every call produce the same bytes. One noise step per pixel is
            // shared by all its channels.
            noise = noise * 1103515245u + 12345u;
            // Channel c gets x*(c+1) + y*(3-c) plus the top 4 bits of noise (0..15), kept to a
            // byte. For x = 10, y = 2, c = 0 and noise >> 28 = 5: 10 + 6 + 5 = 21.
            for (int c = 0; c < channels; ++c)
                s[(size_t(y) * SIDE + size_t(x)) * size_t(channels) + size_t(c)] =
                    char((x * (c + 1) + y * (3 - c) + int(noise >> 28)) & 0xFF);
        }
    }
    return s;
}

const std::string& pngFile() {
    // The lambda runs only on the first call; later calls return the same string.
    static const std::string file = [] {
        testsupport::PngImage p;
        p.width = SIDE;
        p.height = SIDE;
        p.colorType = 6;
        p.rows = pixelBytes(4);
        return testsupport::makePng(p);
    }();
    return file;
}

const std::string& bmpFile() {
    static const std::string file = [] {
        testsupport::BmpImage b;
        b.width = SIDE;
        b.height = SIDE;
        b.rows = pixelBytes(3);
        return testsupport::makeBmp(b);
    }();
    return file;
}

const std::string& tgaFile() {
    static const std::string file = [] {
        testsupport::TgaImage t;
        t.width = SIDE;
        t.height = SIDE;
        t.pixels = pixelBytes(3);
        return testsupport::makeTga(t);
    }();
    return file;
}

void readImage(benchmark::State& state, const std::string& file, io::FileFormat kind, gr::SurfaceFormat as) {
    // Sized by the target format's memory for the whole image.
    std::vector<unsigned char> out(size_t(as.getMemoryUsage(SIDE, SIDE)));
    // Created once and rewound each iteration, so building the stream is not timed.
    lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(file.data(), int(file.size()));
    for (auto _ : state) {
        // The previous reader consumed the stream; without the rewind, later iterations would
        // start at its end.
        in->seek(0, io::InputStream::SEEKMODE_BEGIN);
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(in, kind);
        // The pitch is the memory of one row of SIDE pixels, so rows are packed in out.
        reader->readSurface(out.data(), as.getMemoryUsage(SIDE, 1), SIDE, SIDE, as, nullptr,
                            gr::SurfaceFormat::UNKNOWN);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}

// The path the render context takes for every level it loads: a new reader on
// the file, then readLevel in the format the texture takes, which for this
// file is the stored one.
void BM_PngReader_RGBA(benchmark::State& state) {
    const std::string& file = pngFile();
    lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(file.data(), int(file.size()));
    for (auto _ : state) {
        in->seek(0, io::InputStream::SEEKMODE_BEGIN);
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(in, io::FILEFORMAT_PNG);
        const img::ImageReader::Level level = reader->readLevel(gr::SurfaceFormat::A8B8G8R8);
        benchmark::DoNotOptimize(level.data.get());
    }
    // Counted as 4 output bytes per pixel, the same measure as the simplified-API baseline.
    state.SetBytesProcessed(state.iterations() * int64_t(SIDE) * SIDE * 4);
}
BENCHMARK(BM_PngReader_RGBA)->Unit(benchmark::kMillisecond);

// The limit: libpng's simplified API decoding the same file from memory.
void BM_PngSimplifiedApi_RGBA(benchmark::State& state) {
    const std::string& file = pngFile();
    std::vector<unsigned char> out(size_t(SIDE) * SIDE * 4);
    for (auto _ : state) {
        png_image image;
        // The simplified API needs a zeroed png_image with version set before begin_read.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // begin_read fills format from the file; setting it afterwards asks for RGBA output.
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 lets libpng use the packed stride.
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}
BENCHMARK(BM_PngSimplifiedApi_RGBA)->Unit(benchmark::kMillisecond);

// The reader's decode alone: it decodes the whole image into its own surface
// when it opens the file, which readLevel then hands over.
void BM_PngReader_DecodeOnly(benchmark::State& state) {
    const std::string& file = pngFile();
    lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(file.data(), int(file.size()));
    for (auto _ : state) {
        in->seek(0, io::InputStream::SEEKMODE_BEGIN);
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(in, io::FILEFORMAT_PNG);
        // Only construction is timed; no level is read.
        benchmark::DoNotOptimize(reader.ptr());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(SIDE) * SIDE * 4);
}
BENCHMARK(BM_PngReader_DecodeOnly)->Unit(benchmark::kMillisecond);

void BM_BmpReader_24BitToA8B8G8R8(benchmark::State& state) {
    readImage(state, bmpFile(), io::FILEFORMAT_BMP, gr::SurfaceFormat::A8B8G8R8);
}
BENCHMARK(BM_BmpReader_24BitToA8B8G8R8)->Unit(benchmark::kMillisecond);

void BM_TgaReader_24BitToA8B8G8R8(benchmark::State& state) {
    readImage(state, tgaFile(), io::FILEFORMAT_TGA, gr::SurfaceFormat::A8B8G8R8);
}
BENCHMARK(BM_TgaReader_24BitToA8B8G8R8)->Unit(benchmark::kMillisecond);

// The conversion alone, one image of pixels.
void BM_CopyPixels_R8G8B8ToA8B8G8R8(benchmark::State& state) {
    const std::string src = pixelBytes(3);
    std::vector<unsigned char> out(size_t(SIDE) * SIDE * 4);
    const gr::SurfaceFormat dst(gr::SurfaceFormat::A8B8G8R8);
    for (auto _ : state) {
        // The count is in pixels: SIDE * SIDE = 1048576.
        dst.copyPixels(out.data(), gr::SurfaceFormat::UNKNOWN, nullptr, gr::SurfaceFormat::R8G8B8, src.data(),
                       gr::SurfaceFormat::UNKNOWN, nullptr, SIDE * SIDE);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}
BENCHMARK(BM_CopyPixels_R8G8B8ToA8B8G8R8)->Unit(benchmark::kMillisecond);

// The baseline: moving the 24-bit pixel bytes without converting them.
void BM_Memcpy_24BitImage(benchmark::State& state) {
    const std::string src = pixelBytes(3);
    std::vector<unsigned char> out(src.size());
    for (auto _ : state) {
        std::memcpy(out.data(), src.data(), src.size());
        benchmark::DoNotOptimize(out.data());
        // ClobberMemory keeps the copy from being treated as dead stores.
        benchmark::ClobberMemory();
    }
    // Counts 3 bytes per pixel, where the conversion counts the 4-byte output.
    state.SetBytesProcessed(state.iterations() * int64_t(src.size()));
}
BENCHMARK(BM_Memcpy_24BitImage)->Unit(benchmark::kMillisecond);

} // namespace
