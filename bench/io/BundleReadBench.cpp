// A 4 MB bundle slice read in 64 KB blocks through a file input stream, beside
// plain fread of the same bytes from the same file.
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <lang/Ptr.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// SLICE is 4194304 bytes and BLOCK 65536, so one pass over the slice takes 64 full blocks.
constexpr int SLICE = 4 << 20;
constexpr int BLOCK = 64 << 10;
constexpr int OFFSET = 4096;

// A bundle file with the slice after OFFSET bytes of its neighbour, removed at exit.
struct BundleFile {
    std::string dir;
    std::string pak;
    BundleFile() {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/bench-bundle-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
        pak = dir + "/data.pak";
        // The file is 4202496 bytes of 'x'; the slice covers bytes 4096 up to 4198400, with OFFSET
        // bytes on either side.
        std::vector<char> bytes(OFFSET + SLICE + OFFSET, 'x');
        FILE* f = std::fopen(pak.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
            std::abort();
    }
    ~BundleFile() { std::filesystem::remove_all(dir); }
};

const BundleFile& bundleFile() {
    // Created on first use and shared by both benchmarks; its destructor removes the directory at
    // exit.
    static const BundleFile file;
    return file;
}

void FileInputStream_bundleSlice(benchmark::State& state) {
    const BundleFile& file = bundleFile();
    lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
    // level.lua is never written to disk; the name exists only as registered with the bundle,
    // mapped to SLICE bytes at OFFSET in the pak file.
    const lang::String name((file.dir + "/level.lua").c_str());
    bundle->addFile(name, file.pak.c_str(), OFFSET, SLICE);
    // sm_fileBundle is static, so it is cleared after the loop to keep later benchmarks from
    // seeing this bundle.
    io::FileInputStream::sm_fileBundle = bundle;
    std::vector<char> block(BLOCK);
    for (auto _ : state) {
        io::FileInputStream in(name);
        long total = 0;
        // Reads until read returns 0 or less.
        for (int n; (n = in.read(block.data(), BLOCK)) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
    }
    io::FileInputStream::sm_fileBundle = nullptr;
    state.SetBytesProcessed(state.iterations() * SLICE);
}
BENCHMARK(FileInputStream_bundleSlice);

void Baseline_fread(benchmark::State& state) {
    const BundleFile& file = bundleFile();
    std::vector<char> block(BLOCK);
    for (auto _ : state) {
        FILE* f = std::fopen(file.pak.c_str(), "rb");
        std::fseek(f, OFFSET, SEEK_SET);
        long total = 0;
        for (int left = SLICE; left > 0;) {
            // Asks for the smaller of what is left and one block; a 0 return ends the loop early.
            const size_t n = std::fread(block.data(), 1, left < BLOCK ? left : BLOCK, f);
            if (n == 0)
                break;
            total += static_cast<long>(n);
            left -= static_cast<int>(n);
        }
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * SLICE);
}
BENCHMARK(Baseline_fread);

} // namespace
