#pragma once

#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <pf/Movie.h>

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
    static constexpr std::int64_t NO_STAMP = INT64_MIN;
    // Stamps that stray less than this from the sound before are taken for
    // its continuation: their rounding is no gap.
    static constexpr std::int64_t PLACE_MICROS = 40000;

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

    // name: the movie, in messages. soundBytesPerSecond: of the sound (0 for
    // none, or for one that setSound gives later); a second of it is kept
    // ahead at most. When the main thread has been behind for stuckMicros
    // while the decoder gave neither a picture nor sound, it gives the movie
    // up. When the sound has run out, tailBytes of silence follow it.
    MovieQueue(const lang::String& name, int pictureLimit, int soundBytesPerSecond, int tailBytes,
               std::int64_t stuckMicros);

    MovieQueue(const MovieQueue&) = delete;
    MovieQueue& operator=(const MovieQueue&) = delete;

    // The decoder's side. Before it pushes anything, once it knows the
    // sound: 16-bit samples of layout, with tailBytes of silence to follow.
    void setSound(const audio::AudioConfiguration& layout, int tailBytes);
    // After setSound: the output opened for the sound, or null and why not.
    void setSoundOutput(const lang::Ptr<audio::AudioOutput>& output, const lang::String& failure);
    // A picture of the size to fill: room for its rows and the guard, in a
    // buffer of a picture the main thread is done with when there is one
    // (its guard written when it was made, once).
    Picture newPicture(int width, int height);
    // Each push waits for room and is false once the queue is closed, when
    // the decoder should stop.
    bool pushPicture(Picture&& picture);
    // Whole sample frames that begin at micros of the film (NO_STAMP: right
    // after the sound before), placed there when that is further than
    // PLACE_MICROS from the end of the sound before; what falls before the
    // film's start, or before the sound already given, is passed over.
    // Dropped, but counted, when the sound is.
    bool pushSound(const unsigned char* pcm, int bytes, std::int64_t micros = NO_STAMP);
    // Where the sound pushed so far ends on the film's time line.
    std::int64_t soundMicros() const;
    // How far into the film the packets read so far reach.
    void setRead(std::int64_t micros);
    // Nothing more comes; a reason, when not empty, says why the movie cannot
    // be played on.
    void finish(const lang::String& reason);
    bool closed() const;

    // The main thread's side; none of these waits but waitForDecoder and advanceTo.
    //
    // Makes current the picture for a frame at micros, frames being period
    // apart: of the pictures decoded, the one nearest micros among those due
    // (from half a period before their time), never one before the current
    // one. The first picture shows from the start, whatever its time. The end
    // of the last picture's time, or of the sound when that is later, counts
    // as a picture of its own: once it is the one, the movie is over. now is
    // read on the clock that the decoder's progress is watched by. Throws
    // io::IOException "Cannot play the film {0}: {1}" with the decoder's
    // reason once the pictures before it have had their time, when there was
    // no picture at all, or when the main thread has been behind for
    // stuckMicros by now while the decoder gave nothing.
    Movie::Progress poll(std::int64_t micros, std::int64_t period, std::int64_t now);
    // Waits at most micros for the decoder to give a picture or sound, or to finish.
    void waitForDecoder(std::int64_t micros);
    // Polls for the picture due at micros (no earlier), waiting for the
    // decoder until that is known, as long as it gives something within
    // stuckMicros. False once the movie is over.
    bool advanceTo(std::int64_t micros);
    const Picture& current() const { return m_current; }
    // What setSound gave: no channels before, or for a movie without sound.
    audio::AudioConfiguration soundLayout() const;
    // What setSoundOutput gave. The queue keeps it until closeOutput.
    lang::Ptr<audio::AudioOutput> soundOutput(lang::String* failure) const;
    // Counts the pictures made current, from 0; -1 before the first.
    int pictureNumber() const { return m_number; }
    // The decoder's waits end and it stops. True when it was waiting for
    // room or had finished and holds no sound output to close: then it ends
    // at once, with no more decoding.
    bool close();
    // The decoder's thread, at its end: once the queue is closed, drops the
    // sound's output, which closes there when the main thread has dropped it
    // too (the output, which plays the queue's sound, is the queue's until then).
    void closeOutput();

    // The feeder's side: stores count bytes (whole sample frames) of the
    // film's sound at dst, in step with its pictures: silence before sound
    // that begins late and in gaps between its stamps; then the tail; fewer
    // only where the tail ends, 0 once it has been given, or when the queue
    // is closed. Where the sound has run out before its end: while the
    // decoder is behind it (it has not filled the room for pictures since it
    // last gave sound, decoded pictures past it nor read well past it),
    // silence for which the film's time stands still, so that nothing of the
    // sound is lost; else a gap, and sound that comes for the time it stood
    // for is passed over.
    int takeSound(void* dst, int count);
    // The film's time at byte played of what takeSound gave (negative before
    // the first): the silence given while the decoder was behind, or for
    // retime, does not count. played never goes back from one call to the
    // next. Any thread.
    std::int64_t soundTime(std::int64_t played);
    // How far the film's sound is heard by byte played (no less than
    // soundTime's last) of what takeSound gave, as far as it is known: just
    // short of the sound silence holds back, or of what is not given yet.
    std::int64_t heardBy(std::int64_t played) const;
    // The film's clock has left the sound, which the device did not play:
    // the sound not given yet moves so that it is heard at micros of the
    // film from byte played of what takeSound gave (null: from the next byte
    // given, which the device has not asked for). Sound it passes is passed
    // over, and where it is behind, silence holds the film's time back. True
    // when the sound at played is in step already.
    bool retime(std::int64_t micros, const std::int64_t* played);
    // No one takes the sound: the decoder drops it instead of waiting.
    void dropSound();

    // Sound outputs dropped by their films and not yet closed on their
    // decoders' threads, which the process's exit waits for.
    static int closingOutputs();

