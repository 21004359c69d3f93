/*
 * Plays films that ffmpeg writes into a temporary directory through pf::Movie, and checks the
 * pictures, the sound and the refusals it gives. Each test describes a film with
 * testsupport::FilmSpec, has MovieTest::film write it, and opens it from a file or a counting
 * stream. It then steps the film with advanceTo at times built from FRAME and compares each
 * picture with its solid colour through shows. Checks that rest on how the process exits, or that
 * could corrupt the heap, run in a death-test child. HeldDecoder holds the decoder at its probe,
 * so a test can act while the decoder waits.
 */
#include "support/AudioFiles.h"
#include "support/FilmFiles.h"
#include "support/HeldDecoder.h"
#include "support/RowName.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"
#include "support/WaitUntil.h"

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioDevice.h>
#include <audio/AudioOutput.h>
#include <audio/AudioOutputImpl.h>
#include <audio/SilentAudioDevice.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Throwable.h>
#include <pf/Movie.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// One picture's time at 30 a second: 33333 microseconds after integer division.
constexpr std::int64_t FRAME = 1000000 / 30;
// VP8 keeps solid colours within a few steps.
constexpr int TOLERANCE = 12;

// Solid colours as 0xRRGGBB, one for each picture of the films that use them.
const std::vector<std::uint32_t> COLOURS = {0xE02020, 0x20C040, 0x3050E0, 0xF0F0F0, 0x101010};

lang::Ptr<pf::Movie> open(const std::string& path) { return new pf::Movie(new io::FileInputStream(path.c_str())); }

// Whether the current picture is the colour throughout, opaque.
bool shows(const pf::Movie& movie, std::uint32_t colour) {
    // Pixels are four bytes each in rows packed without padding, so pixel i starts at byte i * 4.
    const unsigned char* p = movie.picture();
    for (int i = 0; i < movie.width() * movie.height(); ++i) {
        // Channel c is compared with the colour's byte at bit 16 - 8c, so 0x3050E0 gives 0x30,
        // 0x50 and 0xE0 in turn, each allowed TOLERANCE steps either way.
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(p[i * 4 + c]) - int((colour >> (16 - 8 * c)) & 0xFF)) > TOLERANCE)
                return false;
        // The fourth byte is alpha, and it must be fully opaque.
        if (p[i * 4 + 3] != 0xFF)
            return false;
    }
    return true;
}

// A file read through a count of its bytes, which tells when the stream is let go.
class CountedStream : public io::InputStream {
public:
    // Counters that outlive the stream: bytes grows with every read, and gone turns true when the
    // stream is destroyed.
    struct Counts {
        std::atomic<long> bytes{0};
        std::atomic<bool> gone{false};
    };

    CountedStream(const std::string& path, Counts& counts)
        : m_file(new io::FileInputStream(path.c_str())), m_counts(counts) {}
    // This lets another thread see the moment the stream's last holder lets it go.
    ~CountedStream() override { m_counts.gone = true; }
    CountedStream(const CountedStream&) = delete;
    CountedStream& operator=(const CountedStream&) = delete;

    int read(void* data, int size) override {
        const int n = m_file->read(data, size);
        // The count returned by the file is added as it is.
        m_counts.bytes += n;
        return n;
    }
    bool seek(int offset, SeekMode mode) override { return m_file->seek(offset, mode); }
    int available() const override { return m_file->available(); }
    lang::String toString() const override { return m_file->toString(); }

private:
    lang::Ptr<io::FileInputStream> m_file;
    // A reference, so the Counts must live longer than the stream. The test keeps them on its own
    // stack.
    Counts& m_counts;
};

// Gives each test a fresh temporary directory for the films it makes.
class MovieTest : public ::testing::Test {
protected:
    std::string film(const std::string& name, const testsupport::FilmSpec& spec) {
        const std::string path = m_dir.file(name);
        // A failure is reported, but the path is still returned, so the test fails again where it
        // uses the film.
        EXPECT_TRUE(testsupport::makeFilm(path, spec)) << "ffmpeg could not make " << path;
        return path;
    }

    testsupport::TempDir m_dir;
};

