#include "GameRun.h"
#include "Scripts.h"

#include <gamecrypt/CipherKey.h>
#include <gamecrypt/EncryptedFile.h>
#include <gamecrypt/KeyFile.h>

#include "support/OpenALCapture.h"
#include "support/Pixels.h"
#include "support/TempDir.h"

#include <io/FileInputStream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using gamecrypt::CipherKey;
using gamecrypt::EncryptedFile;
using gamecrypt::KeyFile;

using e2etest::GameRun;

namespace {

// The game's output: stereo, 16 bits, at the rate of its sounds.
constexpr int CHANNELS = 2;
constexpr int RATE = 22050;
// An update just before the first launch of the first level's script, and
// how many more see its impacts.
constexpr int LAUNCH_UPDATE = 140;
constexpr int IMPACT_UPDATES = 150;

float number(const GameRun& run, const std::string& path) { return std::strtof(run.value(path).c_str(), nullptr); }

// The best normalised correlation of the start of the clip (mono, its
// loudest part) with the left channel of the capture, over every offset.
// Windows of silence, most of the capture, are passed over by their energy.
double bestMatch(const std::vector<int16_t>& capture, int channels, const std::vector<int16_t>& clip) {
    const size_t frames = capture.size() / channels;
    const size_t n = std::min<size_t>(clip.size(), 1000);
    std::vector<double> left(frames);
    std::vector<double> energyBefore(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        left[i] = capture[i * channels];
        energyBefore[i + 1] = energyBefore[i] + left[i] * left[i];
    }
    double clipEnergy = 0;
    for (size_t i = 0; i < n; ++i)
        clipEnergy += double(clip[i]) * clip[i];
    const double* const s = left.data();
    const int16_t* const c = clip.data();
    double best = 0;
    for (size_t offset = 0; offset + n <= frames; ++offset) {
        const double energy = energyBefore[offset + n] - energyBefore[offset];
        if (energy < 1)
            continue;
        double dot = 0;
        for (size_t i = 0; i < n; ++i)
            dot += s[offset + i] * c[i];
        best = std::max(best, dot / std::sqrt(energy * clipEnergy));
    }
    return best;
}

// The samples of one of the game's WAV sounds, as the build made it.
std::vector<int16_t> sound(const std::string& name) {
    const std::string wav = testsupport::TempDir::read(std::string(KIVO_SOUND_DIR) + "/" + name + ".wav");
    std::vector<int16_t> samples((wav.size() - 44) / 2);
    std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    return samples;
}

// The longest run of samples at full scale in any channel: 2 or more is a
// clipped sum, where one sample may be the top of a wave.
int longestFullScaleRun(const testsupport::OpenALCapture::Capture& capture) {
    int longest = 0;
    for (int channel = 0; channel < capture.channels; ++channel) {
        int run = 0;
        for (size_t i = channel; i < capture.samples.size(); i += capture.channels) {
            const int16_t s = capture.samples[i];
            run = s >= 32767 || s <= -32767 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// The first shot as a player hears it: the collision sounds are in what
// OpenAL played, and no sum of sounds clips. The music is off, so that a
// hit's samples stand out; its level keeps a fifth of the range to itself.
TEST(FirstLevelTest, TheFirstShotIsHeardWithoutClipping) {
    testsupport::OpenALCapture capture(CHANNELS, RATE);
    e2etest::Home home;
    {
        GameRun run(home);
        run.presetSave("settings.lua", "musicOn = false\n");
        run.launch(e2etest::FIRST_LEVEL_SCRIPT);
        // OpenAL Soft makes the capture file as the game opens its device.
        // Without one the game plays on, silent, by design, and only the
        // missing capture at the end would show it, with no cause.
        ASSERT_TRUE(std::filesystem::exists(capture.file()))
            << "the game opened no OpenAL Soft device; its diagnostics say why";
        // The menu and the intro as fast as they go (their few sounds do not
        // pile up), the shot and its impacts in real time.
        ASSERT_TRUE(run.runTo(LAUNCH_UPDATE));
        ASSERT_TRUE(run.runInRealTime(LAUNCH_UPDATE + IMPACT_UPDATES));
        EXPECT_GT(number(run, "play.hits"), 0) << "the ball hit nothing";
        run.terminate();
    }
    // A hit heard alone matches at about 1; the game's other noises match
    // noise anywhere at 0.9 at most.
    const testsupport::OpenALCapture::Capture heard = capture.read();
    ASSERT_EQ(CHANNELS, heard.channels);
    ASSERT_EQ(RATE, heard.rate);
    double match = 0;
    for (const char* hit : {"hit_wood", "hit_stone", "hit_ice"})
        match = std::max(match, bestMatch(heard.samples, heard.channels, sound(hit)));
    EXPECT_GT(match, 0.95) << "no collision sound in the capture";
    EXPECT_LT(longestFullScaleRun(heard), 2);
}

TEST(FirstLevelTest, ADragLaunchesTheBallWhichDamagesABlockAndTheBestScoreIsKeptEncrypted) {
    e2etest::Home home;
    float best = 0;
    {
        GameRun run(home);
        run.presetSave("settings.lua", "musicOn = false\n");
        run.launch(e2etest::FIRST_LEVEL_SCRIPT);
        ASSERT_TRUE(run.runUntil(200, [&] { return run.value("play.phase") == "aim"; }));
        ASSERT_TRUE(run.runUntil(100, [&] { return run.value("play.phase") == "flight"; })) << "no launch";
        ASSERT_TRUE(run.runUntil(90, [&] { return number(run, "play.hits") > 0; })) << "the ball hit nothing";
        ASSERT_TRUE(run.runUntil(60, [&] {
            return number(run, "scoreTable.kivo") + number(run, "scoreTable.blocks.score") > 0;
        })) << "no block took damage";
        ASSERT_TRUE(run.runUntil(1800, [&] { return run.value("play.phase") == "result"; }));
        best = number(run, "highscores.level1");
        EXPECT_GT(best, 0);
        EXPECT_EQ(best, number(run, "play.result.score"));
        run.terminate();
    }

    // The best score is in the user's folder, encrypted with the persistence key.
    const std::string savedPath = home.documentsPath() + "/highscores.lua";
    const std::string saved = testsupport::TempDir::read(savedPath);
    EXPECT_EQ(std::string::npos, saved.find("level1"));
    CipherKey key;
    KeyFile::read(KeyFile::persistenceKeyPath(), key);
    io::FileInputStream in(savedPath.c_str());
    lang::Array<unsigned char> plain;
    EncryptedFile::read(in, key, plain);
    EXPECT_NE(std::string::npos,
              std::string(reinterpret_cast<const char*>(plain.begin()), plain.size()).find("level1"));
    {
        GameRun again(home);
        again.launch("");
        ASSERT_TRUE(again.runTo(3));
        EXPECT_EQ(best, number(again, "highscores.level1"));
    }
}

} // namespace
