#include "MoviePlayback.h"
#include "ShellFixture.h"

#include "support/AudioFiles.h"
#include "support/ClockedAudioDevice.h"
#include "support/FilmFiles.h"
#include "support/HeldDecoder.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <audio/AudioOutput.h>
#include <audio/SilentAudioDevice.h>
#include <framework/FrameImage.h>
#include <framework/InputScript.h>
#include <framework/RunLoop.h>
#include <io/FileInputStream.h>
#include <pf/Movie.h>
#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerObserver.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

namespace frameworktest {

namespace {

using framework::Shell;

constexpr std::int64_t FRAME = 1000000 / 30;
// A picture is due from half a frame period before its time, and shows from
// then or from half way after the picture before, whichever is later.
constexpr std::int64_t LEAD = FRAME / 2;
// The film starts at this reading of the clock.
constexpr std::int64_t START = 5000000;
// VP8 and the scaling keep solid colours within a few steps.
constexpr int TOLERANCE = 16;
const std::vector<std::uint32_t> COLOURS = {0xE02020, 0x20C040, 0x3050E0, 0xF0F0F0, 0xE0C020, 0x20C0C0};

struct Observer final : pf::VideoPlayerObserver {
    int ends = 0;
    void videoPlayEnded() override { ++ends; }
};

bool near(std::uint32_t rgba, std::uint32_t rgb) {
    for (int shift : {8, 16, 24})
        if (std::abs(int((rgba >> shift) & 0xFF) - int((rgb >> (shift - 8)) & 0xFF)) > TOLERANCE)
            return false;
    return true;
}

// A device that takes 200 ms to open, as a sound card's can, and tells where
// it opened and whether it was given any sound but silence.
class SlowToOpenDevice : public audio::SilentAudioDevice {
public:
    struct Seen {
        std::atomic<bool> opened{false};
        std::atomic<bool> openedOnTheLoop{false};
        std::atomic<bool> heard{false};
        std::thread::id loop = std::this_thread::get_id();
    };

    explicit SlowToOpenDevice(Seen& seen) : m_seen(seen) {}

    void open(const audio::AudioConfiguration& config) override {
        m_seen.openedOnTheLoop = std::this_thread::get_id() == m_seen.loop;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SilentAudioDevice::open(config);
        m_seen.opened = true;
    }
    void queue(const void* data, int bytes) override {
        const unsigned char* pcm = static_cast<const unsigned char*>(data);
        if (std::any_of(pcm, pcm + bytes, [](unsigned char b) { return b != 0; }))
            m_seen.heard = true;
        SilentAudioDevice::queue(data, bytes);
    }

private:
    Seen& m_seen;
};

// Lets film decoders read no further into the film than a speed times the
// clocked device's time, and a lead: a decoder slower than real time, or
// one just ahead of it, on a clock that a busy machine does not move. Its
// state outlives it: a decoder may call the hook after the film is gone.
class PacketGate {
public:
    PacketGate(const lang::Ptr<testsupport::ClockedAudioDevice>& device, double speed, std::int64_t leadMicros) {
        std::lock_guard<std::mutex> lock(sm_state.mutex);
        sm_state.device = device;
        sm_state.speed = speed;
        sm_state.lead = leadMicros;
        sm_state.read = 0;
        sm_state.inside = false;
        sm_state.open = false;
        pf::Movie::setPacketHook(&pass);
    }
    ~PacketGate() {
        pf::Movie::setPacketHook(nullptr);
        std::lock_guard<std::mutex> lock(sm_state.mutex);
        sm_state.open = true;
        sm_state.device = nullptr;
        sm_state.moved.notify_all();
    }
    PacketGate(const PacketGate&) = delete;
    PacketGate& operator=(const PacketGate&) = delete;

    // After the device's clock moved on: waits until the decoder has read
    // all it may by then, or the film to its end.
    bool settle(std::int64_t filmMicros) {
        std::unique_lock<std::mutex> lock(sm_state.mutex);
        sm_state.moved.notify_all();
        return sm_state.moved.wait_for(lock, std::chrono::seconds(testsupport::PROMPT_SECONDS), [&] {
            return sm_state.read >= filmMicros || (sm_state.inside && sm_state.read > allowed());
        });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable moved;
        lang::Ptr<testsupport::ClockedAudioDevice> device;
        double speed = 0;
        std::int64_t lead = 0;
        std::int64_t read = 0;
        bool inside = false;
        bool open = true;
    };
    static State sm_state;

    static std::int64_t allowed() {
        return static_cast<std::int64_t>(static_cast<double>(sm_state.device->nowMicros()) * sm_state.speed) +
               sm_state.lead;
    }

    static void pass(std::int64_t read) {
        std::unique_lock<std::mutex> lock(sm_state.mutex);
        sm_state.read = read;
        sm_state.inside = true;
        sm_state.moved.notify_all();
        sm_state.moved.wait_for(lock, std::chrono::seconds(testsupport::HANG_SECONDS),
                                [read] { return sm_state.open || read <= allowed(); });
        sm_state.inside = false;
        sm_state.moved.notify_all();
    }
};

PacketGate::State PacketGate::sm_state;

// The frames of 16-bit stereo PCM that are not silent: an output puts
// silence in while it has nothing to play.
std::string soundingFrames(const std::string& pcm) {
    std::string kept;
    for (size_t i = 0; i + 4 <= pcm.size(); i += 4)
        if (pcm.compare(i, 4, std::string(4, '\0')) != 0)
            kept.append(pcm, i, 4);
    return kept;
}

class FilmTest : public ShellTest {
protected:
    // The game's frame rate.
    FilmTest() {
        m_clock.now = START;
        g_configure = [](framework::App::Configuration& config, framework::OSInterface&) { config.framerate = 30; };
    }

