// A film picture shown as the shell shows it (taken from the decoder,
// uploaded, drawn full screen letterboxed and presented, the GL pipeline
// finished as on the display-less screen) beside the same picture's decode
// alone by FFmpeg (as `ffmpeg -f null` decodes), over the intro film: each
// iteration shows, or decodes, all its pictures. llvmpipe rasterises on the
// calling thread here (support/HeadlessGL.h), so the drawing's software
// rasterisation counts in the show; the decoder's thread counts in neither.
//
// Then the loop's longest turn while the film plays in real time, with its
// decoder slower than real time beside one at its own pace: the loop never
// waits for the decoder, so neither comes near a frame period. The first
// picture's turn is counted apart: llvmpipe compiles the film's drawing then.
// Both count that turn, where the film's sound starts (its output opened
// before, on the decoder's thread).
#include "MoviePlayback.h"

#include "support/HeadlessGL.h"

#include <framework/App.h>
#include <framework/Clock.h>
#include <framework/ScreenFramebuffer.h>
#include <framework/Shell.h>
#include <gr/Context.h>
#include <gr/createContext.h>
#include <pf/Movie.h>

#include <GLES/gl.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using framework::Shell;

constexpr std::int64_t TICK = 1000000 / 30;
// Three seconds at 30 a second.
constexpr int PICTURES = 90;

// FFmpeg's decoder alone on the film's pictures, on this thread, as the player's decoder is set up.
class RawDecoder {
public:
    RawDecoder() {
        if (avformat_open_input(&m_format, KIVO_FILM, nullptr, nullptr) < 0 ||
            avformat_find_stream_info(m_format, nullptr) < 0)
            throw std::runtime_error("cannot read " KIVO_FILM);
        const AVCodec* codec = nullptr;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (m_stream < 0)
            throw std::runtime_error("no pictures in " KIVO_FILM);
        m_codec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar);
        m_codec->thread_count = 1;
        if (avcodec_open2(m_codec, codec, nullptr) < 0)
            throw std::runtime_error("cannot decode " KIVO_FILM);
    }
    ~RawDecoder() {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
    }
    RawDecoder(const RawDecoder&) = delete;
    RawDecoder& operator=(const RawDecoder&) = delete;

    // Every picture of the film from its start; how many.
    __attribute__((noinline)) int decodeFilm() {
        int pictures = 0;
        while (av_read_frame(m_format, m_packet) >= 0) {
            if (m_packet->stream_index == m_stream && avcodec_send_packet(m_codec, m_packet) >= 0)
                while (avcodec_receive_frame(m_codec, m_frame) >= 0)
                    ++pictures;
            av_packet_unref(m_packet);
        }
        avcodec_send_packet(m_codec, nullptr);
        while (avcodec_receive_frame(m_codec, m_frame) >= 0)
            ++pictures;
        avcodec_flush_buffers(m_codec);
        av_seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BACKWARD);
        return pictures;
    }

private:
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = av_packet_alloc();
    AVFrame* m_frame = av_frame_alloc();
    int m_stream = -1;
};

void BM_FilmDecode(benchmark::State& state) {
    RawDecoder decoder;
    for (auto _ : state)
        if (decoder.decodeFilm() != PICTURES)
            state.SkipWithError("the film does not have its pictures");
    state.SetItemsProcessed(state.iterations() * PICTURES);
}

// Frames presented.
int g_presented = 0;
// How long each decoder waits before each packet.
std::atomic<std::chrono::milliseconds> sg_packetDelay{std::chrono::milliseconds(0)};

// What the display-less screen does with a frame.
void finish() {
    glFinish();
    ++g_presented;
}

// The film's frame periods on a virtual clock, each showing its next picture
// once decoded, nothing else in between.
__attribute__((noinline)) void showFilm(framework::MoviePlayback& playback) {
    for (int tick = 0; tick < PICTURES; ++tick)
        while (playback.show(tick * TICK, tick) == framework::MoviePlayback::STEP_WAITING)
            playback.waitForDecoder(TICK);
}

// The shell's screen: the game's frame buffer in a context of its own.
struct Screen {
    Screen() {
        // The film's sound plays on OpenAL Soft's device without output.
        setenv("ALSOFT_DRIVERS", "null", 0);
    }

    testsupport::HeadlessGL gl{Shell::SCREEN_WIDTH, Shell::SCREEN_HEIGHT};
    // The game's screen: it keeps the configuration's colour bits and depth buffer.
    const framework::App::Configuration config;
    framework::ScreenFramebuffer framebuffer{Shell::SCREEN_WIDTH, Shell::SCREEN_HEIGHT, config.bits,
                                             config.depthbuffer};
    lang::Ptr<gr::Context> context = gr::createContext(Shell::SCREEN_WIDTH, Shell::SCREEN_HEIGHT, 3, finish);
};

// llvmpipe compiles the film's drawing the first time it draws it in a
// process, or takes it from its cache on disk when that is warm: one picture
// shown first, uncounted, so that every run counts the same.
void warmUp(Screen& screen, framework::Clock& realClock) {
    framework::MoviePlayback playback(screen.context, KIVO_FILM, TICK, true, realClock);
    while (playback.show(0, 0) == framework::MoviePlayback::STEP_WAITING)
        playback.waitForDecoder(TICK);
}

void BM_FilmShow(benchmark::State& state) {
    Screen screen;
    const std::unique_ptr<framework::Clock> realClock = framework::Clock::monotonic();
    warmUp(screen, *realClock);
    std::unique_ptr<framework::MoviePlayback> playback;
    for (auto _ : state) {
        state.PauseTiming();
        playback.reset();
        playback = std::make_unique<framework::MoviePlayback>(screen.context, KIVO_FILM, TICK, true, *realClock);
        state.ResumeTiming();
        showFilm(*playback);
    }
    state.SetItemsProcessed(state.iterations() * PICTURES);
}

// The intro film played on the real clock, one frame period a turn, its
// decoder held back the argument's milliseconds before each of its packets:
// at 20, 243 packets take 4.9 s, for a film of 3 s. Counts the longest turn
// after the first picture's, and that one.
void BM_FilmTurns(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Screen screen;
    sg_packetDelay = std::chrono::milliseconds(state.range(0));
    pf::Movie::setPacketHook([](std::int64_t) { std::this_thread::sleep_for(sg_packetDelay.load()); });
    const std::unique_ptr<framework::Clock> realClock = framework::Clock::monotonic();
    double first = 0;
    double longest = 0;
    int turns = 0;
    for (auto _ : state) {
        framework::MoviePlayback playback(screen.context, KIVO_FILM, TICK, false, *realClock);
        const Clock::time_point start = Clock::now();
        bool shown = false;
        for (Clock::time_point next = start;; ++turns) {
            const Clock::time_point begun = Clock::now();
            const auto now = std::chrono::duration_cast<std::chrono::microseconds>(begun - start).count();
            const int frames = g_presented;
            const bool over = playback.show(now, frames) == framework::MoviePlayback::STEP_OVER;
            const double took = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
            if (!shown && g_presented > frames)
                first = took;
            else
                longest = std::max(longest, took);
            shown = shown || g_presented > frames;
            if (over)
                break;
            next += std::chrono::microseconds(TICK);
            std::this_thread::sleep_until(next);
        }
    }
    pf::Movie::setPacketHook(nullptr);
    state.counters["first_picture_turn_ms"] = first;
    state.counters["longest_turn_ms"] = longest;
    state.counters["frame_period_ms"] = TICK / 1000.0;
    state.counters["turns"] = turns;
}

BENCHMARK(BM_FilmDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmTurns)->Arg(0)->Arg(20)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
