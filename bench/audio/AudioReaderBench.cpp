// The readers against their limits: libmpg123 decoding the same file directly,
// one play of a streamed MP3 for two overlapping ones, and memcpy of the same
// WAV bytes.
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>

#include "support/AudioFiles.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;

// A 100 s piece of music, 48 kHz stereo.
constexpr int MUSIC_RATE = 48000;
constexpr int MUSIC_SECOND = MUSIC_RATE * 4;

struct Files {
    testsupport::TempDir dir;
    std::string mp3;
    std::string music;
    std::string wav;

    Files() {
        wav = testsupport::WavBuilder().fmt(2, 16, RATE).data(testsupport::tonePcm16(RATE * 30, 2, RATE, 440)).bytes();
        const std::string wavPath = dir.write("tone.wav", wav);
        mp3 = dir.file("tone.mp3");
        testsupport::encodeMp3(wavPath, mp3);
        music = dir.file("music.mp3");
        testsupport::encodeToneMp3(music, 2, MUSIC_RATE, MUSIC_RATE * 100);
    }
};

Files& files() {
    static Files f;
    return f;
}

void Mp3ThroughReader(benchmark::State& state) {
    files(); // made before the timing starts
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
        while ((result = mpg123_read(mh, buf.data(), buf.size(), &done)) == MPG123_OK || result == MPG123_NEW_FORMAT)
            bytes += int64_t(done);
        bytes += int64_t(done);
        mpg123_close(mh);
        mpg123_delete(mh);
    }
    mpg123_exit();
    state.SetBytesProcessed(bytes);
}
BENCHMARK(Mp3Baseline_Mpg123Direct)->Unit(benchmark::kMillisecond);

// Plays of one streamed MP3 started 30 s apart, reading 4096 bytes each in turn
// as the mixer does, two reads per iteration. Before the timing the plays get to
// 30 s (and 60 s) that way; 1000 iterations keep them inside the sound.
void readInTurn(benchmark::State& state, size_t plays) {
    constexpr int READ = 4096;
    io::FileInputStream in(files().music.c_str());
    audio::AudioReader r(&in, io::FILEFORMAT_MP3);
    std::vector<char> buf(READ);
    std::vector<int> cursors(plays, 0);
    auto read = [&](int& cursor) {
        const int n = r.readData(buf.data(), cursor, READ);
        cursor += n;
        return n;
    };
    for (size_t started = 1; started <= plays; ++started)
        while (cursors[started - 1] < 30 * MUSIC_SECOND)
            for (size_t k = 0; k < started; ++k)
                read(cursors[k]);
    for (auto _ : state) {
        for (size_t k = 0; k < 2; ++k)
            if (read(cursors[k % plays]) != READ)
                state.SkipWithError("a play reached the end of the sound");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * READ);
}

void Mp3TwoPlaysInTurn(benchmark::State& state) { readInTurn(state, 2); }
BENCHMARK(Mp3TwoPlaysInTurn)->Iterations(1000)->Unit(benchmark::kMillisecond);

void Mp3Baseline_OnePlay(benchmark::State& state) { readInTurn(state, 1); }
BENCHMARK(Mp3Baseline_OnePlay)->Iterations(1000)->Unit(benchmark::kMillisecond);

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

// The floor: the same blocks copied from the same storage, the reader's seek
// and read calls left out.
void WavBlocksBaseline_Memcpy(benchmark::State& state) {
    const std::string& wav = files().wav;
    io::ByteArrayInputStream in(wav.data(), int(wav.size()));
    // The data chunk follows the 44-byte header.
    const char* data = in.data() + 44;
    const int size = int(wav.size()) - 44;
    std::vector<char> buf(BLOCK);
    int offset = 0;
    for (auto _ : state) {
        const int n = offset < size ? std::min(BLOCK, size - offset) : 0;
        std::memcpy(buf.data(), data + offset, size_t(n));
        offset = n == BLOCK ? offset + n : 0;
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BLOCK);
}
BENCHMARK(WavBlocksBaseline_Memcpy);

} // namespace
