#pragma once

#include <lang/String.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace pf {

// What a movie's decoder thread hands on: pictures to the main thread and
// sound to an audio output's feeder. Both queues are bounded, and the decoder
// waits for room. Times are microseconds from the movie's first picture.
class MovieQueue {
public:
    struct Picture {
        // Bytes after the rows that hold GUARD_BYTE: nothing writes there.
        static constexpr int GUARD_BYTES = 64;
        static constexpr unsigned char GUARD_BYTE = 0xA5;

        int width = 0;
        int height = 0;
        std::int64_t start = 0;
        // How long it shows when no picture follows.
        std::int64_t duration = 0;
        // Rows of width RGBA quadruples, top row first, then the guard.
        std::vector<unsigned char> pixels;
    };

    // name: the movie, in messages. When the main thread has waited
    // noPictureMicros for a picture, it gives the movie up. When the sound has
    // run out, tailBytes of silence follow it.
    MovieQueue(const lang::String& name, int pictureLimit, int soundLimit, int tailBytes, std::int64_t noPictureMicros);

    MovieQueue(const MovieQueue&) = delete;
    MovieQueue& operator=(const MovieQueue&) = delete;

    // The decoder's side. A picture of the size to fill: room for its rows
    // and the guard, in a buffer of a picture the main thread is done with
    // when there is one (its guard written when it was made, once).
    Picture newPicture(int width, int height);
    // Each push waits for room and is false once the queue is closed, when
    // the decoder should stop.
    bool pushPicture(Picture&& picture);
    // Whole sample frames; dropped when the sound is.
    bool pushSound(const unsigned char* pcm, int bytes);
    // Nothing more comes; a reason, when not empty, says why the movie cannot
    // be played on.
    void finish(const lang::String& reason);
    bool closed() const;

    // The main thread's side: makes current the picture due at micros,
    // waiting for the decoder until that is known; while the current picture
    // has time left, no later one is waited for. The first picture shows from
    // the start, whatever its time. False once the last picture has had its
    // time. Throws io::IOException "Cannot play the film {0}: {1}" with the
    // decoder's reason once the pictures before it have been shown, when there
    // was no picture at all, or when no picture came for noPictureMicros.
    bool advanceTo(std::int64_t micros);
    const Picture& current() const { return m_current; }
    // Counts the pictures made current, from 0; -1 before the first.
    int pictureNumber() const { return m_number; }
    // The decoder's waits end and it stops.
    void close();

    // The feeder's side: stores up to count bytes (whole sample frames) of
    // sound at dst. Silence while the decoder is behind, then the tail; 0
    // once that has been given too, or when the queue is closed.
    int takeSound(void* dst, int count);
    // No one takes the sound: the decoder drops it instead of waiting.
    void dropSound();

private:
    [[noreturn]] void fail(const lang::String& reason) const;
    // The picture's buffer goes back for newPicture.
    void recycle(Picture& picture);

    const lang::String m_name;
    const size_t m_pictureLimit;
    const size_t m_soundLimit;
    const std::int64_t m_noPictureMicros;
    int m_tailLeft;

    mutable std::mutex m_mutex;
    // Told of every change on either side.
    std::condition_variable m_changed;
    std::deque<Picture> m_pictures;
    // Buffers of pictures that were shown or passed over.
    std::vector<std::vector<unsigned char>> m_spare;
    std::deque<unsigned char> m_sound;
    lang::String m_reason;
    bool m_finished = false;
    bool m_closed = false;
    bool m_soundDropped = false;

    // The main thread's alone.
    Picture m_current;
    int m_number = -1;
};

} // namespace pf
