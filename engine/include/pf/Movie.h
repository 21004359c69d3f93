#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace audio {
class AudioClip;
}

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
    // How long the main thread waits for a picture before it gives the film
    // up: far longer than any machine needs to decode one, and than the
    // sound between two pictures at most 30 s apart takes to play.
    static constexpr std::int64_t NO_PICTURE_MICROS = 60000000;

    // Reads the movie's header from the stream (held, and read only by the
    // decoder's thread afterwards) and starts decoding. Throws io::IOException
    // "Cannot play the film {0}: {1}" (the stream's name and why) when it
    // holds no picture stream that can be decoded, or its header gives the
    // pictures more than 4096 x 4096 pixels (decoders refuse such pictures
    // anyway, before they allocate them). Pictures over that limit, whatever
    // the header says, are refused with the limit as the reason, here or by
    // advanceTo.
    explicit Movie(io::InputStream* in);
    // Stops the decoder and waits for its thread.
    ~Movie() override;

    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // The size of every picture, taken from the first one decoded (later
    // ones are scaled to it): 0 before the first picture is current.
    int width() const;
    int height() const;

    // Makes current the picture due micros after the first one, waiting for
    // the decoder until that is known. Pictures show in the order they are
    // decoded, at their stamps, but none longer than 30 s, whatever the
    // stamp after it says. False once the last picture has had its time. Throws io::IOException "Cannot play the film
    // {0}: {1}" when the movie turns out damaged (after the pictures before the damage) or no picture comes
    // for NO_PICTURE_MICROS.
    bool advanceTo(std::int64_t micros);
    // The current picture: height rows of width RGBA quadruples (alpha 255),
    // top row first. Valid until the next advanceTo.
    const unsigned char* picture() const;
    // The bytes at picture(): the rows, then a guard of bytes 0xA5 that
    // nothing writes, so that a check can see that no conversion ran past them.
    size_t pictureBufferSize() const;
    // Counts the pictures made current, from 0; -1 before the first.
    int pictureNumber() const;

    // The sound as a clip to play once on an output of its layout (16 bits,
    // the movie's rate, one or two channels), or null for a silent movie. It
    // ends after the last sound and as much silence as the output keeps
    // queued, so that everything has been heard when it ends.
    audio::AudioClip* sound() const { return m_sound; }
    // No output plays the sound: the decoder drops it instead of waiting.
    void dropSound();

private:
    struct Decoder;

    void decode();

    std::unique_ptr<Decoder> m_decoder;
    std::shared_ptr<MovieQueue> m_queue;
    lang::Ptr<audio::AudioClip> m_sound;
    std::thread m_thread;
};

} // namespace pf
