#pragma once

#include <lang/Ptr.h>
#include <lang/String.h>

#include <cstdint>

namespace audio {
class AudioOutput;
}

namespace gr {
class Context;
class Image;
} // namespace gr

namespace pf {
class Movie;
}

namespace framework {

// One film the shell shows: its pictures drawn full screen through the
// render context, letterboxed, and presented like the game's frames; its sound
// through an audio output of its own, as the game's is stopped meanwhile.
// Main thread only.
class MoviePlayback {
public:
    // Opens the file and starts decoding it; tickMicros is the shell's frame
    // period. Throws io::IOException when the film cannot be played; when no
    // audio output can be had it plays silent, after a line on stderr.
    MoviePlayback(gr::Context* context, const lang::String& path, std::int64_t tickMicros);
    ~MoviePlayback();
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    // One frame period at the shell's clock reading (the first one starts
    // the film and its sound), with the number of frames presented so far:
    // draws and presents the picture due when it is another one. A picture
    // is due from half a period before its time, so that a film of the frame
    // rate shows every picture once whatever its stamps' rounding. False once
    // the last picture has had its time and the sound has been heard. Throws
    // io::IOException when the film cannot be decoded on.
    bool show(std::int64_t nowMicros, int framesPresented);
    // The last picture has had its time and the sound is still being heard.
    bool onlySoundLeft() const { return m_picturesOver; }

private:
    void draw(int framesPresented);

    lang::Ptr<gr::Context> m_context;
    lang::Ptr<pf::Movie> m_movie;
    lang::Ptr<gr::Image> m_image;
    lang::Ptr<audio::AudioOutput> m_output;
    const std::int64_t m_tickMicros;
    int m_soundId = -1;
    bool m_started = false;
    bool m_picturesOver = false;
    std::int64_t m_start = 0;
    int m_shown = -1;
    // The frames presented once this film's last picture was, and the screen's size then.
    int m_framesAfterLast = -1;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
};

} // namespace framework
