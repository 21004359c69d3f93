// Mixing voices of 16-bit stereo into one 10 ms block, against memcpy of the
// same bytes: the least any mix of them could cost.
#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioMixer.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const int RATE = 44100;
const audio::AudioConfiguration STEREO16(2, 16, RATE);
// 441 frames of 4 bytes.
const int BLOCK_BYTES = RATE / 100 * 4;

// Runs the block once per iteration and reports voices mixed per millisecond.
template <class Block>
void runVoices(benchmark::State& state, int voices, Block block)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        block();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["voices_per_ms"] = double(state.iterations()) * voices / ms;
}

void MixVoices16(benchmark::State& state)
{
    const int voices = int(state.range(0));
    std::vector<int16_t> samples(size_t(RATE) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 31);
    audio::AudioMixer mixer;
    mixer.start();
    for (int v = 0; v < voices; ++v) {
        lang::Ptr<audio::AudioClip> clip =
            new audio::AudioClip(nullptr, samples.data(), int(samples.size() * 2), STEREO16);
        mixer.playClip(clip, 0.8f, true, v % 8);
    }
    std::vector<char> block(BLOCK_BYTES);
    runVoices(state, voices, [&] {
        mixer.mixUnlimited16(STEREO16, block.data(), BLOCK_BYTES);
        benchmark::DoNotOptimize(block.data());
    });
}
BENCHMARK(MixVoices16)->Arg(16)->Arg(64);

void MixBaseline_Memcpy(benchmark::State& state)
{
    const int voices = int(state.range(0));
    std::vector<char> source(size_t(voices) * BLOCK_BYTES, 3);
    std::vector<char> block(BLOCK_BYTES);
    runVoices(state, voices, [&] {
        for (int v = 0; v < voices; ++v)
            memcpy(block.data(), source.data() + size_t(v) * BLOCK_BYTES, BLOCK_BYTES);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(MixBaseline_Memcpy)->Arg(16)->Arg(64);

} // namespace
