// Reading 10^5 big-endian ints through the data stream, beside a memcpy and
// byte-swap loop over the same bytes.
#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int COUNT = 100000;

const std::vector<uint8_t>& bigEndianInts() {
    static const std::vector<uint8_t> bytes = [] {
        // COUNT * 4 = 400000 bytes, each i * 7 cut to 8 bits; for example i = 40 gives 280, stored
        // as 24.
        std::vector<uint8_t> b(COUNT * 4);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(i * 7);
        return b;
    }();
    return bytes;
}

void DataInputStream_readInt(benchmark::State& state) {
    const auto& bytes = bigEndianInts();
    io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
    for (auto _ : state) {
        // The rewind lets each iteration read all COUNT ints again through a new DataInputStream.
        in.seek(0, io::InputStream::SEEKMODE_BEGIN);
        io::DataInputStream data(&in);
        int sum = 0;
        for (int i = 0; i < COUNT; ++i)
            sum += data.readInt();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(DataInputStream_readInt);

void Baseline_memcpyByteSwap(benchmark::State& state) {
    const auto& bytes = bigEndianInts();
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < COUNT; ++i) {
            uint32_t v;
            // memcpy reads the 4 bytes without an aligned load; bswap32 puts big-endian bytes in
            // host order on a little-endian host.
            std::memcpy(&v, bytes.data() + 4 * i, 4);
            sum += static_cast<int>(__builtin_bswap32(v));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(Baseline_memcpyByteSwap);

} // namespace
