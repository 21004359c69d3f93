#include "GameRun.h"

#include <audio/AudioReader.h>
#include <io/FileInputStream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace e2etest;

namespace {

// Quieter than this (about -50 dB) is silence.
constexpr int QUIET = 100;

// A tune and its longest written rest (data/art/sounds.txt), in seconds:
// where every voice rests a beat or more.
const struct {
    const char* name;
    double rest;
} TUNES[] = {
    {"level_theme", 0.3},
    {"menu_theme", 0.9},
};

// Every sample of a tune as the game reads it (from its bundle) and decodes it.
std::vector<int16_t> decode(const std::string& path, int* rate) {
    io::FileInputStream in(path.c_str());
    audio::AudioReader reader(&in, io::FILEFORMAT_MP3);
    EXPECT_EQ(1, reader.channels());
    *rate = reader.sampleRate();
    std::vector<int16_t> samples;
    std::vector<int16_t> block(4096);
    for (int offset = 0, n; (n = reader.readData(block.data(), offset, 2 * static_cast<int>(block.size()))) > 0;
         offset += n)
        samples.insert(samples.end(), block.begin(), block.begin() + n / 2);
    return samples;
}

TEST(MusicTest, ATuneLoopsWithoutSilenceLongerThanItsWrittenRests) {
    Home home;
    GameRun run(home);
    run.launch("");
    ASSERT_TRUE(run.runTo(1));
    for (const auto& tune : TUNES) {
        SCOPED_TRACE(tune.name);
        int rate = 0;
        const std::vector<int16_t> once = decode(home.dataPath() + "/data_ipad/audio/" + tune.name + ".mp3", &rate);
        ASSERT_GT(once.size(), 0u);
        // Played twice over, as the game loops it.
        std::vector<int16_t> loop(once);
        loop.insert(loop.end(), once.begin(), once.end());
        int longest = 0;
        for (int i = 0, quiet = 0; i < static_cast<int>(loop.size()); ++i) {
            quiet = std::abs(loop[i]) <= QUIET ? quiet + 1 : 0;
            longest = std::max(longest, quiet);
        }
        // A note fades in and out over 4 ms; the decoder smears a little more.
        EXPECT_LE(static_cast<double>(longest) / rate, tune.rest + 0.01);
    }
}

} // namespace
