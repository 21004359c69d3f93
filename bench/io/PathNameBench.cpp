// Joining and normalising a path with io::PathName, beside std::filesystem's
// lexically_normal of the same join.
#include <io/PathName.h>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// The dot segments in both strings make normalising do real work: std::filesystem reduces the join
// to a path ending in /scripts/episode2/level07.lua.
const char* const DIR = "/var/mobile/Applications/data_ipad/levels/../scripts/";
const char* const NAME = "./episode1/../episode2/level07.lua";

void PathName_joinNormalise(benchmark::State& state) {
    const lang::String dir(DIR);
    const lang::String name(NAME);
    for (auto _ : state) {
        io::PathName path(dir, name);
        // Keeps the joined result observed so the work is not discarded.
        benchmark::DoNotOptimize(path.m_path);
    }
}
BENCHMARK(PathName_joinNormalise);

void Baseline_filesystemLexicallyNormal(benchmark::State& state) {
    const std::filesystem::path dir(DIR);
    const std::filesystem::path name(NAME);
    for (auto _ : state) {
        std::filesystem::path path = (dir / name).lexically_normal();
        benchmark::DoNotOptimize(path.native().data());
    }
}
BENCHMARK(Baseline_filesystemLexicallyNormal);

} // namespace
