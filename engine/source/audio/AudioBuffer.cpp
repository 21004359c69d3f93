/*
 * A ring of bytes between a clip and a reader of its audio. fillBuffer copies clip bytes in at
 * m_write and moves m_cursor through the clip; get copies them out from m_read. m_filled counts
 * the bytes between the two, and all of this happens under m_mutex. get calls fillBuffer itself
 * until it has enough or the clip has run out, so filling may also come from another thread.
 * getData splits large requests into pieces no larger than the capacity and re-arms filling once
 * it is done.
 */
#include <audio/AudioBuffer.h>

#include <audio/AudioClip.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>
#include <mutex>

namespace audio {

AudioBuffer::AudioBuffer(AudioClip* clip, int capacity)
    : m_capacity(capacity), m_filled(0), m_storage(nullptr), m_read(nullptr), m_write(nullptr), m_endOfData(false),
      m_clip(clip) {
    // A capacity below 1 throws before anything is allocated.
    if (capacity < 1)
        lang::throwError(lang::Exception(lang::Format("Invalid audio buffer capacity {0,#}", double(capacity))));
    m_storage = new unsigned char[size_t(capacity)];
    m_read = m_storage;
    m_write = m_storage;
}

AudioBuffer::~AudioBuffer() { delete[] m_storage; }

// Wraps at most once, so count must not exceed the capacity; with capacity 8, offset 6 plus 3
// gives offset 1.
unsigned char* AudioBuffer::advance(unsigned char* position, int count) const {
    int offset = int(position - m_storage) + count;
    if (offset >= m_capacity)
        offset -= m_capacity;
    return m_storage + offset;
}

void AudioBuffer::fillBuffer() {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    const int free = m_capacity - m_filled;
    if (free <= 0 || m_endOfData)
        return;
    unsigned char* const end = m_storage + m_capacity;
    // The free space may wrap: with capacity 8, 3 bytes filled and m_write at 6, free is 5 and
    // chunk is 2, and the second read below fills 3 bytes from the start.
    const int chunk = free < int(end - m_write) ? free : int(end - m_write);
    int n = m_clip->getData(m_write, chunk, &m_cursor);
    if (n == chunk && free > chunk)
        n += m_clip->getData(m_storage, free - chunk, &m_cursor);
    m_write = advance(m_write, n);
    m_filled += n;
    // A short read means the clip is exhausted; filling stops until getData clears the flag.
    if (n < free)
        m_endOfData = true;
}

int AudioBuffer::get(void* dst, int count) {
    // Unlocked peeks: the values are checked again under the lock below. A
    // full ring cannot take more, whatever count asks for.
    while (m_filled < count && m_filled < m_capacity && !m_endOfData)
        fillBuffer();

    std::lock_guard<lang::Mutex> lock(m_mutex);
    const int filled = m_filled;
    const int n = count < filled ? count : filled;
    unsigned char* const end = m_storage + m_capacity;
    // Copies in up to two runs: with m_read at 6, n of 5 and capacity 8, it copies 2 bytes, then 3
    // from the start.
    const int first = n < int(end - m_read) ? n : int(end - m_read);
    unsigned char* out = static_cast<unsigned char*>(dst);
    memcpy(out, m_read, size_t(first));
    memcpy(out + first, m_storage, size_t(n - first));
    m_read = advance(m_read, n);
    m_filled -= n;
    return n;
}

int AudioBuffer::getData(void* dst, int count) {
    unsigned char* out = static_cast<unsigned char*>(dst);
    int total = 0;
    while (total < count) {
        // One get can deliver at most the capacity.
        const int piece = count - total < m_capacity ? count - total : m_capacity;
        const int got = get(out + total, piece);
        total += got;
        // A short piece means the clip has ended.
        if (got < piece)
            break;
    }
    std::lock_guard<lang::Mutex> lock(m_mutex);
    // Lets filling resume, for example after the clip was rewound.
    m_endOfData = false;
    return total;
}

} // namespace audio