TEST_F(MovieTest, PicturesComeInOrderEachAtItsTimeUntilTheLastHasHadItsOwn) {
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    lang::Ptr<pf::Movie> movie = open(film("colours.mkv", spec));
    // Picture k is checked 1 ms after its start and 1 ms before the next one. For k = 1 that is at
    // 34333 and at 65666 microseconds.
    for (int k = 0; k < static_cast<int>(COLOURS.size()); ++k) {
        SCOPED_TRACE(k);
        // Matroska keeps times in milliseconds.
        for (std::int64_t at : {k * FRAME + 1000, k * FRAME + FRAME - 1000}) {
            ASSERT_TRUE(movie->advanceTo(at));
            EXPECT_EQ(k, movie->pictureNumber());
            EXPECT_EQ(64, movie->width());
            EXPECT_EQ(36, movie->height());
            EXPECT_TRUE(shows(*movie, COLOURS[k]));
        }
    }
    // A film made without pcm has no sound clip.
    EXPECT_EQ(nullptr, movie->sound());
    // The five pictures end at 166665 microseconds, so at 167665 there is none left and advanceTo
    // returns false.
    EXPECT_FALSE(movie->advanceTo(static_cast<std::int64_t>(COLOURS.size()) * FRAME + 1000));
}

TEST_F(MovieTest, AFilmWhoseStampsBeginSecondsLatePlaysToItsEndWholeAndIsCutShortCut) {
    // Three seconds of pictures that take about their size, stamped from four seconds on.
    testsupport::FilmSpec spec;
    spec.noise = true;
    // Ninety noise pictures stamped from four seconds on. Reaching picture 89 while stepping from
    // time zero shows that the late start costs no picture.
    spec.colours.assign(90, 0);
    spec.startSeconds = 4;
    const std::string whole = film("late.mkv", spec);
    const std::string bytes = testsupport::TempDir::read(whole);
    // Keeping the first third of the bytes leaves about one of the three seconds, as the expected
    // message states.
    const std::string cut = m_dir.write("cut.mkv", bytes.substr(0, bytes.size() / 3));
    lang::Ptr<pf::Movie> movie = open(whole);
    for (std::int64_t at = 0; movie->advanceTo(at); at += FRAME) {
    }
    EXPECT_EQ(89, movie->pictureNumber());
    movie = open(cut);
    EXPECT_EQ("Cannot play the film " + cut + ": its data ends after 1.0 of its 3.0 seconds",
              thrownMessage<io::IOException>([&] {
                  // The 10 second bound ends the loop if advanceTo neither returns false nor
                  // throws.
                  for (std::int64_t at = 0; movie->advanceTo(at) && at < 10000000; at += FRAME) {
                  }
              }));
}

// The size a film is made at, and the size pf::Movie is expected to show it at.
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
    ASSERT_TRUE(movie->advanceTo(0));
    EXPECT_EQ(GetParam().shownWidth, movie->width());
    EXPECT_EQ(GetParam().shownHeight, movie->height());
    EXPECT_TRUE(shows(*movie, 0x3050E0));
}

// Wide 2048 x 512 shows at 1024 x 256 (half), and Tall 600 x 1600 shows at 384 x 1024 (0.64). Each
// keeps its shape and has its longer side at 1024.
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
                  thrownMessage<io::IOException>([&] { open(row.path)->advanceTo(0); }));
    }
}

TEST_F(MovieTest, DamagedPicturesStopThePlayWithTheDecodersReason) {
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    const std::string path = film("damaged.mkv", spec);
    // With the key frames broken, the film opens, and the message carries the decoder's own
    // reason.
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
    // It is known with the first picture.
    ASSERT_TRUE(movie->advanceTo(0));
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
    // Reading stops past a megabyte, so a clip that never ends cannot hang the test.
    for (int n; (n = sound->getData(buffer.data(), 4096, cursor)) > 0 && heard.size() < 1000000;)
        heard.append(buffer.data(), static_cast<size_t>(n));
    const audio::AudioConfiguration layout(2, 16, 22050);
    // After the film's samples, the expected silence is BUFFER_COUNT output buffers for this
    // layout.
    const size_t tail = audio::AudioDevice::BUFFER_COUNT * audio::AudioOutputImpl::bufferSizeFor(layout);
    ASSERT_EQ(spec.pcm.size() + tail, heard.size());
    EXPECT_TRUE(heard.compare(0, spec.pcm.size(), spec.pcm) == 0);
    EXPECT_EQ(std::string(tail, '\0'), heard.substr(spec.pcm.size()));
}

// A device that takes a fifth of a second to close, and says so on stderr.
class SlowToCloseDevice : public audio::SilentAudioDevice {
public:
    ~SlowToCloseDevice() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::fprintf(stderr, "closed\n");
    }
};