    std::string film(const std::string& name, const testsupport::FilmSpec& spec) {
        const std::string path = m_dir.file(name);
        EXPECT_TRUE(testsupport::makeFilm(path, spec)) << "ffmpeg could not make " << path;
        return path;
    }

    // Plays the film with the loop stopped, as the game does.
    void play(const std::string& path) {
        ASSERT_TRUE(m_player->playFullscreen(path.c_str(), &m_observer));
        m_shell->stopUpdate();
    }

    // One frame period, micros after the film's start.
    void period(std::int64_t micros) {
        m_clock.now = START + micros;
        ticks(Shell::frameInterval(m_shell->config().framerate));
    }

    // What the screen shows now, upright; also left in the test output folder.
    testsupport::Pixels shown(const std::string& name) {
        framework::FrameImage frame;
        m_screen.present(m_shell->context()->orientation(), &frame);
        testsupport::Pixels pixels;
        pixels.width = frame.width;
        pixels.height = frame.height;
        pixels.rgba = frame.rgba;
        testsupport::writePng(pixels, testsupport::testOutputDir() + "/FilmTest-" + name + ".png");
        return pixels;
    }

    // The numbers of the film's pictures presented so far, in order.
    std::vector<int> picturesShown() {
        std::vector<int> numbers;
        for (const std::string& line : traceLines("shell film picture "))
            numbers.push_back(std::stoi(line.substr(std::string("shell film picture ").size())));
        return numbers;
    }

    Observer m_observer;
    lang::Ptr<pf::VideoPlayer> m_player = new pf::VideoPlayer;
};

TEST_F(FilmTest, EachPictureShowsNearItsTimeLetterboxedFullScreenAsAFrameOfItsOwn) {
    start();
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    play(film("colours.mkv", spec));
    // The 16:9 film on the 4:3 screen in landscape: 1024 x 576, bars of 96
    // above and below. Matroska's stamps are whole milliseconds: 0, 33, 67,
    // 100, 133 and 167.
    const struct {
        std::int64_t at;
        int picture;
    } steps[] = {{0, 0},
                 {33000 / 2 - 1, 0},
                 {33000 / 2, 1},
                 {67000 - LEAD - 1, 1},
                 {67000 - LEAD, 2},
                 {(100000 + 133000) / 2, 4},
                 {167000 - LEAD, 5}};
    int last = -1;
    const std::string dump = m_dir.file("dump.png");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        const int frames = m_shell->frames();
        if (step.picture == 2)
            m_shell->addFrameDump(frames, dump.c_str());
        period(step.at);
        EXPECT_EQ(frames + (step.picture != last ? 1 : 0), m_shell->frames());
        last = step.picture;
        const testsupport::Pixels screen = shown(std::to_string(step.at));
        ASSERT_EQ(1024, screen.width);
        ASSERT_EQ(768, screen.height);
        const std::uint32_t colour = COLOURS[step.picture];
        // A texel in from the film's edges, where the scaling blends it with the bars.
        for (int x : {20, 512, 1003})
            for (int y : {112, 384, 655})
                EXPECT_TRUE(near(screen.at(x, y), colour)) << x << "," << y;
        for (int y : {0, 95, 672, 767})
            EXPECT_EQ(0x000000FFu, screen.at(512, y)) << y;
        EXPECT_EQ(0, m_observer.ends);
    }
    EXPECT_TRUE(near(testsupport::readPng(dump).at(512, 384), COLOURS[2]));

    const int frames = m_shell->frames();
    period(210000);
    EXPECT_EQ(1, m_observer.ends);
    EXPECT_EQ(frames, m_shell->frames());
    period(240000);
    EXPECT_EQ(1, m_observer.ends);
}

TEST_F(FilmTest, AGameFrameBetweenTwoPicturesIsClearedAwayByTheSecond) {
    start();
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0], COLOURS[1]};
    // The game's loop goes on: after each picture, a frame of its own with its corner markers.
    ASSERT_TRUE(m_player->playFullscreen(film("two.mkv", spec).c_str(), &m_observer));
    period(0);
    const std::string dump = m_dir.file("second.png");
    m_shell->addFrameDump(m_shell->frames(), dump.c_str());
    period(FRAME);
    const testsupport::Pixels second = testsupport::readPng(dump);
    EXPECT_TRUE(near(second.at(512, 384), COLOURS[1]));
    for (int x : {4, 1019})
        EXPECT_EQ(0x000000FFu, second.at(x, 4)) << x;
}

TEST_F(FilmTest, AFilmThatCannotBePlayedEndsAtTheNextFramePeriodAfterOneLine) {
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    const std::string damaged = film("damaged.mkv", spec);
    ASSERT_TRUE(testsupport::breakKeyFrames(damaged));
    const std::string text = m_dir.write("text.mkv", "no film");
    const std::string missing = m_dir.file("missing.mkv");
    const struct {
        const char* name;
        std::string path;
        std::string line;
    } rows[] = {
        {"missing", missing, "kivo: Failed to open " + missing + "\n"},
        {"no film", text, "kivo: Cannot play the film " + text + ": Invalid data found when processing input\n"},
        {"damaged pictures", damaged,
         "kivo: Cannot play the film " + damaged + ": Invalid data found when processing input\n"},
    };
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_observer.ends = 0;
        const int frames = m_shell->frames();
        testing::internal::CaptureStderr();
        play(row.path);
        period(0);
        EXPECT_EQ(row.line, testing::internal::GetCapturedStderr());
        EXPECT_EQ(1, m_observer.ends);
        EXPECT_EQ(frames, m_shell->frames());
        period(FRAME);
        EXPECT_EQ(1, m_observer.ends);
    }
}

