// The readers against their limits: libmpg123 decoding the same file directly,
// and memcpy of the same WAV bytes.
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>

#include "support/AudioFiles.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;

struct Files {
    testsupport::TempDir dir;
    std::string mp3;
    std::string wav;

    Files() {
        wav = testsupport::WavBuilder().fmt(2, 16, RATE).data(testsupport::tonePcm16(RATE * 30, 2, RATE, 440)).bytes();
        const std::string wavPath = dir.write("tone.wav", wav);
        mp3 = dir.file("tone.mp3");
        testsupport::encodeMp3(wavPath, mp3);
    }
};

Files& files() {
    static Files f;
    return f;
}

void Mp3ThroughReader(benchmark::State& state) {
    std::vector<char> buf(4096);
    int64_t bytes = 0;
    for (auto _ : state) {
        io::FileInputStream in(files().mp3.c_str());
        audio::AudioReader r(&in, io::FILEFORMAT_MP3);
        int offset = 0;
        for (int n; (n = r.readData(buf.data(), offset, int(buf.size()))) > 0;)
            offset += n;
        bytes += offset;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(Mp3ThroughReader)->Unit(benchmark::kMillisecond);

void Mp3Baseline_Mpg123Direct(benchmark::State& state) {
    mpg123_init();
    std::vector<unsigned char> buf(4096);
    int64_t bytes = 0;
    for (auto _ : state) {
        mpg123_handle* mh = mpg123_new(nullptr, nullptr);
        mpg123_open(mh, files().mp3.c_str());
        size_t done = 0;
        int result;
        while ((result = mpg123_read(mh, buf.data(), buf.size(), &done)) == MPG123_OK ||
               result == MPG123_NEW_FORMAT)
            bytes += int64_t(done);
        bytes += int64_t(done);
        mpg123_close(mh);
        mpg123_delete(mh);
    }
    mpg123_exit();
    state.SetBytesProcessed(bytes);
}
BENCHMARK(Mp3Baseline_Mpg123Direct)->Unit(benchmark::kMillisecond);

// 10 ms of 44.1 kHz stereo 16-bit: what the mixer asks a streamed clip for per buffer.
constexpr int BLOCK = RATE / 100 * 4;

void WavBlocksThroughReader(benchmark::State& state) {
    const std::string& wav = files().wav;
    io::ByteArrayInputStream in(wav.data(), int(wav.size()));
    audio::AudioReader r(&in, io::FILEFORMAT_WAV);
    std::vector<char> buf(BLOCK);
    int offset = 0;
    for (auto _ : state) {
        int n = r.readData(buf.data(), offset, BLOCK);
        offset = n == BLOCK ? offset + n : 0;
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BLOCK);
}
BENCHMARK(WavBlocksThroughReader);

void WavBlocksBaseline_Memcpy(benchmark::State& state) {
    const std::string& wav = files().wav;
    std::vector<char> buf(BLOCK);
    size_t offset = 44;
    for (auto _ : state) {
        std::memcpy(buf.data(), wav.data() + offset, BLOCK);
        offset = offset + 2 * BLOCK <= wav.size() ? offset + BLOCK : 44;
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BLOCK);
}
BENCHMARK(WavBlocksBaseline_Memcpy);

} // namespace