// The film with its sound's output on that device, up to its first picture.
lang::Ptr<pf::Movie> openSlowToClose(const std::string& path) {
    // The output factory puts the film's sound on the slow device.
    lang::Ptr<pf::Movie> movie =
        new pf::Movie(new io::FileInputStream(path.c_str()),
                      [](const audio::AudioConfiguration& layout) -> lang::Ptr<audio::AudioOutput> {
                          return new audio::AudioOutput(layout, new SlowToCloseDevice);
                      });
    // The sound output exists once the first picture has come.
    EXPECT_TRUE(movie->advanceTo(0));
    EXPECT_NE(nullptr, movie->soundOutput());
    return movie;
}

// Drops the film and ends the process at once. The death test passes only if "closed" reaches
// stderr, so the output must close before the exit completes.
[[noreturn]] void dropAndExit(const std::string& path) {
    openSlowToClose(path);
    std::exit(0);
}

TEST_F(MovieTest, TheExitWaitsForTheSoundOutputsOfFilmsGoneToCloseAndForNoneClosed) {
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    spec.pcm = testsupport::rampPcm16(22050, 2);
    const std::string path = film("sound.mkv", spec);
    // The film is dropped as the process ends: its output closes on the
    // decoder's thread before the exit, which is quick without the leak
    // check's look at the whole heap.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* options = std::getenv("ASAN_OPTIONS");
    // Adds detect_leaks=0 to any options already set, and only while this scope lasts.
    const testsupport::ScopedEnv quick("ASAN_OPTIONS",
                                       (std::string(options ? options : "") + ":detect_leaks=0").c_str());
    EXPECT_EXIT(dropAndExit(path), testing::ExitedWithCode(0), "closed");
    testing::internal::CaptureStderr();
    // Here too the film is dropped at once. closingOutputs must fall to zero within the prompt
    // limit.
    openSlowToClose(path);
    EXPECT_TRUE(
        testsupport::waitUntil([] { return pf::Movie::closingOutputs() == 0; }, nullptr, testsupport::PROMPT_SECONDS));
    // Capture starts after the child has ended, so a single "closed" is from this process's own
    // output.
    EXPECT_EQ("closed\n", testing::internal::GetCapturedStderr());
}

TEST_F(MovieTest, DroppedSoundLetsThePicturesGoOn) {
    testsupport::FilmSpec spec;
    spec.colours.assign(60, 0x20C040);
    // Three seconds of sound: more than the decoder keeps ahead.
    spec.pcm = testsupport::rampPcm16(3 * 22050, 2);
    lang::Ptr<pf::Movie> movie = open(film("long.mkv", spec));
    ASSERT_TRUE(movie->advanceTo(0));
    ASSERT_NE(nullptr, movie->sound());
    // With its sound dropped, the film still plays all 60 pictures, so the decoder must not wait
    // on sound that no one takes.
    movie->dropSound();
    for (std::int64_t at = 0; movie->advanceTo(at); at += FRAME) {
    }
    EXPECT_EQ(59, movie->pictureNumber());
}

TEST_F(MovieTest, TheSoundLookedForWhileTheProbeIsHeldComesWithTheFirstPicture) {
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    spec.pcm = testsupport::rampPcm16(11025, 2);
    const std::string path = film("sound.mkv", spec);
    // Holds the decoder at its probe stage before the film opens.
    testsupport::HeldDecoder held(0, testsupport::HeldDecoder::STAGE_PROBE);
    lang::Ptr<pf::Movie> movie = open(path);
    ASSERT_EQ("", held.waitForHold());
    // On the clock advanceTo reads.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // poll returns at once while the probe is held: the decoder is behind, and there is no sound
    // yet.
    EXPECT_EQ(pf::Movie::PROGRESS_BEHIND, movie->poll(0, FRAME, now));
    EXPECT_EQ(nullptr, movie->sound());
    held.release();
    ASSERT_TRUE(movie->advanceTo(0));
    EXPECT_NE(nullptr, movie->sound());
}