TEST_F(FilmTest, AFilmCutShortShowsThePicturesItHasThenEndsWithOneLine) {
    // Three seconds of pictures that take about their size, cut to the first.
    testsupport::FilmSpec spec;
    spec.noise = true;
    spec.colours.assign(90, 0);
    const std::string whole = testsupport::TempDir::read(film("whole.mkv", spec));
    const std::string path = m_dir.write("cut.mkv", whole.substr(0, whole.size() / 3));
    start();
    play(path);
    takeTrace();
    testing::internal::CaptureStderr();
    for (std::int64_t at = 0; at < 2000000 && m_observer.ends == 0; at += FRAME)
        period(at);
    EXPECT_EQ("kivo: Cannot play the film " + path + ": its data ends after 1.0 of its 3.0 seconds\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(1, m_observer.ends);
    // Its 29 whole pictures, each once.
    const std::vector<int> shown = picturesShown();
    EXPECT_EQ(28, shown.empty() ? -1 : shown.back());
}

TEST_F(FilmTest, APictureStampedHoursLaterShowsThirtySecondsAfterThePictureBefore) {
    start();
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0], COLOURS[1]};
    spec.jumpSeconds = 1000000;
    play(film("jump.mkv", spec));
    const struct {
        std::int64_t at;
        int picture;
    } steps[] = {{0, 0}, {30000000 - LEAD - 1, 0}, {30000000 - LEAD, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        period(step.at);
        EXPECT_TRUE(near(shown(std::to_string(step.at)).at(512, 384), COLOURS[step.picture]));
        EXPECT_EQ(0, m_observer.ends);
    }
    period(30000000 + 2 * FRAME);
    EXPECT_EQ(1, m_observer.ends);
}

TEST_F(FilmTest, EachFrameShowsThePictureNearestItsTimeEveryOtherOfSixtyASecondAndEveryOneOfFewer) {
    // One second of pictures at each rate, played at the game's 30 frames a second.
    const struct {
        int fps;
        // The picture each frame period shows.
        std::vector<int> shown;
    } rows[] = {
        {60, {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28,
              30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58}},
        {30, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
              15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {25,
         {0, 1, 2, 2, 3, 4, 5, 6, 7, 7, 8, 9, 10, 11, 12, 12, 13, 14, 15, 16, 17, 17, 18, 19, 20, 21, 22, 22, 23, 24}},
        {24,
         {0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 14, 14, 15, 16, 17, 17, 18, 19, 20, 21, 21, 22, 23}},
    };
    std::vector<testsupport::FilmFile> films;
    for (const auto& row : rows) {
        testsupport::FilmSpec spec;
        spec.fps = row.fps;
        spec.colours.assign(static_cast<size_t>(row.fps), 0x3050E0);
        films.push_back({m_dir.file(std::to_string(row.fps) + ".mkv"), spec});
    }
    ASSERT_TRUE(testsupport::makeFilms(films));
    start();
    for (size_t i = 0; i < films.size(); ++i) {
        SCOPED_TRACE(rows[i].fps);
        m_observer.ends = 0;
        play(films[i].path);
        takeTrace();
        std::vector<int> shown;
        int periods = 0;
        for (; m_observer.ends == 0 && periods < 60; ++periods) {
            period(periods * 1000000 / 30);
            const std::vector<int> pictures = picturesShown();
            if (m_observer.ends == 0)
                shown.push_back(pictures.empty() ? -1 : pictures.back());
        }
        EXPECT_EQ(rows[i].shown, shown);
        // It ended at the period of its second's end.
        EXPECT_EQ(31, periods);
    }
}

TEST_F(FilmTest, AnUnpacedLoopWaitsOutTheTicksWhileOnlyTheFilmsSoundIsLeftInsteadOfSpinning) {
    start();
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0]};
    spec.pcm = testsupport::tonePcm16(spec.rate / 2, spec.channels, spec.rate, 440);
    play(film("sound.mkv", spec));
    period(0);
    // The picture has had its time: half a second of sound is left.
    m_clock.now = START + 1000000;
    framework::InputScript script;
    framework::RunLoop loop(*m_shell, m_screen, script, -1, false);
    const long ticks = m_shell->framePeriods() * Shell::frameInterval(30);
    const auto begun = std::chrono::steady_clock::now();
    std::chrono::duration<double> elapsed(0);
    while (m_observer.ends == 0 && elapsed.count() < 30 && loop.turn())
        elapsed = std::chrono::steady_clock::now() - begun;
    EXPECT_EQ(1, m_observer.ends);
    // At most 60 ticks a second of real time, however busy the machine: a
    // loop that spins turns thousands of times a second.
    EXPECT_LE(m_shell->framePeriods() * Shell::frameInterval(30) - ticks,
              static_cast<long>(elapsed.count() * Shell::TICKS_PER_SECOND) + 8);
}

TEST_F(FilmTest, VideoSecondsEndALongerFilmAfterTheirTicks) {
    start();
    testsupport::FilmSpec spec;
    spec.colours.assign(60, 0x20C040);
    m_shell->setVideoSeconds(0.5);
    play(film("long.mkv", spec));
    for (int tick = 0; tick < Shell::TICKS_PER_SECOND / 2; ++tick) {
        m_clock.now += FRAME / 2;
        ticks(1);
    }
    EXPECT_EQ(0, m_observer.ends);
    ticks(1);
    EXPECT_EQ(1, m_observer.ends);
}

