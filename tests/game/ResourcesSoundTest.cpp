// The resources' sound on OpenAL Soft's null device.
#include "support/AudioFiles.h"
#include "support/RowName.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <game/Resources.h>
#include <io/IOException.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

using audio::AudioConfiguration;
using game::Resources;

namespace {

// One rate serves the tone files and the default output, so clips made with the defaults match
// STEREO16.
const int RATE = 22050;
const AudioConfiguration STEREO16(2, 16, RATE);

// Half a second of a tone.
std::string toneWav(int channels, int bits = 16, int rate = RATE) {
    // Half a second at RATE is 11025 frames; in stereo at 16 bits that is 11025 * 4 = 44100 bytes
    // of PCM.
    return testsupport::WavBuilder()
        .fmt(channels, bits, rate)
        .data(testsupport::tonePcm16(rate / 2, channels, rate, 440))
        .bytes();
}

class ResourcesSoundTest : public ::testing::Test {
protected:
    // The Resources here gets a null render context, because only sound and file lookup are
    // exercised. Files are looked up under the temporary folder.
    ResourcesSoundTest() : m_res(nullptr) { m_res.setPath(m_dir.path().c_str()); }

    // An output as scripts make it, started.
    void startOutput(const AudioConfiguration& config = STEREO16) {
        // Creating the output leaves it stopped, so it is started at once; until then playAudio
        // answers -1.
        m_res.createAudioOutput(config);
        m_res.startAudioOutput();
    }

    testsupport::TempDir m_dir;
    Resources m_res;
};

// One row of the no-device table: the row name used by RowName, the exact text expected from the
// throw, and the call that should throw it.
struct SoundCall {
    const char* name;
    const char* message;
    std::function<void(Resources&)> call;
};

class NoDevice : public ResourcesSoundTest, public ::testing::WithParamInterface<SoundCall> {};

} // namespace

