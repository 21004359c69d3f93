/*
 * Hands a film's decoded pictures and two-byte sound samples from a decoder thread to a player:
 * pushPicture and pushSound block while full, poll picks the picture for a time, and takeSound
 * feeds the audio output. One mutex guards all state, and m_changed wakes both sides on each
 * change. Sound is kept as pieces placed in bytes of the film, and marks map the bytes given to
 * the output onto film places for soundTime, heardBy and retime. close ends the decoder's pushes;
 * closeOutput waits for it and then lets the output go.
 */
#include "MovieQueue.h"

#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace pf {

namespace {

// The decoder that has read this much further than the sound it gave is not
// behind it: the sound has a gap there, or has ended. Films interleave their
// streams far closer.
constexpr std::int64_t READ_PAST_SOUND_MICROS = 500000;
// Nor is one whose pictures decoded reach this much past it: a picture comes
// out of its decoder after the packets of its time, the sound's among them.
constexpr std::int64_t PICTURES_PAST_SOUND_MICROS = 100000;

// Sound outputs dropped by their films and not yet closed on their
// decoders' threads. The process waits for them at its exit, before OpenAL
// Soft's own end, which would pull their devices from under them.
class ClosingOutputs {
public:
    // Waits at most two seconds, so an output that never closes cannot hold the exit forever.
    ~ClosingOutputs() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_none.wait_for(lock, std::chrono::seconds(2), [this] { return m_count == 0; });
    }
    // close adds one for each film dropped with an output open; closeOutput removes it once that
    // output is let go.
    void add() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
    }
    void remove() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_count == 0)
            m_none.notify_all();
    }
    int count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_none;
    int m_count = 0;
};

// A static, so its destructor runs at the process's exit.
ClosingOutputs sg_closingOutputs;

// Steady time, so a changed wall clock cannot set off or hide the stuck check in poll.
std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Limits are at least 1 so a push can ever pass its wait; the sound limit is one second of bytes.
MovieQueue::MovieQueue(const lang::String& name, int pictureLimit, int soundBytesPerSecond, int tailBytes,
                       std::int64_t stuckMicros)
    : m_name(name), m_pictureLimit(static_cast<size_t>(std::max(pictureLimit, 1))), m_stuckMicros(stuckMicros),
      m_soundBytesPerSecond(std::max(soundBytesPerSecond, 0)),
      m_soundLimit(static_cast<size_t>(std::max(soundBytesPerSecond, 1))), m_tailLeft(tailBytes) {}

void MovieQueue::setSound(const audio::AudioConfiguration& layout, int tailBytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundLayout = layout;
    // 44100 Hz stereo: 176400 bytes a second, 4 bytes a frame, and a limit of 176400 bytes queued.
    m_soundBytesPerSecond = std::max(layout.samplesPerSec * layout.channels * 2, 0);
    m_frameBytes = std::max(layout.channels * 2, 1);
    m_soundLimit = static_cast<size_t>(std::max(m_soundBytesPerSecond, 1));
    m_tailLeft = tailBytes;
}

void MovieQueue::setSoundOutput(const lang::Ptr<audio::AudioOutput>& output, const lang::String& failure) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A film dropped meanwhile leaves the output to its opener, on the decoder's thread.
    if (m_closed)
        return;
    m_output = output;
    m_outputFailure = failure;
}

// failure must not be null.
lang::Ptr<audio::AudioOutput> MovieQueue::soundOutput(lang::String* failure) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    *failure = m_outputFailure;
    return m_output;
}

// Blocks until close has run, so it belongs after close, on the thread that opened the output.
void MovieQueue::closeOutput() {
    lang::Ptr<audio::AudioOutput> output;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_output)
            return;
        m_changed.wait(lock, [this] { return m_closed; });
        output = m_output;
        m_output = nullptr;
    }
    // Outside the lock: closing the output waits for its feeder, which may be taking sound.
    output = nullptr;
    // Balances the add close made, since only an output set before close gets here.
    sg_closingOutputs.remove();
}

audio::AudioConfiguration MovieQueue::soundLayout() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_soundLayout;
}

// Reuses the last spare buffer only when its size matches exactly: a 2 by 2 picture needs 16 +
// GUARD_BYTES bytes; a fresh buffer starts filled with GUARD_BYTE.
MovieQueue::Picture MovieQueue::newPicture(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + Picture::GUARD_BYTES;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spare.empty() && m_spare.back().size() == size) {
            picture.pixels = std::move(m_spare.back());
            m_spare.pop_back();
            return picture;
        }
    }
    picture.pixels.assign(size, Picture::GUARD_BYTE);
    return picture;
}