TEST_F(FilmTest, OnTheRealClockTheLoopTurnsOnWhileTheDecoderIsHeldAndThePictureShownStays) {
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0], COLOURS[1], COLOURS[2]};
    const std::string path = film("held.mkv", spec);
    const std::unique_ptr<framework::Clock> real = framework::Clock::monotonic();
    m_shell.reset();
    m_shell = std::make_unique<Shell>(m_screen, *real, m_dir.file("data").c_str(), m_dir.path().c_str());
    // The first picture comes, then nothing until the release.
    {
        testsupport::HeldDecoder held(1);
        start();
        play(path);
        framework::InputScript script;
        framework::RunLoop loop(*m_shell, m_screen, script, -1, true);
        // Ten seconds of ticks at most.
        for (int turn = 0; turn < 600 && picturesShown().empty(); ++turn)
            ASSERT_TRUE(loop.turn());
        ASSERT_EQ(std::vector<int>{0}, picturesShown());
        // Half a second of ticks, the whole film's time and more: each turn is a
        // tick of its own, and the picture shown stays.
        const long ticks = m_shell->framePeriods() * Shell::frameInterval(30);
        for (int turn = 0; turn < 30; ++turn)
            ASSERT_TRUE(loop.turn());
        EXPECT_EQ(ticks + 30, m_shell->framePeriods() * Shell::frameInterval(30));
        EXPECT_TRUE(held.holding());
        EXPECT_FALSE(held.timedOut());
        EXPECT_EQ(std::vector<int>{0}, picturesShown());
        EXPECT_EQ(0, m_observer.ends);
        // Its time is over by now: once decoded, the rest ends it.
        held.release();
        for (int turn = 0; turn < 600 && m_observer.ends == 0; ++turn)
            ASSERT_TRUE(loop.turn());
        EXPECT_EQ(1, m_observer.ends);
        EXPECT_FALSE(held.timedOut());
    }
    m_shell.reset();
}

TEST_F(FilmTest, TheSoundsOutputOpensOffTheLoopBeforeTheFirstPictureAndPlaysFromIt) {
    testsupport::FilmSpec spec;
    spec.colours.assign(30, COLOURS[0]);
    spec.pcm = testsupport::tonePcm16(spec.rate, spec.channels, spec.rate, 440);
    const std::string path = film("sound.mkv", spec);
    start();
    takeTrace();
    const std::unique_ptr<framework::Clock> real = framework::Clock::monotonic();
    SlowToOpenDevice::Seen seen;
    framework::MoviePlayback playback(
        m_shell->context(), path.c_str(), FRAME, false, *real,
        [&seen](const audio::AudioConfiguration& layout) -> lang::Ptr<audio::AudioOutput> {
            return new audio::AudioOutput(layout, new SlowToOpenDevice(seen));
        });
    // Frame periods on the real clock until the first picture shows.
    const std::int64_t begun = real->nowMicros();
    bool openedBefore = false;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const bool opened = seen.opened;
        playback.show(real->nowMicros() - begun, m_shell->frames());
        openedBefore = opened;
        return !picturesShown().empty();
    })) << "the film's first picture did not come";
    EXPECT_FALSE(seen.openedOnTheLoop);
    EXPECT_TRUE(openedBefore) << "the turn that showed the first picture waited for the sound's output";
    // The film and its second of sound are over by then at the latest.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return seen.heard ||
               playback.show(real->nowMicros() - begun, m_shell->frames()) == framework::MoviePlayback::STEP_OVER;
    })) << "the film did not end";
    EXPECT_TRUE(seen.heard) << "the film's sound was not played";
}

// The output plays the film's sound on a device with a clock of its own.
pf::Movie::OutputOpener clockedOutput(const lang::Ptr<testsupport::ClockedAudioDevice>& device) {
    return [device](const audio::AudioConfiguration& layout) -> lang::Ptr<audio::AudioOutput> {
        return new audio::AudioOutput(layout, device.ptr());
    };
}

// A film of a white picture at each whole second and dark ones between,
// and a beep of 100 ms at each whole second of the film that its sound
// covers: soundSeconds from late seconds into the film (before it when
// negative), silence between.
testsupport::FilmSpec beepFilm(int seconds, double soundSeconds, double late = 0) {
    testsupport::FilmSpec spec;
    for (int i = 0; i < seconds * spec.fps; ++i)
        spec.colours.push_back(i % spec.fps == 0 ? 0xFFFFFF : 0x202020);
    const int frames = static_cast<int>(soundSeconds * spec.rate);
    const int beep = spec.rate / 10;
    spec.pcm.assign(static_cast<size_t>(frames) * spec.channels * 2, '\0');
    const std::string tone = testsupport::tonePcm16(beep, spec.channels, spec.rate, 1000);
    for (int second = static_cast<int>(std::ceil(late)); second < late + soundSeconds; ++second) {
        const int at = static_cast<int>(std::lround((second - late) * spec.rate));
        if (at + beep <= frames)
            spec.pcm.replace(static_cast<size_t>(at) * spec.channels * 2, tone.size(), tone);
    }
    spec.soundLateSeconds = late;
    return spec;
}

// The beginnings of the beeps in 16-bit stereo PCM of a rate: loud after
// half a second of quiet (lossy sound is never quite silent).
std::vector<std::int64_t> beepBytes(const std::string& pcm, int rate) {
    std::vector<std::int64_t> beeps;
    std::int64_t quiet = rate;
    for (size_t i = 0; i + 2 <= pcm.size(); i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, pcm.data() + i, 2);
        const bool loud = std::abs(sample) > 2000;
        if (loud && quiet >= rate)
            beeps.push_back(static_cast<std::int64_t>(i));
        quiet = loud ? 0 : quiet + 1;
    }
    return beeps;
}

