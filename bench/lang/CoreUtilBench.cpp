/*
 * Times decoding and allocation against plain baselines. Huffman16 decoding, zlib's uncompress and
 * a bare memcpy each produce the same 1 MiB of skewed 16-bit symbols, so their throughputs line
 * up. ByteTempBuffer construction runs beside malloc/free at 256 and 4096 bytes.
 */
#include <lang/ByteTempBuffer.h>
#include <lang/Huffman16.h>

#include <support/HuffmanEncoder.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// 1 MB of skewed 16-bit symbols, the shape of a compressed texture body.
const int SYMBOLS = 512 * 1024;
// Built on the first call and kept afterwards, so generating the symbols never falls inside a
// timed loop; 512 Ki symbols of 2 bytes make 1 MiB.
const std::vector<uint16_t>& rawSymbols() {
    static const std::vector<uint16_t> symbols = testsupport::skewedSymbols(SYMBOLS, 2024);
    return symbols;
}

void BM_Huffman16Decode(benchmark::State& state) {
    // Encoded once before timing, so the loop measures decompress alone.
    const std::vector<unsigned char> block = testsupport::encodeHuffman16(rawSymbols());
    std::vector<unsigned short> out(SYMBOLS);
    lang::Huffman16 decoder;
    for (auto _ : state) {
        decoder.decompress(block.data(), static_cast<int>(block.size()), out.data(), SYMBOLS);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * SYMBOLS * 2);
}
BENCHMARK(BM_Huffman16Decode);

void BM_ZlibUncompress(benchmark::State& state) {
    const uLong rawSize = SYMBOLS * 2;
    std::vector<Bytef> packed(compressBound(rawSize));
    // compress reads packedSize as the room in packed, which compressBound sizes for the worst
    // case, and writes back the compressed length that uncompress later consumes.
    uLongf packedSize = packed.size();
    if (compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(rawSymbols().data()), rawSize) != Z_OK) {
        state.SkipWithError("compress failed");
        return;
    }
    std::vector<Bytef> out(rawSize);
    for (auto _ : state) {
        // Reset on each pass because uncompress overwrites it with the length it produced.
        uLongf outSize = rawSize;
        uncompress(out.data(), &outSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * rawSize);
}
BENCHMARK(BM_ZlibUncompress);

void BM_Memcpy(benchmark::State& state) {
    const size_t rawSize = SYMBOLS * 2;
    std::vector<unsigned char> out(rawSize);
    for (auto _ : state) {
        std::memcpy(out.data(), rawSymbols().data(), rawSize);
        benchmark::DoNotOptimize(out.data());
        // Makes the stores into out count as observed, so the copy cannot be dropped as dead.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * rawSize);
}
BENCHMARK(BM_Memcpy);

void BM_ByteTempBuffer(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        lang::ByteTempBuffer buffer(size);
        buffer.m_buf[0] = 1;
        benchmark::DoNotOptimize(buffer.m_buf);
    }
}
// Uses the same sizes as BM_MallocFree so the rows compare directly; writing byte 0 keeps each
// allocation in use.
BENCHMARK(BM_ByteTempBuffer)->Arg(256)->Arg(4096);

void BM_MallocFree(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size));
        buffer[0] = 1;
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
}
BENCHMARK(BM_MallocFree)->Arg(256)->Arg(4096);

} // namespace