private:
    // A run of the sound's bytes from where it lies on the film's time line.
    struct Piece {
        std::int64_t at;
        std::int64_t bytes;
    };
    // Where byte taken of what takeSound gave lies on the film's time line,
    // and whether the film's time goes on with the bytes after it.
    struct Mark {
        std::int64_t taken;
        std::int64_t at;
        bool going;
    };

    [[noreturn]] void fail(const lang::String& reason) const;
    // The picture's buffer goes back for newPicture.
    void recycle(Picture& picture);
    // soundMicros, with the lock held.
    std::int64_t soundLength() const;
    // Bytes of sound at micros of the film, in whole frames.
    std::int64_t soundBytesAt(std::int64_t micros) const;
    // Whether the decoder is behind the sound, which has run out before its end.
    bool decoderBehind() const;
    // Passes over the sound before the feeder's place on the time line.
    void passOver();
    // Gives n bytes of what takeSound gives from the feeder's place; the
    // film's time goes on with them when going.
    void give(std::int64_t n, bool going);
    // Whether the next picture is nearer micros than the current one and due.
    bool nearer(std::int64_t next, std::int64_t micros, std::int64_t period) const;

    const lang::String m_name;
    const size_t m_pictureLimit;
    const std::int64_t m_stuckMicros;

    mutable std::mutex m_mutex;
    audio::AudioConfiguration m_soundLayout;
    lang::Ptr<audio::AudioOutput> m_output;
    lang::String m_outputFailure;
    int m_soundBytesPerSecond;
    int m_frameBytes = 1;
    size_t m_soundLimit;
    int m_tailLeft;
    // Told of every change on either side.
    std::condition_variable m_changed;
    std::deque<Picture> m_pictures;
    // Buffers of pictures that were shown or passed over.
    std::vector<std::vector<unsigned char>> m_spare;
    // The sound's bytes not given yet, in pieces on the time line.
    std::deque<unsigned char> m_sound;
    std::deque<Piece> m_pieces;
    // Where the sound pushed ends on the time line, in bytes.
    std::int64_t m_soundEnd = 0;
    bool m_soundPushed = false;
    // The feeder's place on the time line, in bytes.
    std::int64_t m_place = 0;
    // Silence to give before the feeder's place moves on, for retime.
    std::int64_t m_held = 0;
    // Bytes takeSound gave.
    std::int64_t m_taken = 0;
    // What takeSound gave from the first byte soundTime has not passed.
    std::deque<Mark> m_marks;
    // The byte of what takeSound gives from which the last retime holds.
    std::int64_t m_retimedAt = 0;
    std::int64_t m_read = 0;
    // Where the last picture pushed starts.
    std::int64_t m_picturesTo = 0;
    // The decoder filled the room for pictures since it last gave sound.
    bool m_aheadOfSound = false;
    // Counts the decoder's pictures, sound and end.
    std::uint64_t m_given = 0;
    lang::String m_reason;
    bool m_finished = false;
    bool m_closed = false;
    bool m_soundDropped = false;
    // The decoder is in a push, waiting for room.
    bool m_decoderWaits = false;

    // The main thread's alone.
    Picture m_current;
    int m_number = -1;
    // What the decoder had given when the main thread last saw it, and when
    // the main thread fell behind with nothing more given since.
    std::uint64_t m_seenGiven = 0;
    std::int64_t m_behindSince = 0;
    bool m_watching = false;
};

} // namespace pf