// A film played on the clocked device, as the device's clock saw it.
struct Watched {
    // When the first picture and each second's white one showed.
    std::int64_t first = -1;
    int firstNumber = -1;
    std::vector<std::int64_t> flashes;
    // When each beep that was played began.
    std::vector<std::int64_t> beeps;
    // The most pictures passed over in a row.
    int passedOver = 0;
    // When the film was over.
    std::int64_t end = -1;
};

class ClockedFilmTest : public FilmTest {
protected:
    // Plays the film one frame period after another, each moving the
    // device's clock on by what step says (a frame period when there is
    // none), as long as three times its length at most.
    Watched watch(const std::string& path, const testsupport::FilmSpec& spec,
                  const std::function<std::int64_t(std::int64_t now)>& step = nullptr, PacketGate* gate = nullptr) {
        Watched watched;
        framework::MoviePlayback playback(m_shell->context(), path.c_str(), FRAME, false, m_clock,
                                          clockedOutput(m_device));
        takeTrace();
        // The film starts with its first picture decoded, the device's clock standing still.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            playback.show(m_device->nowMicros(), m_shell->frames());
            return m_device->fed();
        })) << "the film's sound did not start";
        const std::int64_t length = static_cast<std::int64_t>(spec.colours.size()) * 1000000 / spec.fps;
        int last = -1;
        framework::MoviePlayback::Step shown = framework::MoviePlayback::STEP_SHOWING;
        for (int period = 0; period < 3 * length / FRAME && shown != framework::MoviePlayback::STEP_OVER; ++period) {
            m_device->advance(step ? step(m_device->nowMicros()) : FRAME);
            // A decoder that waits for room is no longer gated: once is a fault, and no reason to wait on.
            if (gate && !gate->settle(length - FRAME)) {
                ADD_FAILURE() << "the decoder did not read what it could by " << m_device->nowMicros();
                gate = nullptr;
            }
            // The feeder refills before the next period, as a feeder on time does.
            EXPECT_TRUE(testsupport::waitUntil([&] { return m_device->fed(); }, nullptr, testsupport::PROMPT_SECONDS));
            shown = playback.show(m_device->nowMicros(), m_shell->frames());
            const std::vector<int> pictures = picturesShown();
            if (pictures.empty() || pictures.back() == last)
                continue;
            if (watched.first < 0) {
                watched.first = m_device->nowMicros();
                watched.firstNumber = pictures.front();
            }
            watched.passedOver = std::max(watched.passedOver, pictures.back() - last - 1);
            last = pictures.back();
            while (last >= spec.fps * static_cast<int>(watched.flashes.size()))
                watched.flashes.push_back(m_device->nowMicros());
        }
        EXPECT_EQ(framework::MoviePlayback::STEP_OVER, shown);
        watched.end = m_device->nowMicros();
        for (std::int64_t byte : beepBytes(m_device->given(), spec.rate)) {
            const std::int64_t at = m_device->playedAt(byte);
            if (at >= 0)
                watched.beeps.push_back(at);
        }
        return watched;
    }

    // Each beep played began within micros of the white picture nearest it.
    static void expectInStep(const Watched& watched, std::int64_t micros) {
        ASSERT_FALSE(watched.flashes.empty());
        for (std::int64_t beep : watched.beeps) {
            std::int64_t nearest = watched.flashes.front();
            for (std::int64_t flash : watched.flashes)
                if (std::abs(flash - beep) < std::abs(nearest - beep))
                    nearest = flash;
            EXPECT_NEAR(nearest, beep, micros) << "the beep played at " << beep;
        }
    }

    lang::Ptr<testsupport::ClockedAudioDevice> m_device = new testsupport::ClockedAudioDevice;
};

