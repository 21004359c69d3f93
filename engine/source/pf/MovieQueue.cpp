#include "MovieQueue.h"

#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace pf {

MovieQueue::MovieQueue(const lang::String& name, int pictureLimit, int soundLimit, int tailBytes,
                       std::int64_t noPictureMicros)
    : m_name(name), m_pictureLimit(static_cast<size_t>(std::max(pictureLimit, 1))),
      m_soundLimit(static_cast<size_t>(std::max(soundLimit, 1))), m_noPictureMicros(noPictureMicros),
      m_tailLeft(tailBytes) {}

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
    m_changed.wait(lock, [this] { return m_closed || m_pictures.size() < m_pictureLimit; });
    if (m_closed)
        return false;
    m_pictures.push_back(std::move(picture));
    m_changed.notify_all();
    return true;
}

bool MovieQueue::pushSound(const unsigned char* pcm, int bytes) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_closed || m_soundDropped || m_sound.size() < m_soundLimit; });
    if (m_closed)
        return false;
    if (!m_soundDropped && bytes > 0) {
        m_sound.insert(m_sound.end(), pcm, pcm + bytes);
        m_changed.notify_all();
    }
    return true;
}

void MovieQueue::finish(const lang::String& reason) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_reason = reason;
    m_changed.notify_all();
}

bool MovieQueue::closed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

void MovieQueue::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

void MovieQueue::fail(const lang::String& reason) const {
    lang::throwError(io::IOException(lang::Format("Cannot play the film {0}: {1}", m_name, reason)));
}

bool MovieQueue::advanceTo(std::int64_t micros) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A slow decoder is no stuck one: only a wait far longer than any picture
    // needs ends the movie, however much sound comes meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(m_noPictureMicros);
    bool late = false;
    for (;;) {
        while (!m_pictures.empty() && (m_number < 0 || m_pictures.front().start <= micros)) {
            recycle(m_current);
            m_current = std::move(m_pictures.front());
            m_pictures.pop_front();
            ++m_number;
            m_changed.notify_all();
        }
        if (!m_pictures.empty())
            return true;
        if (m_finished)
            break;
        // No picture comes before the current one has had its time.
        if (m_number >= 0 && micros - m_current.start < m_current.duration)
            return true;
        if (late)
            fail(lang::Format("no picture came in {0} seconds", static_cast<double>(m_noPictureMicros) / 1e6).format());
        // Every push and every take of sound tells: a decoder held by a full
        // sound queue goes on as the sound is played.
        late = m_changed.wait_until(lock, deadline) == std::cv_status::timeout;
    }
    if (m_number >= 0 && micros - m_current.start < m_current.duration)
        return true;
    if (m_reason.length() > 0)
        fail(m_reason);
    if (m_number < 0)
        fail("it holds no picture");
    return false;
}

int MovieQueue::takeSound(void* dst, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || count <= 0)
        return 0;
    if (!m_sound.empty()) {
        const int n = static_cast<int>(std::min(m_sound.size(), static_cast<size_t>(count)));
        std::copy_n(m_sound.begin(), n, static_cast<unsigned char*>(dst));
        m_sound.erase(m_sound.begin(), m_sound.begin() + n);
        m_changed.notify_all();
        return n;
    }
    // Silence keeps the clip playing until the decoder catches up.
    const int n = m_finished ? std::min(count, m_tailLeft) : count;
    if (m_finished)
        m_tailLeft -= n;
    std::memset(dst, 0, static_cast<size_t>(n));
    return n;
}

void MovieQueue::dropSound() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundDropped = true;
    m_sound.clear();
    m_changed.notify_all();
}

} // namespace pf
