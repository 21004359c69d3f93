/*
 * Checks AudioClip and AudioClipInstance. Each instance holds a clip, a cursor of its own and a
 * loop flag, and its fetchData calls move the cursor on and set the ended flag. A table of request
 * sizes checks the count each call returns, that the bytes carry on from the last call, and the
 * final cursor and ended flag. Other tests check that instances keep separate positions, that a
 * memory clip copies its input, that a WAV file streams with its header fields, and that
 * unreadable or missing files throw io::IOException.
 */
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioClipInstance.h>
#include <audio/AudioConfiguration.h>
#include <io/IOException.h>

#include "AudioTestClips.h"
#include "support/AudioFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using audio::AudioClip;
using audio::AudioClipInstance;
using audio::AudioConfiguration;

namespace {

// Builds a pattern of i * 7 + 1, cut to char, so nearby offsets hold different bytes and a
// misplaced read shows: byte 0 is 1, byte 1 is 8, byte 2 is 15. A count of 0 gives an empty
// vector.
std::vector<char> bytes(int count) {
    std::vector<char> b(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        b[size_t(i)] = char(i * 7 + 1);
    return b;
}

AudioClipInstance instanceOf(AudioClip* clip, bool loop) {
    AudioClipInstance instance;
    instance.clip = clip;
    // Each instance made here gets a fresh cursor at the clip's start. Copying the instance copies
    // only this pointer, so copies share the position.
    instance.cursor = new audio::AudioClipCursor;
    instance.loop = loop;
    return instance;
}

// requests and results are parallel: results[i] is the count expected from requests[i].
// cursorAfter and endedAfter are checked once, after the last request.
struct FetchRow {
    const char* name;
    int clipBytes;
    bool loop;
    std::vector<int> requests;
    std::vector<int> results;
    int cursorAfter;
    bool endedAfter;
};

class FetchData : public ::testing::TestWithParam<FetchRow> {};

TEST_P(FetchData, Requests) {
    const FetchRow& row = GetParam();
    const std::vector<char> data = bytes(row.clipBytes);
    // Mono, 8 bits, so one byte is one frame and cursor positions equal byte counts.
    lang::Ptr<AudioClip> clip = new AudioClip(nullptr, data.data(), row.clipBytes, AudioConfiguration(1, 8, 8000));
    AudioClipInstance instance = instanceOf(clip, row.loop);
    int delivered = 0;
    for (size_t i = 0; i < row.requests.size(); ++i) {
        std::vector<char> out(size_t(row.requests[i]));
        const int n = instance.fetchData(out.data(), row.requests[i]);
        EXPECT_EQ(row.results[i], n) << "request " << i;
        // Every byte is the clip's, continuing from where the last request ended.
        for (int k = 0; k < n && row.clipBytes > 0; ++k)
            ASSERT_EQ(data[size_t((delivered + k) % row.clipBytes)], out[size_t(k)])
                << "request " << i << " byte " << k;
        delivered += n;
    }
    EXPECT_EQ(row.cursorAfter, instance.cursor->position);
    EXPECT_EQ(row.endedAfter, instance.ended.load());
}

// Worked rows: a looping 1000-byte clip asked for 4096 makes four full passes plus 96 bytes, so
// the cursor ends at 96. 999 then 2 wraps after one byte, ending at 1. Reaching the end exactly
// still returns the full 400, and only the next call returns 0. An empty clip ends even when
// looping.
INSTANTIATE_TEST_SUITE_P(
    Clip, FetchData,
    ::testing::Values(FetchRow{"OnceThenEnded", 1000, false, {4096, 4096}, {1000, 0}, 1000, true},
                      FetchRow{"LoopFillsTheRequest", 1000, true, {4096}, {4096}, 96, false},
                      FetchRow{"ExactEndIsNotTheEnd", 1000, false, {600, 400, 10}, {600, 400, 0}, 1000, true},
                      FetchRow{"LoopAcrossRequests", 1000, true, {999, 2}, {999, 2}, 1, false},
                      FetchRow{"EmptyLoopingClipEnds", 0, true, {64}, {0}, 0, true},
                      FetchRow{"EmptyClipEnds", 0, false, {64}, {0}, 0, true}),
    [](const ::testing::TestParamInfo<FetchRow>& param) { return param.param.name; });

// b starts at byte 0 whatever a has read, and a then continues at byte 30.
TEST(Clip, InstancesReadTheirOwnParts) {
    const std::vector<char> data = bytes(100);
    lang::Ptr<AudioClip> clip = new AudioClip(nullptr, data.data(), 100, AudioConfiguration(1, 8, 8000));
    AudioClipInstance a = instanceOf(clip, false);
    std::vector<char> out(30);
    a.fetchData(out.data(), 30);
    AudioClipInstance b = instanceOf(clip, false);
    b.fetchData(out.data(), 10);
    EXPECT_EQ(std::vector<char>(data.begin(), data.begin() + 10), std::vector<char>(out.begin(), out.begin() + 10));
    a.fetchData(out.data(), 10);
    EXPECT_EQ(std::vector<char>(data.begin() + 30, data.begin() + 40),
              std::vector<char>(out.begin(), out.begin() + 10));
    // Copies of a record share its cursor.
    AudioClipInstance copy = a;
    copy.fetchData(out.data(), 5);
    // 30 + 10 + 5: the copy's five bytes moved a's shared cursor.
    EXPECT_EQ(45, a.cursor->position);
    // The local pointer plus a, b and copy: each instance holds a reference to the clip.
    EXPECT_EQ(4, clip->referenceCount());
}

TEST(Clip, MemoryClipKeepsItsOwnCopy) {
    std::vector<char> data = bytes(16);
    const std::vector<char> original = data;
    lang::Ptr<AudioClip> clip = new AudioClip(nullptr, data.data(), 16, AudioConfiguration(2, 16, 22050));
    // The source is overwritten and shrunk, so the original bytes can come back only from the
    // clip's own copy.
    data.assign(16, 0);
    data.shrink_to_fit();
    std::vector<char> out(16);
    audio::AudioClipCursor cursor;
    EXPECT_EQ(16, clip->getData(out.data(), 16, &cursor));
    EXPECT_EQ(original, out);
    EXPECT_EQ(2, clip->channels());
    EXPECT_EQ(16, clip->bitsPerSample());
    EXPECT_EQ(22050, clip->sampleRate());
    EXPECT_EQ(16, clip->dataSize());
}

TEST(Clip, StreamsAWavFile) {
    testsupport::TempDir dir;
    const std::string pcm = testsupport::rampPcm16(300, 2);
    const std::string path = dir.write("ramp.wav", testsupport::WavBuilder().fmt(2, 16, 22050).data(pcm).bytes());
    lang::Ptr<AudioClip> clip = new AudioClip(nullptr, path.c_str());
    EXPECT_EQ(1, clip->audioFormat());
    EXPECT_EQ(2, clip->channels());
    EXPECT_EQ(22050, clip->sampleRate());
    // Two channels of 16 bits make four bytes a frame, which also gives the block alignment.
    EXPECT_EQ(22050 * 4, clip->byteRate());
    EXPECT_EQ(4, clip->blockAlign());
    EXPECT_EQ(int(pcm.size()), clip->dataSize());
    AudioClipInstance instance = instanceOf(clip, true);
    std::string out(pcm.size() + 8, '\0');
    // Eight bytes past the data, so the looping instance wraps and starts the file's samples
    // again.
    EXPECT_EQ(int(out.size()), instance.fetchData(out.data(), int(out.size())));
    EXPECT_EQ(pcm + pcm.substr(0, 8), out);
}

TEST(Clip, FailuresOfTheFile) {
    testsupport::TempDir dir;
    // The PNG signature alone; the message must name the path that was read.
    const std::string png = dir.write("image.png", "\x89PNG\r\n\x1a\n");
    try {
        AudioClip clip(nullptr, png.c_str());
        ADD_FAILURE() << "a PNG file made a clip";
    } catch (const io::IOException& e) {
        EXPECT_EQ("Unsupported audio file format while reading " + png, audiotest::messageOf(e));
    }
    EXPECT_THROW(AudioClip(nullptr, dir.file("missing.wav").c_str()), io::IOException);
}

} // namespace