// Takes no lock: its caller poll already holds m_mutex.
void MovieQueue::recycle(Picture& picture) {
    // No more of them are ever in use than the queue holds, the current one and the one being filled.
    if (!picture.pixels.empty() && m_spare.size() < m_pictureLimit + 2)
        m_spare.push_back(std::move(picture.pixels));
}

// Returns false once closed, which tells the decoder to stop; m_decoderWaits lets close see that
// the decoder is parked here.
bool MovieQueue::pushPicture(Picture&& picture) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_decoderWaits = true;
    m_changed.wait(lock, [this] { return m_closed || m_pictures.size() < m_pictureLimit; });
    m_decoderWaits = false;
    if (m_closed)
        return false;
    // The latest picture time given, read by decoderBehind.
    m_picturesTo = std::max(m_picturesTo, picture.start);
    m_pictures.push_back(std::move(picture));
    // A full picture queue means the pictures are ahead, so decoderBehind answers false until
    // sound comes.
    if (m_pictures.size() >= m_pictureLimit)
        m_aheadOfSound = true;
    ++m_given;
    m_changed.notify_all();
    return true;
}

bool MovieQueue::pushSound(const unsigned char* pcm, int bytes, std::int64_t micros) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_decoderWaits = true;
    // Dropped sound is never taken, so waiting on its size then would block the decoder forever.
    m_changed.wait(lock, [this] { return m_closed || m_soundDropped || m_sound.size() < m_soundLimit; });
    m_decoderWaits = false;
    if (m_closed)
        return false;
    // An empty push is not counted in m_given.
    if (bytes <= 0)
        return true;
    std::int64_t at = m_soundEnd;
    if (micros != NO_STAMP) {
        const std::int64_t stamped = soundBytesAt(micros);
        // A stamp within PLACE_MICROS of the running end is ignored, so small jitter appends
        // without gaps; only the first push or a larger jump moves the sound.
        if (!m_soundPushed || std::abs(stamped - m_soundEnd) > soundBytesAt(PLACE_MICROS))
            at = stamped;
    }
    m_soundPushed = true;
    m_soundEnd = at + bytes;
    m_aheadOfSound = false;
    ++m_given;
    m_changed.notify_all();
    // What lies before the film's start or what was given already is never heard.
    const std::int64_t from = std::max<std::int64_t>({at, m_place, 0});
    if (m_soundDropped || from >= m_soundEnd)
        return true;
    // at = 1000, bytes = 500, m_place = 1200: from is 1200, 200 bytes are skipped and 300 kept.
    const std::int64_t skipped = from - at;
    // Sound that follows the last piece directly extends it rather than starting a new one.
    if (!m_pieces.empty() && m_pieces.back().at + m_pieces.back().bytes == from)
        m_pieces.back().bytes += m_soundEnd - from;
    else
        m_pieces.push_back(Piece{from, m_soundEnd - from});
    // m_sound holds the pieces' bytes back to back, in the order of m_pieces.
    m_sound.insert(m_sound.end(), pcm + skipped, pcm + bytes);
    return true;
}

std::int64_t MovieQueue::soundMicros() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return soundLength();
}

void MovieQueue::setRead(std::int64_t micros) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_read = micros;
}

// The end of the sound pushed, in microseconds; zero without a sound rate.
std::int64_t MovieQueue::soundLength() const {
    return m_soundBytesPerSecond > 0 ? m_soundEnd * 1000000 / m_soundBytesPerSecond : 0;
}

std::int64_t MovieQueue::soundBytesAt(std::int64_t micros) const {
    // Whole seconds and the rest are scaled apart to stay within range, and the rest rounds down
    // to whole frames: 1.5 s at 44100 Hz stereo gives 176400 + 22050 * 4 = 264600 bytes.
    const std::int64_t frameRate = m_soundBytesPerSecond / m_frameBytes;
    // Films of a million hours are beyond any stamp that gets here.
    return micros / 1000000 * m_soundBytesPerSecond + micros % 1000000 * frameRate / 1000000 * m_frameBytes;
}

void MovieQueue::finish(const lang::String& reason) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_reason = reason;
    ++m_given;
    m_changed.notify_all();
}

bool MovieQueue::closed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

// True when the decoder is parked in a push or has finished and no output is left to close.
bool MovieQueue::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_output && !m_closed)
        sg_closingOutputs.add();
    m_closed = true;
    m_changed.notify_all();
    return (m_decoderWaits || m_finished) && !m_output;
}

void MovieQueue::fail(const lang::String& reason) const {
    lang::throwError(io::IOException(lang::Format("Cannot play the film {0}: {1}", m_name, reason)));
}

