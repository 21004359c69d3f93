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

// Sound outputs dropped by their films and not yet closed on their
// decoders' threads. The process waits for them at its exit, before OpenAL
// Soft's own end, which would pull their devices from under them.
class ClosingOutputs {
public:
    ~ClosingOutputs() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_none.wait_for(lock, std::chrono::seconds(2), [this] { return m_count == 0; });
    }
    void add() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
    }
    void remove() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_count == 0)
            m_none.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_none;
    int m_count = 0;
};

ClosingOutputs sg_closingOutputs;

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

MovieQueue::MovieQueue(const lang::String& name, int pictureLimit, int soundBytesPerSecond, int tailBytes,
                       std::int64_t stuckMicros)
    : m_name(name), m_pictureLimit(static_cast<size_t>(std::max(pictureLimit, 1))), m_stuckMicros(stuckMicros),
      m_soundBytesPerSecond(std::max(soundBytesPerSecond, 0)),
      m_soundLimit(static_cast<size_t>(std::max(soundBytesPerSecond, 1))), m_tailLeft(tailBytes) {}

void MovieQueue::setSound(const audio::AudioConfiguration& layout, int tailBytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundLayout = layout;
    m_soundBytesPerSecond = std::max(layout.samplesPerSec * layout.channels * 2, 0);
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

lang::Ptr<audio::AudioOutput> MovieQueue::soundOutput(lang::String* failure) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    *failure = m_outputFailure;
    return m_output;
}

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
    sg_closingOutputs.remove();
}

audio::AudioConfiguration MovieQueue::soundLayout() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_soundLayout;
}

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

void MovieQueue::recycle(Picture& picture) {
    // No more of them are ever in use than the queue holds, the current one and the one being filled.
    if (!picture.pixels.empty() && m_spare.size() < m_pictureLimit + 2)
        m_spare.push_back(std::move(picture.pixels));
}

bool MovieQueue::pushPicture(Picture&& picture) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_decoderWaits = true;
    m_decoderWaitsForPictures = true;
    m_changed.wait(lock, [this] { return m_closed || m_pictures.size() < m_pictureLimit; });
    m_decoderWaits = false;
    m_decoderWaitsForPictures = false;
    if (m_closed)
        return false;
    m_pictures.push_back(std::move(picture));
    ++m_given;
    m_changed.notify_all();
    return true;
}

bool MovieQueue::pushSound(const unsigned char* pcm, int bytes) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_decoderWaits = true;
    m_changed.wait(lock, [this] { return m_closed || m_soundDropped || m_sound.size() < m_soundLimit; });
    m_decoderWaits = false;
    if (m_closed)
        return false;
    if (bytes > 0) {
        if (!m_soundDropped)
            m_sound.insert(m_sound.end(), pcm, pcm + bytes);
        m_soundPushed += bytes;
        ++m_given;
        m_changed.notify_all();
    }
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

std::int64_t MovieQueue::soundLength() const {
    return m_soundBytesPerSecond > 0 ? m_soundPushed * 1000000 / m_soundBytesPerSecond : 0;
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

bool MovieQueue::nearer(std::int64_t next, std::int64_t micros, std::int64_t period) const {
    return next <= micros + period / 2 && next - micros <= micros - m_current.start;
}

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
        m_watching = true;
        m_seenGiven = m_given;
        m_behindSince = now;
    } else if (now - m_behindSince >= m_stuckMicros) {
        fail(
            lang::Format("its decoder gave nothing in {0} seconds", static_cast<double>(m_stuckMicros) / 1e6).format());
    }
    return progress;
}

void MovieQueue::waitForDecoder(std::int64_t micros) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::microseconds(micros),
                       [this] { return m_given != m_seenGiven || m_finished || m_closed; });
}

bool MovieQueue::advanceTo(std::int64_t micros) {
    for (;;) {
        const Movie::Progress progress = poll(micros, 0, steadyMicros());
        if (progress != Movie::PROGRESS_BEHIND)
            return progress == Movie::PROGRESS_DUE;
        waitForDecoder(m_stuckMicros);
    }
}

bool MovieQueue::decoderBehind() const {
    return !m_decoderWaitsForPictures && m_read < soundLength() + READ_PAST_SOUND_MICROS;
}

int MovieQueue::takeSound(void* dst, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || count <= 0)
        return 0;
    const size_t owed = std::min(m_sound.size(), m_silenceOwed);
    m_sound.erase(m_sound.begin(), m_sound.begin() + static_cast<std::ptrdiff_t>(owed));
    m_silenceOwed -= owed;
    if (!m_sound.empty()) {
        const int n = static_cast<int>(std::min(m_sound.size(), static_cast<size_t>(count)));
        std::copy_n(m_sound.begin(), n, static_cast<unsigned char*>(dst));
        m_sound.erase(m_sound.begin(), m_sound.begin() + n);
        m_taken += n;
        m_changed.notify_all();
        return n;
    }
    // Silence keeps the clip playing until the decoder catches up.
    const int n = m_finished ? std::min(count, m_tailLeft) : count;
    if (m_finished) {
        m_tailLeft -= n;
    } else if (!decoderBehind()) {
        m_silenceOwed += static_cast<size_t>(n);
    } else if (!m_stalls.empty() && m_stalls.back().at + m_stalls.back().bytes == m_taken) {
        m_stalls.back().bytes += n;
    } else {
        m_stalls.push_back(Stall{m_taken, n});
    }
    std::memset(dst, 0, static_cast<size_t>(n));
    m_taken += n;
    return n;
}

std::int64_t MovieQueue::soundTime(std::int64_t played) {
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_stalls.empty() && m_stalls.front().at + m_stalls.front().bytes <= played) {
        m_stalled += m_stalls.front().bytes;
        m_stalls.pop_front();
    }
    std::int64_t stalled = m_stalled;
    if (!m_stalls.empty() && m_stalls.front().at < played)
        stalled += played - m_stalls.front().at;
    return m_soundBytesPerSecond > 0 ? (played - stalled) * 1000000 / m_soundBytesPerSecond : 0;
}

void MovieQueue::dropSound() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundDropped = true;
    m_sound.clear();
    m_changed.notify_all();
}

} // namespace pf
