// The resources' sound heard through OpenAL Soft's wave-file device.
#include "WaveCapture.h"

#include "support/AudioFiles.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <game/Resources.h>
#include <lang/Thread.h>

#include <gtest/gtest.h>

#include <string>

using gamewave::RATE;

namespace {

const audio::AudioConfiguration STEREO16(2, 16, RATE);

class ResourcesWave : public ::testing::Test {
protected:
    ResourcesWave() : m_res(new game::Resources(nullptr)) {
        gamewave::capture();
        m_res->setPath(m_dir.path().c_str());
        // A fifth of a second of a tone at 12000.
        m_dir.write(
            "sounds/tone.wav",
            testsupport::WavBuilder().fmt(2, 16, RATE).data(testsupport::tonePcm16(RATE / 5, 2, RATE, 440)).bytes());
    }

    testsupport::TempDir m_dir;
    lang::Ptr<game::Resources> m_res;
};

} // namespace

TEST_F(ResourcesWave, LoudAfterPlayAudioAndSilentAfterStopAllAudio) {
    m_res->createAudioOutput(STEREO16);
    m_res->startAudioOutput();
    m_res->createAudio("sounds/tone.wav", "tone", false);
    EXPECT_GE(m_res->playAudio("tone", 1, true, 0), 0);
    lang::Thread::sleep(400);
    m_res->stopAllAudio();
    // Longer than the six buffers queued before the stop last.
    lang::Thread::sleep(600);
    // Closes the device, which completes the capture.
    m_res = nullptr;

    const std::vector<int16_t> samples = gamewave::heard();
    EXPECT_GT(gamewave::peak(samples), 10000);
    EXPECT_GT(gamewave::silentFramesAtEnd(samples), RATE / 10);
}

TEST_F(ResourcesWave, WithoutASoundDeviceTheOutputPlaysSilentlyInRealTime) {
    gamewave::capture().block(true);
    ::testing::internal::CaptureStderr();
    audio::AudioOutput* output = m_res->createAudioOutput(STEREO16);
    const std::string warning = ::testing::internal::GetCapturedStderr();
    gamewave::capture().block(false);
    ASSERT_NE(output, nullptr);
    // After what OpenAL Soft itself says.
    const std::string line = "Warning: Failed to open audio device; sound plays on a silent device.\n";
    ASSERT_GE(warning.size(), line.size());
    EXPECT_EQ(warning.substr(warning.size() - line.size()), line);
    EXPECT_EQ(warning.find("Warning"), warning.size() - line.size());

    m_res->startAudioOutput();
    EXPECT_EQ(m_res->getMasterVolume(), 1.0f);
    m_res->createAudio("sounds/tone.wav", "tone", false);
    const int id = m_res->playAudio("tone", 1, false, 0);
    EXPECT_TRUE(m_res->isAudioPlaying(id));
    EXPECT_TRUE(m_res->isAudioPlaying("tone"));
    // The clip ends once its fifth of a second has passed.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !m_res->isAudioPlaying(id); }));
    m_res->stopAllAudio();
    m_res->stopAudioOutput();
}