// Next must be due by half a period past micros and no further from it than the current picture:
// with micros 1000, period 40 and current start 960, a picture at 1010 is taken, one at 1030 is
// not.
bool MovieQueue::nearer(std::int64_t next, std::int64_t micros, std::int64_t period) const {
    return next <= micros + period / 2 && next - micros <= micros - m_current.start;
}

// The first picture is always taken. Behind means nothing queued and the decoder not finished;
// once finished and drained, a film with no picture fails, and it is over when the end of its last
// picture or of its sound comes near.
Movie::Progress MovieQueue::poll(std::int64_t micros, std::int64_t period, std::int64_t now) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The pictures' times only grow, so the nearest is the last one that came nearer.
    while (!m_pictures.empty() && (m_number < 0 || nearer(m_pictures.front().start, micros, period))) {
        recycle(m_current);
        m_current = std::move(m_pictures.front());
        m_pictures.pop_front();
        ++m_number;
        m_changed.notify_all();
    }
    Movie::Progress progress = Movie::PROGRESS_DUE;
    if (m_pictures.empty() && !m_finished) {
        progress = Movie::PROGRESS_BEHIND;
    } else if (m_pictures.empty()) {
        if (m_number < 0)
            fail(m_reason.length() > 0 ? m_reason : lang::String("it holds no picture"));
        if (nearer(std::max(m_current.start + m_current.duration, soundLength()), micros, period)) {
            if (m_reason.length() > 0)
                fail(m_reason);
            progress = Movie::PROGRESS_OVER;
        }
    }
    // A gap between pictures is no fault while the sound goes on, nor is a
    // slow decoder: only one that gives nothing at all.
    if (!m_watching || progress != Movie::PROGRESS_BEHIND || m_given != m_seenGiven) {
        // Restarts the watch: any new output from the decoder, or any result but BEHIND, counts as
        // progress.
        m_watching = true;
        m_seenGiven = m_given;
        m_behindSince = now;
    } else if (now - m_behindSince >= m_stuckMicros) {
        fail(
            lang::Format("its decoder gave nothing in {0} seconds", static_cast<double>(m_stuckMicros) / 1e6).format());
    }
    return progress;
}

// Wakes on new output, finish or close, or after micros.
void MovieQueue::waitForDecoder(std::int64_t micros) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::microseconds(micros),
                       [this] { return m_given != m_seenGiven || m_finished || m_closed; });
}

// With period 0, only pictures at or before micros are taken. True when a picture is due, false
// when the film is over; poll throws once the decoder is stuck.
bool MovieQueue::advanceTo(std::int64_t micros) {
    for (;;) {
        const Movie::Progress progress = poll(micros, 0, steadyMicros());
        if (progress != Movie::PROGRESS_BEHIND)
            return progress == Movie::PROGRESS_DUE;
        waitForDecoder(m_stuckMicros);
    }
}

// Called with m_mutex held. m_place is turned into microseconds: the decoder is behind only if the
// queue is not full of pictures and neither its pictures nor its reading reach their margins past
// that place.
bool MovieQueue::decoderBehind() const {
    const std::int64_t place = m_place * 1000000 / std::max(m_soundBytesPerSecond, 1);
    return !m_aheadOfSound && m_picturesTo < place + PICTURES_PAST_SOUND_MICROS &&
           m_read < place + READ_PAST_SOUND_MICROS;
}

// Drops queued bytes before m_place, as after retime jumps forward; since m_sound follows m_pieces
// in order, erasing from its front matches the front piece.
void MovieQueue::passOver() {
    while (!m_pieces.empty() && m_pieces.front().at < m_place) {
        Piece& piece = m_pieces.front();
        const std::int64_t n = std::min(piece.bytes, m_place - piece.at);
        m_sound.erase(m_sound.begin(), m_sound.begin() + static_cast<std::ptrdiff_t>(n));
        piece.at += n;
        piece.bytes -= n;
        if (piece.bytes == 0)
            m_pieces.pop_front();
        m_changed.notify_all();
    }
}

// m_taken counts every byte given to the output, m_place only those that move the film on. A new
// mark starts where that mapping changes; bytes that continue the last mark just extend it.
void MovieQueue::give(std::int64_t n, bool going) {
    const bool continues = !m_marks.empty() && m_marks.back().going == going &&
                           m_marks.back().at + (going ? m_taken - m_marks.back().taken : 0) == m_place;
    if (!continues)
        m_marks.push_back(Mark{m_taken, m_place, going});
    m_taken += n;
    if (going)
        m_place += n;
}