// The clip file exists, so only the device is missing. After the throw, neither an output nor an
// input may have appeared.
TEST_P(NoDevice, SaysWhatItTriedAndChangesNothing) {
    m_dir.write("a.wav", toneWav(2));
    EXPECT_EQ(thrownMessage([&] { GetParam().call(m_res); }), GetParam().message);
    EXPECT_EQ(m_res.getAudioOutput(), nullptr);
    EXPECT_EQ(m_res.getAudioInput(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, NoDevice,
    ::testing::Values(SoundCall{"createAudio", "Trying to create audio but no audio output has been created",
                                [](Resources& r) { r.createAudio("a.wav", "a", false); }},
                      SoundCall{"playAudio", "Trying to play audio clip but no audio output has been created",
                                [](Resources& r) { r.playAudio("a", 1, false, 0); }},
                      SoundCall{"stopAudio", "Trying to stop audio clip but no audio output has been created",
                                [](Resources& r) { r.stopAudio("a"); }},
                      SoundCall{"stopAllAudio", "Trying to stop all audio clips but no audio output has been created",
                                [](Resources& r) { r.stopAllAudio(); }},
                      SoundCall{"startAudioOutput", "Trying to start audio output but no audio output has been created",
                                [](Resources& r) { r.startAudioOutput(); }},
                      SoundCall{"startAudioInput", "Trying to start audio input but no audio input has been created",
                                [](Resources& r) { r.startAudioInput(); }}),
    testsupport::RowName());

TEST_F(ResourcesSoundTest, WithoutDevicesTheOtherOperationsAnswerNothing) {
    // With no output, the queries answer false or 0 and the setters are silent; the 0.5 volume is
    // not kept. An input, unlike the calls above, can be created, started and stopped here.
    EXPECT_FALSE(m_res.isAudioPlaying(0));
    EXPECT_FALSE(m_res.isAudioPlaying("a"));
    EXPECT_EQ(m_res.getMasterVolume(), 0.0f);
    m_res.setMasterVolume(0.5f);
    m_res.stopAudioOutput();
    m_res.stopAudioInput();
    EXPECT_EQ(m_res.getMasterVolume(), 0.0f);

    ASSERT_NE(m_res.createAudioInput(AudioConfiguration(1, 16, 8000)), nullptr);
    m_res.startAudioInput();
    m_res.stopAudioInput();
}

TEST_F(ResourcesSoundTest, PlayingGivesAnIdThatPlaysByIdAndByKey) {
    m_dir.write("sounds/tone.wav", toneWav(2));
    m_res.createAudioOutput(STEREO16);
    // Once an output exists but is not started, the master volume reads -1, not the 0 reported
    // when there is no output at all.
    EXPECT_EQ(m_res.getMasterVolume(), -1.0f);
    m_res.createAudio("sounds/tone.wav", "click", false);
    // Not started yet.
    EXPECT_EQ(m_res.playAudio("click", 1, true, 0), -1);
    m_res.startAudioOutput();

    // Once the output is started, playing returns a non-negative instance id. That id is reported
    // as playing both by id and by key, while the next id is not.
    const int id = m_res.playAudio("click", 1, true, 0);
    EXPECT_GE(id, 0);
    EXPECT_TRUE(m_res.isAudioPlaying(id));
    EXPECT_TRUE(m_res.isAudioPlaying("click"));
    EXPECT_FALSE(m_res.isAudioPlaying(id + 1));
    // The file names no clip.
    EXPECT_EQ(m_res.playAudio("tone", 1, false, 0), -1);
    EXPECT_EQ(m_res.playAudio("sounds/tone.wav", 1, false, 0), -1);
    EXPECT_FALSE(m_res.isAudioPlaying("tone"));

    m_res.stopAudio("click");
    EXPECT_FALSE(m_res.isAudioPlaying(id));
    EXPECT_FALSE(m_res.isAudioPlaying("click"));
    m_res.stopAudio("tone");

    // Ids keep rising after a stop, and stopAllAudio ends every instance. A last argument of 8
    // makes playAudio throw lang::Exception.
    const int again = m_res.playAudio("click", 1, true, 3);
    EXPECT_GT(again, id);
    m_res.stopAllAudio();
    EXPECT_FALSE(m_res.isAudioPlaying(again));
    EXPECT_THROW(m_res.playAudio("click", 1, false, 8), lang::Exception);
}

TEST_F(ResourcesSoundTest, LoadingAKeyAgainStopsItsOldClipAtOnce) {
    m_dir.write("a.wav", toneWav(2));
    m_dir.write("b.wav", toneWav(1));
    startOutput();
    // The same file loaded under a second key leaves the first key's instance playing. Loading
    // another file under a key that is playing stops that instance at once, and the returned clip
    // is the new mono one.
    m_res.createAudio("a.wav", "key", false);
    const int first = m_res.playAudio("key", 1, true, 0);
    m_res.createAudio("a.wav", "other", false);
    EXPECT_TRUE(m_res.isAudioPlaying(first));

    audio::AudioClip* clip = m_res.createAudio("b.wav", "key", false);
    EXPECT_FALSE(m_res.isAudioPlaying(first));
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_TRUE(m_res.isAudioPlaying(m_res.playAudio("key", 1, true, 0)));
}

TEST_F(ResourcesSoundTest, ANewOutputEndsTheOldOnesInstancesAndPlaysTheSameClips) {
    m_dir.write("a.wav", toneWav(2));
    startOutput();
    m_res.createAudio("a.wav", "a", false);
    m_res.playAudio("a", 1, true, 0);
    m_res.playAudio("a", 1, true, 0);
    const int second = m_res.playAudio("a", 1, true, 0);
    // Ids count from 0 for each output, so the third play gets 2; after the output is replaced,
    // they start again at 0.
    EXPECT_EQ(second, 2);

    // Not compared with the old output's address: the thread sanitizer's
    // allocator hands a freed block out again at once.
    m_res.createAudioOutput(STEREO16);
    // The replacement output starts stopped and none of the old instances survive, yet the clip
    // under key "a" plays on it once it is started.
    EXPECT_FALSE(m_res.getAudioOutput()->isStarted());
    EXPECT_FALSE(m_res.isAudioPlaying("a"));
    EXPECT_FALSE(m_res.isAudioPlaying(second));
    m_res.startAudioOutput();
    const int id = m_res.playAudio("a", 1, true, 0);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(m_res.isAudioPlaying("a"));

    // A layout no output plays leaves none at all.
    EXPECT_EQ(thrownMessage([&] { m_res.createAudioOutput(AudioConfiguration(3, 16, RATE)); }),
              "Unsupported count of channels while creating AudioOutput");
    // After the refused create, getAudioOutput is null and nothing plays, so a failed create still
    // drops the previous output.
    EXPECT_EQ(m_res.getAudioOutput(), nullptr);
    EXPECT_FALSE(m_res.isAudioPlaying("a"));
}

TEST_F(ResourcesSoundTest, AWavIsReadIntoMemoryUnlessStreamedAndAnMp3AlwaysStreams) {
    m_dir.write("memory.wav", toneWav(2));
    m_dir.write("streamed.wav", toneWav(2));
    startOutput();
    audio::AudioClip* memory = m_res.createAudio("memory.wav", "memory", false);
    audio::AudioClip* streamed = m_res.createAudio("streamed.wav", "streamed", true);
    // Both clips report 44100 bytes: 11025 frames * 2 channels * 2 bytes, whether read into memory
    // or streamed.
    EXPECT_EQ(memory->dataSize(), RATE / 2 * 4);
    EXPECT_EQ(streamed->dataSize(), RATE / 2 * 4);
    // Samples overwritten in place: only the streamed clip reads them from its
    // file (past what its stream buffered while it read the header).
    const std::string pcm = testsupport::tonePcm16(RATE / 2, 2, RATE, 440);
    // Zeroes pcm.size() bytes from offset 44, the size of a canonical WAV header, in both files,
    // after both clips were created.
    for (const char* name : {"memory.wav", "streamed.wav"}) {
        std::fstream file(m_dir.file(name), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(44);
        file << std::string(pcm.size(), '\0');
    }
    for (audio::AudioClip* clip : {memory, streamed}) {
        std::string bytes(256, 'x');
        lang::Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor;
        // Reads 256 bytes from offset 20000. The memory clip still gives the original tone bytes
        // and the streamed one gives the zeros, so the comparison must equal clip == memory.
        cursor->position = 20000;
        EXPECT_EQ(clip->getData(&bytes[0], int(bytes.size()), cursor), int(bytes.size()));
        EXPECT_EQ(bytes == pcm.substr(20000, bytes.size()), clip == memory);
    }
    EXPECT_TRUE(m_res.isAudioPlaying(m_res.playAudio("memory", 1, true, 0)));

    // Encoding needs the external lame tool; without it the MP3 checks are skipped, not failed.
    if (!testsupport::encodeToneMp3(m_dir.file("tone.mp3"), 2, RATE, RATE / 2))
        GTEST_SKIP() << "lame is not installed";
    audio::AudioClip* mp3 = m_res.createAudio("tone.mp3", "mp3", false);
    // A size of -1 shows that the MP3 was not read into memory, even with streamed set to false.
    EXPECT_EQ(mp3->dataSize(), -1);
    EXPECT_TRUE(m_res.isAudioPlaying(m_res.playAudio("mp3", 1, true, 1)));
}

namespace {

// One refused load: the output layout to start, the bad file's path and bytes, and the text on
// either side of its full path in the expected message.
struct Refusal {
    const char* name;
    AudioConfiguration output;
    std::string file;
    std::string bytes;
    // The message is before, the file's path, after.
    std::string before;
    std::string after;
};

class RefusedClip : public ResourcesSoundTest, public ::testing::WithParamInterface<Refusal> {};

} // namespace

TEST_P(RefusedClip, FailsWithItsReasonAndChangesNothing) {
    const Refusal& row = GetParam();
    // keep.wav matches the output's layout, so it loads and plays; the refused load under the same
    // key must leave it playing.
    m_dir.write("keep.wav", toneWav(row.output.channels, row.output.bitsPerSample));
    m_dir.write(row.file, row.bytes);
    startOutput(row.output);
    m_res.createAudio("keep.wav", "key", false);
    const int id = m_res.playAudio("key", 1, true, 0);
    // Each refusal is checked both read into memory and streamed, and the message must carry the
    // file's full path.
    for (bool streamed : {false, true}) {
        EXPECT_EQ(thrownMessage([&] { m_res.createAudio(row.file.c_str(), "key", streamed); }),
                  row.before + m_dir.file(row.file) + row.after);
    }
    EXPECT_TRUE(m_res.isAudioPlaying(id));
}

// The rows cover an unknown format and each mismatch the message reports: rate, more channels than
// the output, mono on an 8-bit stereo output, and 16 bits on an 8-bit output.
INSTANTIATE_TEST_SUITE_P(
    Resources, RefusedClip,
    ::testing::Values(
        Refusal{"NeitherWavNorMp3", STEREO16, "sounds/tone.raw", std::string(400, '\x40'),
                "Unsupported audio file format while reading ", ""},
        Refusal{"OtherRate", STEREO16, "rate.wav", toneWav(2, 16, 44100), "Cannot play ",
                " as it is: the clip has 2 channels, 16 bits, 44100 samples per second, the audio output 2 "
                "channels, 16 bits, 22050 samples per second"},
        Refusal{"StereoOnMono", AudioConfiguration(1, 16, RATE), "stereo.wav", toneWav(2), "Cannot play ",
                " as it is: the clip has 2 channels, 16 bits, 22050 samples per second, the audio output 1 "
                "channels, 16 bits, 22050 samples per second"},
        Refusal{"MonoOnStereo8", AudioConfiguration(2, 8, RATE), "mono8.wav", toneWav(1, 8), "Cannot play ",
                " as it is: the clip has 1 channels, 8 bits, 22050 samples per second, the audio output 2 "
                "channels, 8 bits, 22050 samples per second"},
        Refusal{"SixteenBitsOnEight", AudioConfiguration(1, 8, RATE), "deep.wav", toneWav(1), "Cannot play ",
                " as it is: the clip has 1 channels, 16 bits, 22050 samples per second, the audio output 1 "
                "channels, 8 bits, 22050 samples per second"}),
    testsupport::RowName());

// Unlike the 8-bit row above, a mono clip is accepted by the 16-bit stereo output and plays.
TEST_F(ResourcesSoundTest, AMonoClipPlaysOnAStereoOutput) {
    m_dir.write("mono.wav", toneWav(1));
    startOutput();
    m_res.createAudio("mono.wav", "mono", false);
    EXPECT_TRUE(m_res.isAudioPlaying(m_res.playAudio("mono", 1, false, 0)));
}
