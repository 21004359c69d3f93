#pragma once

#include <audio/AudioOutput.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <pf/Movie.h>

#include <cstdint>

namespace gr {
class Context;
class Image;
} // namespace gr

namespace framework {

class Clock;

// One film the shell shows: its pictures drawn full screen through the
// render context, letterboxed, and presented like the game's frames; its sound
// through an audio output of its own, as the game's is stopped meanwhile,
// opened on the decoder's thread. Main thread only.
class MoviePlayback {
public:
    // What a frame period did.
    enum Step {
        STEP_SHOWING,
        // The picture due is not decoded yet, and the shell's clock is a
        // virtual one: the period is to be shown again at the same time.
        STEP_WAITING,
        // The last picture and the sound have had their time, and the sound has been heard.
        STEP_OVER,
    };

    // Opens the file and starts reading and decoding it on the decoder's
    // thread; tickMicros is the shell's frame period. On a virtual clock (time
    // passes only as the program reads it) each period waits for its picture,
    // so that runs repeat, and a wait on a stuck decoder is measured on
    // realClock (not owned; it outlives the playback); on a real one none
    // waits, and a film with sound keeps to its sound as the output's device
    // plays it while that moves; while the device stands still (for
    // STAND_PERIODS) the film goes on in real time from where it stood,
    // until the sound, moved to meet it, is heard again, and once the device
    // is gone it plays on silent. Throws io::IOException when the file cannot
    // be opened; when no audio output can be had the film plays silent, after
    // a line on stderr, for as long as it would with its sound. openOutput
    // opens the sound's output; by default the platform's.
    MoviePlayback(gr::Context* context, const lang::String& path, std::int64_t tickMicros, bool virtualClock,
                  Clock& realClock, pf::Movie::OutputOpener openOutput = platformOutput);
    ~MoviePlayback();
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    // One frame period at the shell's clock reading, with the number of
    // frames presented so far: draws and presents the picture for the period
    // when it is another one, the decoded picture nearest the period's time
    // (pf::Movie::poll). The film and its sound start at the period that has
    // its first picture. Throws io::IOException when the film cannot be
    // played or decoded on, or its decoder has given nothing for
    // pf::Movie::STUCK_MICROS while the film waited on it (of the clock's
    // time, or of realClock's on a virtual clock).
    Step show(std::int64_t nowMicros, int framesPresented);
    // After STEP_WAITING: waits at most micros for the decoder.
    void waitForDecoder(std::int64_t micros);
    // The last picture and the sound have had their time and the sound is still being heard.
    bool onlySoundLeft() const { return m_filmOver; }

    // How long the device plays nothing before the film's clock goes on
    // without it: a few frame periods, far longer than any device takes
    // between two readings of what it played.
    static constexpr int STAND_PERIODS = 6;

private:
    static lang::Ptr<audio::AudioOutput> platformOutput(const audio::AudioConfiguration& layout);

    // The film's clock and its sound start at the reading.
    void start(std::int64_t nowMicros);
    // Where the film is at the reading since its start: on a real clock with
    // sound, where its sound is as the device plays it (before the start
    // while the output's queue plays what was before it).
    std::int64_t filmTime(std::int64_t nowMicros);
    // The film's time at byte played of the sound, heard at the reading.
    std::int64_t heardAt(std::int64_t nowMicros, std::int64_t played);
    // Whether the output's device has played nothing for STAND_PERIODS up
    // to the reading of real time.
    bool deviceStands(std::int64_t realMicros);
    // The device is gone: the film goes on without sound.
    void dropOutput(std::int64_t nowMicros);
    void draw(int framesPresented);

    lang::Ptr<gr::Context> m_context;
    lang::Ptr<pf::Movie> m_movie;
    lang::Ptr<gr::Image> m_image;
    lang::Ptr<audio::AudioOutput> m_output;
    const std::int64_t m_tickMicros;
    const bool m_virtualClock;
    Clock& m_realClock;
    int m_soundId = -1;
    // Bytes of the sound in half a frame period.
    std::int64_t m_halfPeriodBytes = 0;
    // The period on the film's clock: shorter where the sound is held back
    // within it, so that no picture shows before its sound.
    std::int64_t m_span;
    bool m_started = false;
    bool m_filmOver = false;
    // The reading at the film's start, on real time.
    std::int64_t m_start = 0;
    // The film's clock follows the sound as the device plays it.
    bool m_followsSound = true;
    // The film's time at the sound last played, and the reading then.
    bool m_heard = false;
    std::int64_t m_heardTime = 0;
    std::int64_t m_heardAt = 0;
    // What the output's device had played when it last moved on, and the reading then.
    std::int64_t m_devicePlayed = -1;
    std::int64_t m_deviceMovedAt = 0;
    int m_shown = -1;
    // The frames presented once this film's last picture was, and the screen's size then.
    int m_framesAfterLast = -1;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
};

} // namespace framework