// Order of sources: silence held by retime, then queued sound at the place, silence up to a later
// piece, tail silence once finished, else waiting silence. It returns fewer than count bytes only
// once the tail is used up.
int MovieQueue::takeSound(void* dst, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || count <= 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(dst);
    std::int64_t given = 0;
    while (given < count) {
        passOver();
        const std::int64_t wanted = count - given;
        std::int64_t n = wanted;
        bool going = true;
        if (m_held > 0) {
            n = std::min(wanted, m_held);
            m_held -= n;
            going = false;
        } else if (!m_pieces.empty() && m_pieces.front().at == m_place) {
            n = std::min(wanted, m_pieces.front().bytes);
            std::copy_n(m_sound.begin(), n, out + given);
            m_sound.erase(m_sound.begin(), m_sound.begin() + static_cast<std::ptrdiff_t>(n));
            m_pieces.front().at += n;
            if ((m_pieces.front().bytes -= n) == 0)
                m_pieces.pop_front();
            m_changed.notify_all();
            give(n, true);
            given += n;
            continue;
        } else if (!m_pieces.empty()) {
            // Silence until the sound that begins later.
            n = std::min(wanted, m_pieces.front().at - m_place);
        } else if (m_finished) {
            // After the end, at most m_tailLeft bytes of silence are given in all.
            n = std::min<std::int64_t>(wanted, m_tailLeft);
            if (n == 0)
                break;
            m_tailLeft -= static_cast<int>(n);
        } else {
            // Silence while the decoder is behind holds the film's time, so the film waits for it;
            // otherwise the gap is real and time runs on.
            going = !decoderBehind();
        }
        std::memset(out + given, 0, static_cast<size_t>(n));
        give(n, going);
        given += n;
    }
    return static_cast<int>(given);
}

// Drops marks already passed, then maps played bytes through the current mark: taken 1000, at
// 5000, going, played 1400 gives 5400; a silence that holds time stays at 5000.
std::int64_t MovieQueue::soundTime(std::int64_t played) {
    std::lock_guard<std::mutex> lock(m_mutex);
    while (m_marks.size() >= 2 && m_marks[1].taken <= played)
        m_marks.pop_front();
    // Before the first byte given, the film has not begun.
    std::int64_t at = played;
    // Before the first mark, played itself is the place.
    if (!m_marks.empty() && m_marks.front().taken <= played) {
        const Mark& mark = m_marks.front();
        at = mark.at + (mark.going ? played - mark.taken : 0);
    }
    return m_soundBytesPerSecond > 0 ? at * 1000000 / m_soundBytesPerSecond : 0;
}

// Like soundTime but keeps every mark.
std::int64_t MovieQueue::heardBy(std::int64_t played) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_soundBytesPerSecond <= 0)
        return 0;
    // Sound not given yet, or held back by silence, is not heard yet.
    std::int64_t at = std::min(played, m_taken);
    // The byte at played is heard only if it was given and its mark moves the film; otherwise 1 µs
    // is taken off the answer.
    bool heard = played < m_taken;
    for (const Mark& mark : m_marks) {
        if (mark.taken > played)
            break;
        at = mark.at + (mark.going ? std::min(played, m_taken) - mark.taken : 0);
        heard = mark.going && played < m_taken;
    }
    return at * 1000000 / m_soundBytesPerSecond - (heard ? 0 : 1);
}

bool MovieQueue::retime(std::int64_t micros, const std::int64_t* played) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_soundBytesPerSecond <= 0)
        return false;
    // Where the next byte given lies now, and where it is heard.
    const std::int64_t now = m_place - m_held;
    // Bytes given but not yet played are added, so the place matches what the output will play
    // next.
    const std::int64_t wanted = soundBytesAt(micros) + (played ? m_taken - *played : 0);
    // A change within PLACE_MICROS is ignored. Going back holds silence for the difference; going
    // forward jumps the place and drops the sound passed over.
    if (std::abs(wanted - now) > soundBytesAt(PLACE_MICROS)) {
        if (wanted <= m_place) {
            m_held = m_place - wanted;
        } else {
            m_held = 0;
            m_place = wanted;
            passOver();
        }
        // True is returned once playback reaches the bytes given after this point.
        m_retimedAt = m_taken;
    }
    return played && *played >= m_retimedAt;
}

// Wakes the decoder so pushSound no longer waits; later pushes still move the sound's end but
// store nothing.
void MovieQueue::dropSound() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundDropped = true;
    m_sound.clear();
    m_pieces.clear();
    m_changed.notify_all();
}

// Outputs that close counted and closeOutput has not yet let go, in all films.
int MovieQueue::closingOutputs() { return sg_closingOutputs.count(); }

} // namespace pf
