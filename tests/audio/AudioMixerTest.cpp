/*
 * Checks AudioMixer. After start(), clips are played on one of eight tracks, and mixUnlimited16 or
 * mixUnlimited8 renders a block into a caller's buffer, moving every playing instance on. A table
 * of rows fixes the fixed-point gain, rounding, saturation, clamping and channel layout of the
 * mix. Other tests cover id numbering, per-track count limits, errors for out-of-range tracks,
 * clamping of track volume, stopping, start offsets, and consistent results from in-place reads,
 * fetched reads, failing clips and loops over partial frames.
 */
#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioMixer.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include "AudioTestClips.h"

#include "support/AudioFiles.h"
#include "support/RowName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using audio::AudioConfiguration;
using audio::AudioMixer;
using audiotest::clip16;
using audiotest::clip8;

namespace {

// Samples are ints, so one table type serves both widths; each row converts them to int16_t or
// uint8_t by its bit depth.
struct Voice {
    int channels;
    std::vector<int> samples; // 16-bit samples, or bytes for 8 bits
    float volume;
};

// The length of expected sets the block size in samples, counted across channels, not in frames.
struct MixRow {
    const char* name;
    int outChannels;
    int bits;
    float trackVolume;
    std::vector<Voice> voices;
    std::vector<int> expected; // every output sample of the block
};

std::vector<int> mix(AudioMixer& mixer, const AudioConfiguration& config, int samples) {
    // The buffer starts full of 'x', so any byte the mixer left unwritten would show in the
    // result.
    std::vector<char> out(size_t(samples * config.bitsPerSample / 8), 'x');
    std::vector<int> result;
    if (config.bitsPerSample == 16) {
        mixer.mixUnlimited16(config, out.data(), int(out.size()));
        for (int16_t s : audiotest::toSamples16(out))
            result.push_back(s);
    } else {
        mixer.mixUnlimited8(config, out.data(), int(out.size()));
        // 8-bit samples are read unsigned, 0 to 255, with 128 as silence.
        for (char b : out)
            result.push_back(uint8_t(b));
    }
    return result;
}

class MixerNumbers : public ::testing::TestWithParam<MixRow> {};

TEST_P(MixerNumbers, OneBlock) {
    const MixRow& row = GetParam();
    const AudioConfiguration config(row.outChannels, row.bits, 44100);
    AudioMixer mixer;
    mixer.start();
    // Every voice plays on track 3, so its gain is this track volume times the voice's own volume.
    mixer.setTrackVolume(row.trackVolume, 3);
    for (const Voice& v : row.voices) {
        lang::Ptr<audio::AudioClip> clip;
        if (row.bits == 16)
            clip = clip16(v.channels, std::vector<int16_t>(v.samples.begin(), v.samples.end()));
        else
            clip = clip8(std::vector<uint8_t>(v.samples.begin(), v.samples.end()));
        // Played once, not looped, so a clip shorter than the block leaves silence after it.
        ASSERT_GE(mixer.playClip(clip, v.volume, false, 3), 0);
    }
    EXPECT_EQ(row.expected, mix(mixer, config, int(row.expected.size())));
}

// Used both as a clip volume and as a track volume, where it must act as zero.
const float NaN = std::nanf("");

// More worked rows: a gain of 1e9 saturates at 65535, so 1 gives (1 * 65535) >> 12 = 15 and -1
// gives -16. Twice 20000 clamps to 32767. On 8 bits, 255 is 127 above centre, and (127 * 89) >> 8
// = 44 gives 172. Twice 250 is 244 above centre, clamped to 255, and twice 5 clamps to 0. Past the
// end of those clips the output is 128.
INSTANTIATE_TEST_SUITE_P(
    Mixer, MixerNumbers,
    ::testing::Values(
        MixRow{"Unity16", 2, 16, 1.0f, {{2, {1000, -1000, 32767, -32768}, 1.0f}}, {1000, -1000, 32767, -32768}},
        // (s * 2048) >> 12 rounds toward minus infinity.
        MixRow{"HalfRoundsDown", 1, 16, 1.0f, {{1, {-3, 3, -1, 1}, 0.5f}}, {-2, 1, -1, 0}},
        // (0.7 * 4096) * 0.5 = 1433.6, truncated; a sample of 4096 gives the gain itself.
        MixRow{"Gain1433", 1, 16, 0.5f, {{1, {4096, -4096, -1}, 0.7f}}, {1433, -1433, -1}},
        MixRow{"LoudVolumeExact", 1, 16, 0.5f, {{1, {4096, 2}, 4.0f}}, {8192, 4}},
        // 15.9 * 4096 = 65126.4 -> 65126, still below the saturation at 65535.
        MixRow{"NearlySixteenExact", 1, 16, 1.0f, {{1, {100, -100}, 15.9f}}, {1589, -1590}},
        MixRow{"GainSaturates16", 1, 16, 1.0f, {{1, {4096, -32768, 32767}, 1e9f}}, {32767, -32768, 32767}},
        MixRow{"GainSaturatesExactly16", 1, 16, 1.0f, {{1, {1, -1}, 1e9f}}, {15, -16}},
        MixRow{"NaNVolumeSilent", 1, 16, 1.0f, {{1, {4096}, NaN}}, {0}},
        MixRow{"NegativeVolumeSilent", 1, 16, 1.0f, {{1, {4096}, -1.0f}}, {0}},
        MixRow{"ShortClipLeavesSilence", 1, 16, 1.0f, {{1, {7}, 1.0f}}, {7, 0, 0}},
        MixRow{"MonoOnStereoDuplicates", 2, 16, 1.0f, {{1, {100, -200}, 1.0f}}, {100, 100, -200, -200, 0, 0, 0, 0}},
        MixRow{"StereoOnMonoSampleForSample", 1, 16, 1.0f, {{2, {1, 2, 3, 4}, 1.0f}}, {1, 2, 3, 4}},
        MixRow{"SumClampsHigh", 1, 16, 1.0f, {{1, {20000}, 1.0f}, {1, {20000}, 1.0f}}, {32767}},
        MixRow{"SumClampsLow", 1, 16, 1.0f, {{1, {-20000}, 1.0f}, {1, {-20000}, 1.0f}}, {-32768}},
        // 30000 + 30000 - 30000: only the sum is clamped, not each step.
        MixRow{
            "ClampOnceOnTheSum", 1, 16, 1.0f, {{1, {30000}, 1.0f}, {1, {30000}, 1.0f}, {1, {-30000}, 1.0f}}, {30000}},
        MixRow{"Unity8", 1, 8, 1.0f, {{1, {0, 128, 255, 17}, 1.0f}}, {0, 128, 255, 17}},
        // (0.7 * 256) * 0.5 = 89.6 -> 89; (100 * 89) >> 8 = 34, (-100 * 89) >> 8 = -35.
        MixRow{"Gain89", 1, 8, 0.5f, {{1, {228, 28, 255}, 0.7f}}, {162, 93, 172}},
        MixRow{"GainSaturates8", 1, 8, 1.0f, {{1, {129, 127, 128}, 1e9f}}, {255, 0, 128}},
        MixRow{"Sum8Clamps", 1, 8, 1.0f, {{1, {250, 5}, 1.0f}, {1, {250, 5}, 1.0f}}, {255, 0, 128}},
        // No duplication on the 8-bit path: the mono clip's bytes go one for one.
        MixRow{"Mono8OnStereo", 2, 8, 1.0f, {{1, {1, 2, 3, 4}, 1.0f}}, {1, 2, 3, 4}}),
    [](const ::testing::TestParamInfo<MixRow>& param) { return param.param.name; });

// Ids count up from 0, and a refused play returns -1 without using an id.
TEST(Mixer, IdsCountUpAndRefusalsUseNone) {
    AudioMixer mixer;
    auto clip = clip16(1, {1, 2, 3});
    EXPECT_EQ(-1, mixer.playClip(clip, 1.0f, false, 0));
    // Stopped, no track check is made.
    EXPECT_EQ(-1, mixer.playClip(clip, 1.0f, false, 99));
    mixer.start();
    EXPECT_EQ(0, mixer.playClip(clip, 1.0f, false, 0));
    EXPECT_EQ(1, mixer.playClip(clip, 1.0f, false, 5));
    // A limit of 0 refuses every play on track 2, and the next play still gets id 2.
    mixer.setClipCountLimit(2, 0);
    EXPECT_EQ(-1, mixer.playClip(clip, 1.0f, false, 2));
    EXPECT_EQ(2, mixer.playClip(clip, 1.0f, true, 7));
}

struct LimitRow {
    const char* name;
    int limit;
    int accepted; // of six requests
};

class MixerLimits : public ::testing::TestWithParam<LimitRow> {};

// The rows show that -1 and -5 accept all six plays, as a negative limit does under the unsigned
// comparison the test is named for.
TEST_P(MixerLimits, ComparedUnsigned) {
    AudioMixer mixer;
    mixer.start();
    mixer.setClipCountLimit(1, GetParam().limit);
    auto clip = clip16(1, {1});
    int accepted = 0;
    for (int i = 0; i < 6; ++i)
        accepted += mixer.playClip(clip, 1.0f, false, 1) >= 0;
    EXPECT_EQ(GetParam().accepted, accepted);
    // Checked before any mix, so clips that are not yet mixed count as playing.
    EXPECT_EQ(GetParam().accepted, mixer.getPlayingClipCount(1));
}

INSTANTIATE_TEST_SUITE_P(Mixer, MixerLimits,
                         ::testing::Values(LimitRow{"None", 0, 0}, LimitRow{"Four", 4, 4},
                                           LimitRow{"MinusOneIsUnlimited", -1, 6},
                                           LimitRow{"NegativeIsUnlimited", -5, 6}),
                         testsupport::RowName());

// Three loops of a and one of b fill track 1's limit of four, and the fifth play is refused.
TEST(Mixer, StoppingFreesALimitedPlaceAtOnce) {
    AudioMixer mixer;
    mixer.start();
    mixer.setClipCountLimit(1, 4);
    auto a = clip16(1, {1});
    auto b = clip16(1, {2});
    for (int i = 0; i < 3; ++i)
        ASSERT_GE(mixer.playClip(a, 1.0f, true, 1), 0);
    ASSERT_GE(mixer.playClip(b, 1.0f, true, 1), 0);
    EXPECT_EQ(-1, mixer.playClip(a, 1.0f, true, 1));
    // The place is free again without a mix in between. The next id is 4 because the refusal used
    // none.
    mixer.stopClip(b);
    EXPECT_FALSE(mixer.isClipPlaying(b));
    EXPECT_TRUE(mixer.isClipPlaying(a));
    EXPECT_EQ(4, mixer.playClip(b, 1.0f, true, 1));
}

TEST(Mixer, TrackOutOfBounds) {
    AudioMixer mixer;
    mixer.start();
    auto clip = clip16(1, {1});
    const std::vector<std::pair<int, const char*>> rows = {{8, "Track 8 out of bounds! Range [0-7]"},
                                                           {-1, "Track -1 out of bounds! Range [0-7]"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        // The same bad track goes through each of the five operations that take one, and each must
        // throw with the message for that track.
        for (int op = 0; op < 5; ++op) {
            try {
                switch (op) {
                case 0:
                    mixer.getTrackVolume(row.first);
                    break;
                case 1:
                    mixer.setTrackVolume(0.5f, row.first);
                    break;
                case 2:
                    mixer.setClipCountLimit(row.first, 3);
                    break;
                case 3:
                    mixer.getPlayingClipCount(row.first);
                    break;
                case 4:
                    mixer.playClip(clip, 1.0f, false, row.first);
                    break;
                }
                ADD_FAILURE() << "operation " << op << " did not throw";
            } catch (const lang::Exception& e) {
                EXPECT_EQ(row.second, audiotest::messageOf(e));
            }
        }
    }
    // The refused play used no id.
    EXPECT_EQ(0, mixer.playClip(clip, 1.0f, false, 0));
}

TEST(Mixer, TrackVolumeClamps) {
    AudioMixer mixer;
    // Readable before start(), with a default of 1. Setting clamps to [0, 1], and NaN becomes 0.
    EXPECT_EQ(1.0f, mixer.getTrackVolume(2));
    mixer.setTrackVolume(1.5f, 2);
    EXPECT_EQ(1.0f, mixer.getTrackVolume(2));
    mixer.setTrackVolume(-0.2f, 2);
    EXPECT_EQ(0.0f, mixer.getTrackVolume(2));
    mixer.setTrackVolume(NaN, 2);
    EXPECT_EQ(0.0f, mixer.getTrackVolume(2));
    mixer.setTrackVolume(0.25f, 2);
    EXPECT_EQ(0.25f, mixer.getTrackVolume(2));
}

TEST(Mixer, SilentInstanceStillAdvances) {
    const AudioConfiguration config(1, 16, 44100);
    AudioMixer mixer;
    mixer.start();
    auto clip = clip16(1, {1, 2, 3, 4});
    // Volume 0 makes the first block silent, but the instance still reads samples 1 and 2.
    const int id = mixer.playClip(clip, 0.0f, false, 0);
    EXPECT_EQ(std::vector<int>({0, 0}), mix(mixer, config, 2));
    mixer.setClipVolume(id, 0.75f);
    EXPECT_EQ(0.75f, mixer.getClipVolume(clip));
    mixer.setClipVolume(id, 1.0f);
    // The next block therefore holds samples 3 and 4, not 1 and 2.
    EXPECT_EQ(std::vector<int>({3, 4}), mix(mixer, config, 2));
    mix(mixer, config, 2);
    EXPECT_FALSE(mixer.isClipPlaying(id));
    // A clip with no playing instance reports -1. setClipVolume takes an id, while getClipVolume
    // takes the clip.
    EXPECT_EQ(-1.0f, mixer.getClipVolume(clip)) << "ended";
}

TEST(Mixer, StoppedWhilePendingIsNeverMixed) {
    const AudioConfiguration config(1, 16, 44100);
    AudioMixer mixer;
    mixer.start();
    auto clip = clip16(1, {500, 500});
    const int id = mixer.playClip(clip, 1.0f, true, 0);
    EXPECT_TRUE(mixer.isClipPlaying(id));
    // The loop is dropped before it is ever mixed, so the count goes to 0 and the block stays
    // silent.
    mixer.stopClips();
    EXPECT_FALSE(mixer.isClipPlaying(id));
    EXPECT_EQ(0, mixer.getPlayingClipCount(0));
    EXPECT_EQ(std::vector<int>({0, 0}), mix(mixer, config, 2));
    // Gone from the lists: the mixer holds no reference to the clip anymore.
    EXPECT_EQ(1, clip->referenceCount());
}

TEST(Mixer, AClipStartsAfterTheBytesMixedBeforeItAndHasNoStartOnceStopped) {
    const AudioConfiguration config(1, 16, 44100);
    AudioMixer mixer;
    mixer.start();
    // Four 16-bit mono samples, eight bytes, mixed while nothing plays.
    mix(mixer, config, 4);
    auto clip = clip16(1, {500, 500});
    const int id = mixer.playClip(clip, 1.0f, true, 0);
    EXPECT_EQ(-1, mixer.startOf(id)) << "not mixed yet";
    mix(mixer, config, 2);
    // The start counts the output bytes mixed before the clip joined: those eight.
    EXPECT_EQ(8, mixer.startOf(id));
    // At once, not at the next mix.
    mixer.stopClip(clip);
    EXPECT_EQ(-1, mixer.startOf(id));
}

TEST(Mixer, StopKeepsLoopsWhereTheyAreAndEndsClipsPlayedOnce) {
    const AudioConfiguration config(1, 16, 44100);
    AudioMixer mixer;
    mixer.start();
    // Track 0 loops and track 1 plays once, so the first block sums them as 1 + 100 and 2 + 200.
    mixer.playClip(clip16(1, {1, 2, 3, 4, 5, 6}), 1.0f, true, 0);
    const int once = mixer.playClip(clip16(1, {100, 200, 300, 400}), 1.0f, false, 1);
    EXPECT_EQ(std::vector<int>({101, 202}), mix(mixer, config, 2));
    // stop() ends the clip played once but keeps the loop at its place, so after start() the loop
    // continues at sample 3.
    mixer.stop();
    EXPECT_EQ(1, mixer.getPlayingClipCount(0));
    EXPECT_FALSE(mixer.isClipPlaying(once));
    mixer.start();
    EXPECT_EQ(std::vector<int>({3, 4}), mix(mixer, config, 2));
}

// The same clip as one in memory, which the mixer reads in place, but of a
// derived class, whose bytes it fetches into its scratch.
class FetchedClip : public audio::AudioClip {
public:
    using audio::AudioClip::AudioClip;
};

struct InPlaceRow {
    const char* name;
    int outChannels;
    int bits;
    bool loop;
    int blockSamples;
};

class MixerInPlace : public ::testing::TestWithParam<InPlaceRow> {};

// Two mixers play the same bytes, one as a plain clip and one as the derived class. Each block
// must match sample for sample, and the clips must be playing or ended together.
TEST_P(MixerInPlace, MixesWhatFetchedCopiesMix) {
    const InPlaceRow& row = GetParam();
    const AudioConfiguration config(row.outChannels, row.bits, 44100);
    // Seven samples: blocks of 4 wrap or end inside a block.
    const std::vector<uint8_t> bytes = {200, 3, 17, 250, 99, 1, 140};
    const std::vector<int16_t> samples = {-32768, 300, 7, 32767, -5, 12000, -1};
    // The size in bytes: seven 16-bit samples take 14 bytes, and seven 8-bit samples take 7.
    const int size = row.bits == 16 ? int(samples.size() * 2) : int(bytes.size());
    const void* data = row.bits == 16 ? static_cast<const void*>(samples.data()) : bytes.data();
    const AudioConfiguration layout(1, row.bits, 44100);
    AudioMixer inPlace, fetched;
    inPlace.start();
    fetched.start();
    // A volume of 0.9 takes the scaling path rather than an exact copy.
    const int a = inPlace.playClip(new audio::AudioClip(nullptr, data, size, layout), 0.9f, row.loop, 0);
    const int b = fetched.playClip(new FetchedClip(nullptr, data, size, layout), 0.9f, row.loop, 0);
    for (int block = 0; block < 5; ++block) {
        EXPECT_EQ(mix(inPlace, config, row.blockSamples), mix(fetched, config, row.blockSamples)) << "block " << block;
        EXPECT_EQ(inPlace.isClipPlaying(a), fetched.isClipPlaying(b)) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Mixer, MixerInPlace,
                         ::testing::Values(InPlaceRow{"Looping16", 1, 16, true, 4},
                                           InPlaceRow{"Ending16", 1, 16, false, 4},
                                           InPlaceRow{"MonoOnStereo16", 2, 16, true, 8},
                                           InPlaceRow{"Looping8", 1, 8, true, 4},
                                           InPlaceRow{"Ending8", 1, 8, false, 4}),
                         [](const ::testing::TestParamInfo<InPlaceRow>& param) { return param.param.name; });

// A clip whose reads fail, as a file that breaks while streaming would.
class BrokenClip : public audio::AudioClip {
public:
    // Two bytes, one mono 16-bit sample, which getData never delivers because it always throws.
    BrokenClip() : audio::AudioClip(nullptr, "\1\0", 2, AudioConfiguration(1, 16, 44100)) {}
    int getData(void*, int, audio::AudioClipCursor*) override {
        lang::throwError(lang::Exception(lang::Format("read failed")));
    }
};

TEST(Mixer, ABrokenClipEndsAloneAndTheMixGoesOn) {
    const AudioConfiguration config(1, 16, 44100);
    AudioMixer mixer;
    mixer.start();
    const int broken = mixer.playClip(new BrokenClip, 1.0f, true, 0);
    const int good = mixer.playClip(clip16(1, {9, 8, 7}), 1.0f, true, 0);
    // The broken loop is dropped, and the good three-sample loop wraps into a fourth sample: 9, 8,
    // 7, 9.
    EXPECT_EQ(std::vector<int>({9, 8, 7, 9}), mix(mixer, config, 4));
    EXPECT_FALSE(mixer.isClipPlaying(broken));
    EXPECT_TRUE(mixer.isClipPlaying(good));
}

// A sound whose data does not end on a whole frame loops on frame boundaries:
// the partial frame is dropped, so left and right never trade places.
struct PartialFrameRow {
    const char* name;
    // The clip of 101 ramp frames followed by these extra bytes.
    std::function<lang::Ptr<audio::AudioClip>(const testsupport::TempDir&, const std::string& pcm)> make;
};

class MixerPartialFrame : public ::testing::TestWithParam<PartialFrameRow> {};

// 101 stereo 16-bit frames take 404 bytes, and each row adds fewer than the 4 bytes of a frame.
TEST_P(MixerPartialFrame, LoopsKeepLeftAndRight) {
    const int frames = 101;
    const std::vector<int16_t> ramp = audiotest::rampFrames(frames);
    const std::string pcm(reinterpret_cast<const char*>(ramp.data()), ramp.size() * 2);
    testsupport::TempDir dir;
    lang::Ptr<audio::AudioClip> clip = GetParam().make(dir, pcm);
    AudioMixer mixer;
    mixer.start();
    mixer.playClip(clip, 1.0f, true, 0);
    // Blocks of 64 frames over more than six loops.
    const AudioConfiguration config(2, 16, 44100);
    // frame keeps counting across blocks, and taking it modulo 101 gives the ramp frame expected
    // after each loop.
    for (int block = 0, frame = 0; block < 10; ++block) {
        // 128 samples are 64 stereo frames: left at even indexes, right at odd ones.
        const std::vector<int> out = mix(mixer, config, 128);
        for (int k = 0; k < 64; ++k, ++frame) {
            ASSERT_EQ(audiotest::rampLeft(frame % frames), out[size_t(2 * k)]) << "left of frame " << frame;
            ASSERT_EQ(audiotest::rampRight(frame % frames), out[size_t(2 * k + 1)]) << "right of frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mixer, MixerPartialFrame,
    ::testing::Values(
        PartialFrameRow{"InMemoryOddSize",
                        [](const testsupport::TempDir&, const std::string& pcm) {
                            // Three extra bytes, short of one four-byte frame.
                            const std::string odd = pcm + "\x7f\x01\x02";
                            return lang::Ptr<audio::AudioClip>(new audio::AudioClip(
                                nullptr, odd.data(), int(odd.size()), AudioConfiguration(2, 16, 44100)));
                        }},
        PartialFrameRow{"WavOddDataChunk",
                        [](const testsupport::TempDir& dir, const std::string& pcm) {
                            const std::string file = dir.write(
                                "odd.wav", testsupport::WavBuilder().fmt(2, 16, 44100).data(pcm + "\x7f").bytes());
                            return lang::Ptr<audio::AudioClip>(new audio::AudioClip(nullptr, file.c_str()));
                        }},
        PartialFrameRow{"WavCutShort",
                        [](const testsupport::TempDir& dir, const std::string& pcm) {
                            // The data chunk claims a whole frame more than the file's last three bytes.
                            std::string wav =
                                testsupport::WavBuilder().fmt(2, 16, 44100).data(pcm + "\x7f\x01\x02\x03").bytes();
                            // Dropping the file's last byte leaves three of the four bytes the
                            // data chunk declares after the ramp.
                            wav.pop_back();
                            const std::string file = dir.write("cut.wav", wav);
                            return lang::Ptr<audio::AudioClip>(new audio::AudioClip(nullptr, file.c_str()));
                        }}),
    testsupport::RowName());

} // namespace