TEST_F(ClockedFilmTest,
       EachSecondsPictureShowsWithItsBeepAsTheDevicePlaysItAndTheFilmKeepsItsPaceWhenTheDeviceDoesNot) {
    const int seconds = 5;
    const testsupport::FilmSpec spec = beepFilm(seconds, seconds);
    const std::string path = film("beeps.mkv", spec);
    start();
    const std::int64_t length = seconds * 1000000;
    const struct {
        const char* name;
        std::function<std::int64_t(std::int64_t)> step;
        // Beeps played, and how near their pictures.
        size_t beeps;
        std::int64_t near;
        // The most pictures passed over in a row; how long the film took at most.
        int passedOver;
        std::int64_t length;
    } rows[] = {
        // The film ends once its sound, the output's queue of a quarter second after its last picture, is heard.
        {"steady", nullptr, 5, 20000, 0, length + 300000},
        // The device's reading leaps two frame periods as the film's sound
        // begins: no frame falls nearer the first beep than one period on.
        {"a leap as it begins",
         [](std::int64_t now) { return now >= 220000 && now < 220000 + FRAME ? 2 * FRAME : FRAME; }, 5, FRAME, 1,
         length + 300000},
        // The device's clock jumps 600 ms, more than its queue holds: it runs dry for 300 ms.
        {"dry for 300 ms", [](std::int64_t now) { return now >= 2500000 && now < 2500000 + FRAME ? 600000 : FRAME; }, 5,
         20000, 600000 / FRAME, length + 600000},
        // As a sound server's sink suspended before the film and resumed 2 s
        // in: the sound moves to meet the pictures, heard from the third
        // beep on, after the queue of silence the device held.
        {"standing for its first 2 s",
         [this](std::int64_t now) {
             m_device->setStanding(now < 2000000);
             return FRAME;
         },
         2, 45000, 2, length * 12 / 10},
        {"standing from 3 s in for 1 s",
         [this](std::int64_t now) {
             m_device->setStanding(now >= 3000000 && now < 4000000);
             return FRAME;
         },
         4, 45000, 2, length * 12 / 10},
        {"gone 2.5 s in",
         [this](std::int64_t now) {
             if (now >= 2500000)
                 m_device->lose();
             return FRAME;
         },
         3, 20000, 2, length * 12 / 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_device = new testsupport::ClockedAudioDevice;
        const Watched watched = watch(path, spec, row.step);
        // The first picture, within half a second, whatever the device does.
        EXPECT_EQ(0, watched.firstNumber);
        EXPECT_LE(watched.first, 500000);
        EXPECT_EQ(static_cast<size_t>(seconds), watched.flashes.size());
        EXPECT_EQ(row.beeps, watched.beeps.size());
        expectInStep(watched, row.near);
        EXPECT_LE(watched.passedOver, row.passedOver);
        EXPECT_LE(watched.end - watched.first, row.length);
        // A device that is gone is given nothing: its clips are not rushed through.
        EXPECT_EQ(0, m_device->givenWhileLost());
    }
}

TEST_F(ClockedFilmTest, SoundThatStartsBeforeOrAfterThePicturesIsHeardWithThemAndNoneOfItIsLost) {
    const int seconds = 4;
    const struct {
        const char* name;
        double late;
        const char* pictures;
        const char* sound;
        const char* container;
    } rows[] = {
        {"a second late", 1, "libvpx", "pcm_s16le", "matroska"},
        {"0.3 s late", 0.3, "libvpx", "pcm_s16le", "matroska"},
        {"0.5 s early", -0.5, "libvpx", "pcm_s16le", "matroska"},
        {"WebM and Vorbis a second late", 1, "libvpx", "libvorbis", "webm"},
        {"MP4 and AAC a second late", 1, "libx264", "aac", "mp4"},
    };
    std::vector<testsupport::FilmFile> films;
    for (const auto& row : rows) {
        testsupport::FilmSpec spec = beepFilm(seconds, seconds - std::max(row.late, 0.0), row.late);
        spec.pictureCodec = row.pictures;
        spec.soundCodec = row.sound;
        spec.container = row.container;
        films.push_back({m_dir.file(std::string(row.name) + ".film"), spec});
    }
    ASSERT_TRUE(testsupport::makeFilms(films));
    start();
    for (const testsupport::FilmFile& film : films) {
        SCOPED_TRACE(film.path);
        m_device = new testsupport::ClockedAudioDevice;
        const Watched watched = watch(film.path, film.spec);
        // Every beep of the film's time: those of the sound before the pictures are before the film.
        EXPECT_EQ(static_cast<size_t>(seconds - std::ceil(std::max(film.spec.soundLateSeconds, 0.0))),
                  watched.beeps.size());
        expectInStep(watched, 20000);
        // The very samples of the film's time, in order, the silence put in before and after left out.
        if (film.spec.soundCodec == "pcm_s16le") {
            const std::int64_t cut =
                std::max<std::int64_t>(0, std::lround(-film.spec.soundLateSeconds * film.spec.rate)) * 4;
            EXPECT_EQ(soundingFrames(film.spec.pcm.substr(static_cast<size_t>(cut))),
                      soundingFrames(m_device->given()));
        }
    }
}

TEST_F(ClockedFilmTest, ADecoderSlowerThanRealTimeLosesNoneOfTheSoundAndKeepsThePicturesWithIt) {
    const int seconds = 4;
    const testsupport::FilmSpec spec = beepFilm(seconds, seconds);
    const std::string path = film("beeps.mkv", spec);
    start();
    const struct {
        double speed;
        // How long the film takes at most, in its lengths.
        double length;
    } rows[] = {{0.8, 1.3}, {0.6, 1.8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.speed);
        m_device = new testsupport::ClockedAudioDevice;
        PacketGate gate(m_device, row.speed, 100000);
        const Watched watched = watch(path, spec, nullptr, &gate);
        EXPECT_EQ(static_cast<size_t>(seconds), watched.beeps.size());
        expectInStep(watched, 45000);
        EXPECT_LE(watched.end - watched.first, static_cast<std::int64_t>(seconds * 1000000 * row.length));
        EXPECT_EQ(soundingFrames(spec.pcm), soundingFrames(m_device->given()));
    }
}

TEST_F(ClockedFilmTest, PicturesAfterTheEndOfTheirSoundKeepTheirPaceAndTheFilmItsLength) {
    const int seconds = 4;
    const testsupport::FilmSpec spec = beepFilm(seconds, seconds / 2);
    const std::string path = film("half.mkv", spec);
    start();
    // The decoder keeps a fifth of a second ahead of the device, whose queue
    // plays a quarter of a second: when the sound runs out it has decoded
    // pictures past it, but not the room for them nor half a second on.
    PacketGate gate(m_device, 1, 200000);
    const Watched watched = watch(path, spec, nullptr, &gate);
    EXPECT_EQ(static_cast<size_t>(seconds / 2), watched.beeps.size());
    expectInStep(watched, 20000);
    EXPECT_EQ(0, watched.passedOver);
    EXPECT_LE(watched.end - watched.first, seconds * 1000000 + 2 * FRAME);
}

// A device whose close takes until the test lets it go, and tells on which thread it closed.
class SlowToCloseDevice : public audio::SilentAudioDevice {
public:
    struct Seen {
        std::mutex mutex;
        std::condition_variable changed;
        bool closing = false;
        bool released = false;
        bool closed = false;
        std::thread::id thread;
    };

    explicit SlowToCloseDevice(std::shared_ptr<Seen> seen) : m_seen(std::move(seen)) {}

    void stop() override {
        SilentAudioDevice::stop();
        std::unique_lock<std::mutex> lock(m_seen->mutex);
        m_seen->closing = true;
        m_seen->thread = std::this_thread::get_id();
        m_seen->changed.notify_all();
        m_seen->changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_seen->released; });
        m_seen->closed = true;
        m_seen->changed.notify_all();
    }