TEST_F(MovieTest, AFilmDroppedWhileItsProbeIsHeldReadsNothingMoreAndItsDecoderEndsBeforeTheNextFilm) {
    // Each picture more than the decoder's reads buffer: its probe, which
    // decodes the first, has that to read after the hold.
    testsupport::FilmSpec spec;
    spec.width = 256;
    spec.height = 256;
    spec.noise = true;
    spec.colours.assign(10, 0);
    spec.pcm = std::string(spec.rate / 3 * 4, '\x10');
    const std::string path = film("noise.mkv", spec);
    // Nor does a dropped film open its sound's output.
    std::atomic<int> outputs{0};
    // Counts every call and gives no output. No dropped film may call it.
    const auto openOutput = [&outputs](const audio::AudioConfiguration&) -> lang::Ptr<audio::AudioOutput> {
        ++outputs;
        return nullptr;
    };
    // Three rounds, each with its own held decoder, so each drop happens while a probe waits.
    for (int dropped = 0; dropped < 3; ++dropped) {
        SCOPED_TRACE(dropped);
        CountedStream::Counts counts;
        long readBeforeTheDrop = 0;
        testsupport::HeldDecoder held(0, testsupport::HeldDecoder::STAGE_PROBE);
        {
            lang::Ptr<pf::Movie> movie = new pf::Movie(new CountedStream(path, counts), openOutput);
            ASSERT_EQ("", held.waitForHold());
            // What was read up to the hold, i.e. everything the film may ever read.
            readBeforeTheDrop = counts.bytes;
        }
        held.release();
        ASSERT_TRUE(testsupport::waitUntil([&] { return counts.gone.load(); })) << "the decoder did not end";
        // After the release, the decoder lets the stream go without reading one byte more.
        EXPECT_EQ(readBeforeTheDrop, counts.bytes);
    }
    EXPECT_EQ(0, outputs.load());
    // No dropped film's decoder is left to share the machine with it.
    lang::Ptr<pf::Movie> movie = open(path);
    ASSERT_TRUE(movie->advanceTo(0));
    EXPECT_EQ(0, movie->pictureNumber());
}

struct FilmSize {
    int width;
    int height;
};

// Every width up to 34 and 1022: libswscale writes whole blocks of 8 or 16
// pixels, past the rows of most of them.
const FilmSize NARROW_SIZES[] = {
    {2, 2},   {3, 5},   {4, 4},   {5, 3},   {6, 6},   {7, 7},   {8, 8},    {9, 9},   {10, 10},
    {11, 11}, {12, 12}, {13, 9},  {14, 14}, {15, 15}, {16, 16}, {17, 17},  {18, 18}, {19, 19},
    {20, 20}, {21, 21}, {22, 22}, {23, 23}, {24, 24}, {25, 25}, {26, 26},  {27, 27}, {28, 28},
    {29, 29}, {30, 30}, {31, 31}, {32, 32}, {33, 33}, {34, 34}, {1022, 2},
};
const std::vector<std::uint32_t> TWO_COLOURS = {0x3050E0, 0xE0C020};

// Plays each film to its end and writes what is wrong with its pictures on
// stderr; ends the process, with 1 when anything was.
[[noreturn]] void playInChild(const std::vector<testsupport::FilmFile>& films) {
    bool wrong = false;
    for (const testsupport::FilmFile& film : films) {
        const std::string name = std::to_string(film.spec.width) + "x" + std::to_string(film.spec.height);
        try {
            lang::Ptr<pf::Movie> movie = open(film.path);
            for (int k = 0; k < static_cast<int>(TWO_COLOURS.size()); ++k) {
                const bool playing = movie->advanceTo(k * FRAME + 1000);
                // The size of the rows without padding, e.g. 3 x 5 pixels give 60 bytes. The
                // buffer must be longer so that guard bytes follow.
                const size_t packed = static_cast<size_t>(film.spec.width) * film.spec.height * 4;
                if (!playing || movie->width() != film.spec.width || movie->height() != film.spec.height ||
                    movie->pictureBufferSize() <= packed) {
                    std::fprintf(stderr, "%s: picture %d not shown at its size\n", name.c_str(), k);
                    wrong = true;
                    break;
                }
                const unsigned char* guard = movie->picture() + packed;
                // Any byte past the rows that no longer holds the guard value 0xA5 counts as
                // written past them.
                const long overrun = std::count_if(guard, movie->picture() + movie->pictureBufferSize(),
                                                   [](unsigned char b) { return b != 0xA5; });
                if (overrun > 0) {
                    std::fprintf(stderr, "%s: picture %d written %ld bytes past its rows\n", name.c_str(), k, overrun);
                    wrong = true;
                }
                if (!shows(*movie, TWO_COLOURS[static_cast<size_t>(k)])) {
                    std::fprintf(stderr, "%s: picture %d is not its colour\n", name.c_str(), k);
                    wrong = true;
                }
            }
        } catch (const lang::Throwable& e) {
            // A refusal is written with its message, and the remaining films still play.
            std::fprintf(stderr, "%s: %s\n", name.c_str(), e.getMessage().format().c_str());
            wrong = true;
        }
    }
    std::exit(wrong ? 1 : 0);
}

