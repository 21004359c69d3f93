// Mixing voices of 16-bit stereo into one 10 ms block, against a hand-written
// loop that mixes the same voices with the same gains (an int accumulator, one
// clamp per output sample), and memcpy of the same bytes: the least any mix of
// them could cost.
#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioMixer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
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
void runVoices(benchmark::State& state, int voices, Block block) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        block();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["voices_per_ms"] = double(state.iterations()) * voices / ms;
}

// One second of stereo, as every voice plays it.
std::vector<int16_t> second() {
    std::vector<int16_t> samples(size_t(RATE) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 31);
    return samples;
}

const float VOLUME = 0.8f;

void MixVoices16(benchmark::State& state) {
    const int voices = int(state.range(0));
    const std::vector<int16_t> samples = second();
    audio::AudioMixer mixer;
    mixer.start();
    for (int v = 0; v < voices; ++v) {
        lang::Ptr<audio::AudioClip> clip =
            new audio::AudioClip(nullptr, samples.data(), int(samples.size() * 2), STEREO16);
        mixer.playClip(clip, VOLUME, true, v % 8);
    }
    std::vector<char> block(BLOCK_BYTES);
    runVoices(state, voices, [&] {
        mixer.mixUnlimited16(STEREO16, block.data(), BLOCK_BYTES);
        benchmark::DoNotOptimize(block.data());
    });
}
BENCHMARK(MixVoices16)->Arg(1)->Arg(16)->Arg(64)->Arg(256);

// The same voices, each its own copy of the second as each clip holds one,
// mixed straight from their data.
void MixBaseline_HandWritten(benchmark::State& state) {
    const int voices = int(state.range(0));
    const int samples = BLOCK_BYTES / 2;
    const std::vector<std::vector<int16_t>> data(size_t(voices), second());
    std::vector<size_t> positions(size_t(voices), 0);
    // Made at run time, as the mixer makes its gains, not folded into the loop;
    // 16 bits wide, so that the products take one vector step.
    float volume = VOLUME;
    benchmark::DoNotOptimize(volume);
    const int16_t gain = int16_t((volume * 4096.0f) * 1.0f);
    std::vector<int> acc(static_cast<size_t>(samples));
    std::vector<int16_t> block(static_cast<size_t>(samples));
    runVoices(state, voices, [&] {
        std::fill(acc.begin(), acc.end(), 0);
        for (int v = 0; v < voices; ++v) {
            const int16_t* src = data[size_t(v)].data() + positions[size_t(v)];
            for (int k = 0; k < samples; ++k)
                acc[size_t(k)] += (src[k] * gain) >> 12;
            // The second is a whole number of blocks.
            positions[size_t(v)] = (positions[size_t(v)] + size_t(samples)) % data[size_t(v)].size();
        }
        for (int k = 0; k < samples; ++k)
            block[size_t(k)] = int16_t(std::min(32767, std::max(-32768, acc[size_t(k)])));
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(MixBaseline_HandWritten)->Arg(1)->Arg(16)->Arg(64)->Arg(256);

void MixBaseline_Memcpy(benchmark::State& state) {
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
BENCHMARK(MixBaseline_Memcpy)->Arg(1)->Arg(16)->Arg(64)->Arg(256);

} // namespace