private:
    std::shared_ptr<Seen> m_seen;
};

TEST_F(FilmTest, TheFilmsSoundOutputClosesOffTheLoopAfterTheFilm) {
    testsupport::FilmSpec spec;
    spec.colours.assign(3, COLOURS[0]);
    spec.pcm = testsupport::tonePcm16(spec.rate / 10, spec.channels, spec.rate, 440);
    const std::string path = film("short.mkv", spec);
    start();
    const std::unique_ptr<framework::Clock> real = framework::Clock::monotonic();
    const auto seen = std::make_shared<SlowToCloseDevice::Seen>();
    auto playback = std::make_unique<framework::MoviePlayback>(
        m_shell->context(), path.c_str(), FRAME, false, *real,
        [seen](const audio::AudioConfiguration& layout) -> lang::Ptr<audio::AudioOutput> {
            return new audio::AudioOutput(layout, new SlowToCloseDevice(seen));
        });
    const std::int64_t begun = real->nowMicros();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return playback->show(real->nowMicros() - begun, m_shell->frames()) == framework::MoviePlayback::STEP_OVER;
    })) << "the film did not end";
    // The film is dropped, as the shell drops it at its end: its output's close has begun elsewhere, or not yet.
    playback.reset();
    std::unique_lock<std::mutex> lock(seen->mutex);
    EXPECT_FALSE(seen->closed) << "the film's output closed on the loop";
    ASSERT_TRUE(seen->changed.wait_for(lock, std::chrono::seconds(30), [&] { return seen->closing; }));
    EXPECT_NE(std::this_thread::get_id(), seen->thread);
    seen->released = true;
    seen->changed.notify_all();
}

// SIGTERM and SIGINT wait for the loop's turn in this thread while it lives.
class CaughtTerminationSignals {
public:
    CaughtTerminationSignals() {
        pthread_sigmask(SIG_SETMASK, nullptr, &m_mask);
        framework::RunLoop::catchTerminationSignals();
    }
    ~CaughtTerminationSignals() { pthread_sigmask(SIG_SETMASK, &m_mask, nullptr); }
    CaughtTerminationSignals(const CaughtTerminationSignals&) = delete;
    CaughtTerminationSignals& operator=(const CaughtTerminationSignals&) = delete;

private:
    sigset_t m_mask;
};

TEST_F(FilmTest, WhileTheFilmsProbeIsHeldTheLoopTurnsOnAndATermSignalEndsTheGameAtTheNextTurn) {
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0]};
    const std::string path = film("probe.mkv", spec);
    const std::unique_ptr<framework::Clock> real = framework::Clock::monotonic();
    const struct {
        const char* name;
        framework::Clock* clock;
        // Display ticks a turn.
        int ticks;
    } rows[] = {
        {"real clock", real.get(), 1},
        // The period waits for the film's first picture; the loop turns all the same.
        {"virtual clock", &m_clock, 0},
    };
    const CaughtTerminationSignals caught;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_shell.reset();
        m_shell = std::make_unique<Shell>(m_screen, *row.clock, m_dir.file("data").c_str(), m_dir.path().c_str());
        testsupport::HeldDecoder held(0, testsupport::HeldDecoder::STAGE_PROBE);
        start();
        play(path);
        // Not on this thread, the loop's.
        ASSERT_EQ("", held.waitForHold());
        framework::InputScript script;
        framework::RunLoop loop(*m_shell, m_screen, script, -1, false);
        const long ticks = m_shell->framePeriods() * Shell::frameInterval(30);
        for (int turn = 0; turn < 30; ++turn)
            ASSERT_TRUE(loop.turn());
        EXPECT_EQ(ticks + 30 * row.ticks, m_shell->framePeriods() * Shell::frameInterval(30));
        EXPECT_TRUE(held.holding());
        EXPECT_TRUE(picturesShown().empty());
        pthread_kill(pthread_self(), SIGTERM);
        EXPECT_FALSE(loop.turn());
        EXPECT_EQ(128 + SIGTERM, m_shell->exitCode());
        m_shell->terminate();
        // The game is gone while the probe is still held.
        EXPECT_TRUE(held.holding());
        held.release();
        // The next row's latch is not this film's.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !held.holding(); }));
        EXPECT_FALSE(held.timedOut());
    }
    m_shell.reset();
}