TEST_F(MovieTest, NarrowPicturesAreConvertedWithinTheirRows) {
    std::vector<testsupport::FilmFile> films;
    for (const FilmSize& size : NARROW_SIZES) {
        testsupport::FilmSpec spec;
        spec.width = size.width;
        spec.height = size.height;
        spec.colours = TWO_COLOURS;
        films.push_back({m_dir.file(std::to_string(size.width) + "x" + std::to_string(size.height) + ".mkv"), spec});
    }
    // All films are made before the child starts, so the child only plays them.
    ASSERT_TRUE(testsupport::makeFilms(films));
    // A conversion past its buffer corrupts the heap where ASan does not see
    // it (FFmpeg is not instrumented), so the films play in a child process.
    EXPECT_EXIT(playInChild(films), testing::ExitedWithCode(0), "");
}

TEST_F(MovieTest, APictureStampedHoursLaterFollowsItsPredecessorAfterThirtySeconds) {
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0], COLOURS[1], COLOURS[2]};
    spec.jumpSeconds = 1000000;
    lang::Ptr<pf::Movie> movie = open(film("jump.mkv", spec));
    // The third picture keeps its 34 ms (Matroska's milliseconds) after the second.
    const struct {
        std::int64_t at;
        int picture;
    } steps[] = {{0, 0}, {29999000, 0}, {30000000, 1}, {30033000, 1}, {30034000, 2}, {30066000, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        ASSERT_TRUE(movie->advanceTo(step.at));
        EXPECT_EQ(step.picture, movie->pictureNumber());
        EXPECT_TRUE(shows(*movie, COLOURS[static_cast<size_t>(step.picture)]));
    }
    // By 30067000 picture 2's time has passed.
    EXPECT_FALSE(movie->advanceTo(30067000));
}

struct HeaderRow {
    const char* name;
    int headerWidth;
    int headerHeight;
    // Empty when the film plays.
    const char* refusal;
};

class MovieHeader : public MovieTest, public testing::WithParamInterface<HeaderRow> {};

// The header is rewritten to state another size, but the pictures keep the 320 x 256 they are
// decoded at.
TEST_P(MovieHeader, PicturesHaveTheSizeTheyAreDecodedAtAndAHeaderOverTheLimitIsRefused) {
    testsupport::FilmSpec spec;
    spec.width = 320;
    spec.height = 256;
    spec.colours = {0x3050E0};
    const std::string path = film("header.mkv", spec);
    ASSERT_TRUE(testsupport::setHeaderSize(path, 320, 256, GetParam().headerWidth, GetParam().headerHeight));
    // An empty refusal means the film must play.
    if (*GetParam().refusal) {
        EXPECT_EQ("Cannot play the film " + path + ": " + GetParam().refusal,
                  thrownMessage<io::IOException>([&] { open(path)->advanceTo(0); }));
        return;
    }
    lang::Ptr<pf::Movie> movie = open(path);
    ASSERT_TRUE(movie->advanceTo(0));
    EXPECT_EQ(320, movie->width());
    EXPECT_EQ(256, movie->height());
    EXPECT_TRUE(shows(*movie, 0x3050E0));
}

TEST_F(MovieTest, PicturesOverTheLimitAreRefusedWithTheLimitWhateverTheHeaderAndTheProbeSay) {
    const struct {
        const char* name;
        const char* codec;
        const char* container;
        // The size the header states instead, when it lies.
        int headerWidth;
        int headerHeight;
    } rows[] = {
        // Nothing comes of the probe, which takes the header's word.
        {"VP8 with a small header", "libvpx", "matroska", 320, 180},
        // The probe fails on the pictures and the header states no size at all.
        {"MPEG-4", "mpeg4", "mp4", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::FilmSpec spec;
        spec.width = 4097;
        spec.height = 4096;
        spec.colours = {0x3050E0};
        spec.pictureCodec = row.codec;
        spec.container = row.container;
        const std::string path = film(std::string(row.codec) + ".film", spec);
        if (row.headerWidth > 0) {
            ASSERT_TRUE(testsupport::setHeaderSize(path, 4097, 4096, row.headerWidth, row.headerHeight));
        }
        // The limit 16777216 is 4096 x 4096, and 4097 x 4096 is one column more.
        EXPECT_EQ("Cannot play the film " + path +
                      ": its pictures of 4097 x 4096 pixels are over the limit of 16777216 pixels",
                  thrownMessage<io::IOException>([&] { open(path)->advanceTo(0); }));
    }
}

// 4096 x 4096 is exactly at the limit and plays. One column more is refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, MovieHeader,
    testing::Values(HeaderRow{"OneByOne", 1, 1, ""}, HeaderRow{"AtTheLimit", 4096, 4096, ""},
                    HeaderRow{"OverTheLimit", 4097, 4096,
                              "its pictures of 4097 x 4096 pixels are over the limit of 16777216 pixels"}),
    testsupport::RowName());

} // namespace
