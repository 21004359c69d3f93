#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

#include <lang/String.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace audio {
class AudioClip;
class AudioOutput;
struct AudioConfiguration;
} // namespace audio

namespace io {
class InputStream;
}

namespace pf {

class MovieQueue;

// A movie file decoded on a thread of its own: its pictures in RGBA and its
// sound as a clip for an audio output. The decoder keeps at most
// PICTURES_AHEAD pictures and a second of sound ahead of what has been taken,
// and waits for room meanwhile. Containers: Matroska/WebM, Ogg and
// QuickTime/MP4; pictures in VP8, VP9, Theora, H.264 or MPEG-4, sound in
// Vorbis, Opus, AAC, MP3, FLAC or 16-bit PCM. Main thread only, apart from
// the sound clip, which the output's feeder reads.
class Movie : public lang::Object {
public:
    // Pictures larger on either side are scaled down to fit, keeping their aspect.
    static constexpr int MAX_SIDE = 1024;
    static constexpr int PICTURES_AHEAD = 16;
    // How long a player waits on a decoder that gives neither a picture nor
    // sound before it gives the film up: far longer than any machine needs
    // for one picture. A long gap between pictures is no such wait while
    // the sound goes on.
    static constexpr std::int64_t STUCK_MICROS = 60000000;

    // What poll found.
    enum Progress {
        // The current picture is the one due.
        PROGRESS_DUE,
        // The decoder has not decoded as far as the time yet: the current
        // picture is the best of those decoded (there is none before the first).
        PROGRESS_BEHIND,
        // The film's end has come: its last picture and its sound have had their time.
        PROGRESS_OVER,
    };

    // Opens an output for the sound's layout, on the decoder's thread; throws
    // lang::Throwable when it cannot.
    using OutputOpener = std::function<lang::Ptr<audio::AudioOutput>(const audio::AudioConfiguration&)>;

    // Never waits: the stream is held, and read only by the decoder's thread,
    // which reads the movie's header, probes its streams (that decodes the
    // first pictures) and decodes. poll and advanceTo throw io::IOException
    // "Cannot play the film {0}: {1}" (the stream's name and why) when it
    // holds no picture stream that can be decoded, or its header gives the
    // pictures more than 4096 x 4096 pixels (decoders refuse such pictures
    // anyway, before they allocate them). Pictures over that limit, whatever
    // the header says, are refused with the limit as the reason, and a film
    // whose data ends half a second or more before the time its header
    // states, with "its data ends after {0} of its {1} seconds". With an
    // opener, the decoder's thread opens the sound's output before it gives
    // the first picture, so that no caller waits for a device.
    explicit Movie(io::InputStream* in, OutputOpener openOutput = nullptr);
    // Stops the decoder: its reads, probe and decode are interrupted, and it
    // ends by itself afterwards, on its own thread, freeing what it held.
    ~Movie() override;

    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // Every decoder's thread calls the hook, when one is set (null for
    // none), before each packet it reads, with how far into the film (on the
    // pictures' time line) the packets read so far reach: a test or a
    // benchmark holds decoders back or slows them down with it.
    static void setPacketHook(void (*hook)(std::int64_t read));
    // The same for the hook every decoder calls while it probes the film's
    // streams, before it knows them.
    static void setProbeHook(void (*hook)());
    // Sound outputs of films gone that are still closing on their decoders'
    // threads: the process's exit waits for them, two seconds at most, before
    // OpenAL's own end would pull their devices from under them.
    static int closingOutputs();

    // The size of every picture, taken from the first one decoded (later
    // ones are scaled to it): 0 before the first picture is current.
    int width() const;
    int height() const;

    // Never waits. Makes current the picture for a frame at micros after
    // the first picture, frames being period apart: of the pictures decoded,
    // the one nearest micros among those due from half a period before
    // their time, none before the current one. Pictures keep the order they
    // are decoded in and show at their stamps, none longer than 30 s past
    // the picture or the sound before it, whatever the stamp after it says.
    // The film is over when the end of its last picture's time, or of its
    // sound when that is later, is nearer than the last picture. now is read
    // on the clock that waiting on the decoder is measured by. Throws
    // io::IOException "Cannot play the film {0}: {1}" when the movie turns
    // out damaged (once the pictures before the damage have had their time)
    // or holds no picture, and when it has been behind for STUCK_MICROS by
    // now with nothing from the decoder.
    Progress poll(std::int64_t micros, std::int64_t period, std::int64_t now);
    // Waits at most micros for the decoder to give a picture or sound, or to end.
    void waitForDecoder(std::int64_t micros);
    // Makes current the picture due at micros (no earlier), waiting for the
    // decoder until that is known, for films read as fast as they decode.
    // False once the film is over; throws as poll does.
    bool advanceTo(std::int64_t micros);
    // The current picture: height rows of width RGBA quadruples (alpha 255),
    // top row first. Valid until the next poll or advanceTo.
    const unsigned char* picture() const;
    // The bytes at picture(): the rows, then a guard of bytes 0xA5 that
    // nothing writes, so that a check can see that no conversion ran past them.
    size_t pictureBufferSize() const;
    // Counts the pictures made current, from 0; -1 before the first.
    int pictureNumber() const;

    // The sound as a clip to play once on an output of its layout (16 bits,
    // the movie's rate, one or two channels), or null for a silent movie;
    // known once the first picture is current (null before). It ends after
    // the last sound and as much silence as the output keeps queued, so that
    // everything has been heard when it ends.
    audio::AudioClip* sound() const { return m_sound; }
    // The output the opener opened for the sound, not started; known with
    // the sound. Null without an opener or when it failed: then
    // outputFailure says why. It closes on the decoder's thread once the
    // movie and every other reference to it are gone.
    audio::AudioOutput* soundOutput() const { return m_output; }
    const lang::String& outputFailure() const { return m_outputFailure; }
    // No output plays the sound: the decoder drops it instead of waiting.
    void dropSound();
    // The film's time, from its first picture, at byte played of the sound
    // clip (its sound lies at its stamps, silence before it and in its gaps):
    // the silence played while the decoder was behind holds it back.
    // played never goes back from one call to the next.
    std::int64_t soundTime(std::int64_t played) const;
    // How far the film's sound is heard by byte played of the clip (no
    // earlier than soundTime's last), as far as it is known: just short of
    // the sound that silence for a decoder behind holds back.
    std::int64_t heardBy(std::int64_t played) const;
    // The film's clock has gone on without the sound, which the device did
    // not play: the sound not mixed yet moves so that it is heard at micros
    // of the film from byte played of the clip (null when the clip has not
    // been mixed: from its next byte); the sound it passes is passed over,
    // and where it is ahead, silence holds it back. True when the sound at
    // played is in step already.
    bool retime(std::int64_t micros, const std::int64_t* played);

private:
    struct Decoder;

    // Makes the sound's clip, and takes its output, once the first picture is current.
    void findSound();

    std::shared_ptr<MovieQueue> m_queue;
    lang::Ptr<audio::AudioClip> m_sound;
    lang::Ptr<audio::AudioOutput> m_output;
    lang::String m_outputFailure;
    bool m_soundKnown = false;
    std::thread m_thread;
};

} // namespace pf
