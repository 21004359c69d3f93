#include "support/AudioFiles.h"
#include "support/FilmFiles.h"
#include "support/RowName.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioDevice.h>
#include <audio/AudioOutputImpl.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <pf/Movie.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t FRAME = 1000000 / 30;
// VP8 keeps solid colours within a few steps.
constexpr int TOLERANCE = 12;

const std::vector<std::uint32_t> COLOURS = {0xE02020, 0x20C040, 0x3050E0, 0xF0F0F0, 0x101010};

lang::Ptr<pf::Movie> open(const std::string& path) { return new pf::Movie(new io::FileInputStream(path.c_str())); }

// Whether the current picture is the colour throughout.
bool shows(const pf::Movie& movie, std::uint32_t colour) {
    const unsigned char* p = movie.picture();
    for (int i = 0; i < movie.width() * movie.height(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(p[i * 3 + c]) - int((colour >> (16 - 8 * c)) & 0xFF)) > TOLERANCE)
                return false;
    return true;
}

class MovieTest : public ::testing::Test {
protected:
    std::string film(const std::string& name, const testsupport::FilmSpec& spec) {
        const std::string path = m_dir.file(name);
        EXPECT_TRUE(testsupport::makeFilm(path, spec)) << "ffmpeg could not make " << path;
        return path;
    }

    testsupport::TempDir m_dir;
};

TEST_F(MovieTest, PicturesComeInOrderEachAtItsTimeUntilTheLastHasHadItsOwn) {
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    lang::Ptr<pf::Movie> movie = open(film("colours.mkv", spec));
    EXPECT_EQ(64, movie->width());
    EXPECT_EQ(36, movie->height());
    EXPECT_EQ(nullptr, movie->sound());
    for (int k = 0; k < static_cast<int>(COLOURS.size()); ++k) {
        SCOPED_TRACE(k);
        // Matroska keeps times in milliseconds.
        for (std::int64_t at : {k * FRAME + 1000, k * FRAME + FRAME - 1000}) {
            ASSERT_TRUE(movie->advanceTo(at));
            EXPECT_EQ(k, movie->pictureNumber());
            EXPECT_TRUE(shows(*movie, COLOURS[k]));
        }
    }
    EXPECT_FALSE(movie->advanceTo(static_cast<std::int64_t>(COLOURS.size()) * FRAME + 1000));
}

struct SizeRow {
    const char* name;
    int width;
    int height;
    int shownWidth;
    int shownHeight;
};

class MovieSize : public MovieTest, public testing::WithParamInterface<SizeRow> {};

TEST_P(MovieSize, LargePicturesAreScaledDownKeepingTheirShape) {
    testsupport::FilmSpec spec;
    spec.width = GetParam().width;
    spec.height = GetParam().height;
    spec.colours = {0x3050E0};
    lang::Ptr<pf::Movie> movie = open(film("size.mkv", spec));
    EXPECT_EQ(GetParam().shownWidth, movie->width());
    EXPECT_EQ(GetParam().shownHeight, movie->height());
    ASSERT_TRUE(movie->advanceTo(0));
    EXPECT_TRUE(shows(*movie, 0x3050E0));
}

INSTANTIATE_TEST_SUITE_P(Rows, MovieSize,
                         testing::Values(SizeRow{"Small", 64, 36, 64, 36}, SizeRow{"Wide", 2048, 512, 1024, 256},
                                         SizeRow{"Tall", 600, 1600, 384, 1024}),
                         testsupport::RowName());

TEST_F(MovieTest, WhatIsNoPlayableFilmIsRefusedWithTheReason) {
    testsupport::FilmSpec soundAlone;
    soundAlone.pcm = testsupport::tonePcm16(2205, 2, 22050, 440);
    const std::string sound = film("sound.mkv", soundAlone);
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } rows[] = {
        {"text", m_dir.write("text.mkv", "This is no film at all, just some words."),
         "Invalid data found when processing input"},
        {"sound alone", sound, "it holds no picture stream that can be played"},
        {"empty", m_dir.write("empty.mkv", ""), "Invalid data found when processing input"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ("Cannot play the film " + row.path + ": " + row.reason,
                  thrownMessage<io::IOException>([&] { open(row.path); }));
    }
}

TEST_F(MovieTest, DamagedPicturesStopThePlayWithTheDecodersReason) {
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    const std::string path = film("damaged.mkv", spec);
    ASSERT_TRUE(testsupport::breakKeyFrames(path));
    lang::Ptr<pf::Movie> movie = open(path);
    EXPECT_EQ("Cannot play the film " + path + ": Invalid data found when processing input",
              thrownMessage<io::IOException>([&] { movie->advanceTo(0); }));
}

TEST_F(MovieTest, SoundIsTheFilmsOwnSamplesThenTheOutputsQueueOfSilence) {
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    spec.pcm = testsupport::rampPcm16(11025, 2, 3);
    lang::Ptr<pf::Movie> movie = open(film("sound.mkv", spec));
    audio::AudioClip* sound = movie->sound();
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(2, sound->channels());
    EXPECT_EQ(16, sound->bitsPerSample());
    EXPECT_EQ(22050, sound->sampleRate());
    // Once the last picture is known, all the sound has been decoded.
    while (movie->advanceTo(1000000000)) {
    }
    lang::Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor;
    std::string heard;
    std::vector<char> buffer(4096);
    for (int n; (n = sound->getData(buffer.data(), 4096, cursor)) > 0 && heard.size() < 1000000;)
        heard.append(buffer.data(), static_cast<size_t>(n));
    const audio::AudioConfiguration layout(2, 16, 22050);
    const size_t tail = audio::AudioDevice::BUFFER_COUNT * audio::AudioOutputImpl::bufferSizeFor(layout);
    ASSERT_EQ(spec.pcm.size() + tail, heard.size());
    EXPECT_TRUE(heard.compare(0, spec.pcm.size(), spec.pcm) == 0);
    EXPECT_EQ(std::string(tail, '\0'), heard.substr(spec.pcm.size()));
}

TEST_F(MovieTest, DroppedSoundLetsThePicturesGoOn) {
    testsupport::FilmSpec spec;
    spec.colours.assign(60, 0x20C040);
    // Three seconds of sound: more than the decoder keeps ahead.
    spec.pcm = testsupport::rampPcm16(3 * 22050, 2);
    lang::Ptr<pf::Movie> movie = open(film("long.mkv", spec));
    ASSERT_NE(nullptr, movie->sound());
    movie->dropSound();
    for (std::int64_t at = 0; movie->advanceTo(at); at += FRAME) {
    }
    EXPECT_EQ(59, movie->pictureNumber());
}

} // namespace