TEST_F(FilmTest, ADecoderHeldJustShortOfTheLimitLetsTheFilmPlayToItsEndAndOneHeldForItEndsIt) {
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0], COLOURS[1], COLOURS[2]};
    const std::string path = film("held.mkv", spec);
    const struct {
        const char* name;
        // How long the clock runs on while the decoder is held.
        std::int64_t held;
        std::string said;
    } rows[] = {
        {"a period short", 60000000 - FRAME, ""},
        {"the limit", 60000000, "kivo: Cannot play the film " + path + ": its decoder gave nothing in 60 seconds\n"},
    };
    // The clock stands for the real one: nothing waits on the decoder.
    m_clock.virtualTime = false;
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_observer.ends = 0;
        testsupport::HeldDecoder held(1);
        play(path);
        takeTrace();
        testing::internal::CaptureStderr();
        for (int i = 0; i < 1000 && picturesShown().empty(); ++i) {
            period(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(std::vector<int>{0}, picturesShown());
        for (std::int64_t at = FRAME; m_observer.ends == 0; at = std::min(at + FRAME, row.held)) {
            period(at);
            if (at == row.held)
                break;
        }
        // A film that ended with its decoder held did not wait for it.
        EXPECT_EQ(row.said.empty() ? 0 : 1, m_observer.ends);
        EXPECT_TRUE(held.holding());
        held.release();
        for (int i = 0; i < 1000 && m_observer.ends == 0; ++i) {
            period(row.held);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(1, m_observer.ends);
        EXPECT_EQ(row.said, testing::internal::GetCapturedStderr());
        EXPECT_FALSE(held.timedOut());
        m_clock.now += 120000000;
    }
}

TEST_F(FilmTest, OnTheVirtualClockAHeldDecoderIsGivenUpAfterSixtySecondsOfRealTime) {
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0], COLOURS[1], COLOURS[2]};
    const std::string path = film("held.mkv", spec);
    // Real time, which goes on while the virtual clock stands for the period that waits.
    ManualClock real;
    real.virtualTime = false;
    m_shell->setRealClock(real);
    const struct {
        const char* name;
        std::int64_t held;
        std::string said;
    } rows[] = {
        {"a microsecond short", 60000000 - 1, ""},
        {"the limit", 60000000, "kivo: Cannot play the film " + path + ": its decoder gave nothing in 60 seconds\n"},
    };
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_observer.ends = 0;
        testsupport::HeldDecoder held(1);
        play(path);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(testsupport::waitUntil([&] { return held.holding(); }));
        // The period that waits for the decoder, which has given all it will.
        bool waiting = false;
        for (int tick = 0; tick < 10 && !waiting; ++tick)
            waiting = !m_shell->tick();
        ASSERT_TRUE(waiting);
        real.now += row.held;
        EXPECT_EQ(row.said.empty(), !m_shell->tick());
        EXPECT_EQ(row.said.empty() ? 0 : 1, m_observer.ends);
        held.release();
        for (std::int64_t at = FRAME; m_observer.ends == 0 && at < 10 * FRAME; at += FRAME)
            period(at);
        EXPECT_EQ(1, m_observer.ends);
        EXPECT_EQ(row.said, testing::internal::GetCapturedStderr());
    }
    m_shell.reset();
}

TEST_F(FilmTest, OnAVirtualClockAPeriodHeldForItsPictureReadsTheClockOnceAndEveryPictureShowsOnce) {
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    const std::string path = film("colours.mkv", spec);
    // Every reading moves it on a period: a period read again while it waits would skip pictures.
    const std::unique_ptr<framework::Clock> clock = framework::Clock::fixedStep(FRAME);
    m_shell.reset();
    m_shell = std::make_unique<Shell>(m_screen, *clock, m_dir.file("data").c_str(), m_dir.path().c_str());
    {
        // Two pictures come, then nothing until the release.
        testsupport::HeldDecoder held(2);
        start();
        play(path);
        takeTrace();
        ASSERT_TRUE(testsupport::waitUntil([&] { return held.holding(); }));
        bool waiting = false;
        for (int tick = 0; tick < 10 && !waiting; ++tick)
            waiting = !m_shell->tick();
        ASSERT_TRUE(waiting);
        const long periods = m_shell->framePeriods();
        for (int turn = 1; turn < 50; ++turn)
            ASSERT_FALSE(m_shell->tick());
        EXPECT_EQ(periods, m_shell->framePeriods());
        held.release();
        for (int tick = 0; tick < 60 && m_observer.ends == 0; ++tick)
            ticks(1);
    }
    EXPECT_EQ(1, m_observer.ends);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), picturesShown());
    m_shell.reset();
}

TEST_F(FilmTest, WhileAFilmIsShownItTakesEveryTouchAndKeyAndTheGameGetsNoneUntilItIsDismissed) {
    testsupport::FilmSpec spec;
    spec.colours.assign(30, COLOURS[2]);
    const std::string path = film("input.mkv", spec);
    start();
    play(path);
    // The film's first second of frame periods, and after it.
    const long f = m_shell->framePeriods();
    const auto at = [f](long period, const std::string& command) {
        return std::to_string(f + period) + " " + command + "\n";
    };
    framework::InputScript script;
    script.parse(at(3, "key down ESCAPE") + at(4, "key up ESCAPE") + at(5, "touch down 1 500 400") +
                 at(6, "touch up 1 500 400") + at(7, "touch down 2 300 300") + at(8, "wheel 2") +
                 at(9, "touch move 2 310 300") + at(50, "touch move 2 320 300") + at(51, "touch up 2 320 300") +
                 at(52, "touch down 1 100 100") + at(53, "touch up 1 100 100"));
    framework::RunLoop loop(*m_shell, m_screen, script, -1, false);
    takeTrace();
    for (int turn = 0; turn < 1000 && m_shell->framePeriods() < f + 60; ++turn) {
        m_clock.now += FRAME / 2;
        ASSERT_TRUE(loop.turn());
    }
    ASSERT_EQ(1, m_observer.ends);
    // The game heard of nothing until the film had gone, and then only of the touch begun after it.
    std::vector<std::string> game;
    bool dismissed = false;
    for (const std::string& line : takeTrace()) {
        dismissed = dismissed || line == "shell movie dismissed";
        if (line.compare(0, 4, "app ") == 0)
            game.push_back((dismissed ? "after: " : "during: ") + line);
    }
    EXPECT_EQ((std::vector<std::string>{"after: app touchBegan 1 100 100", "after: app mouseMove 100 100",
                                        "after: app keyDown LBUTTON", "after: app touchEnded 1 100 100",
                                        "after: app mouseMove 100 100", "after: app keyUp LBUTTON"}),
              game);
}

} // namespace

} // namespace frameworktest
