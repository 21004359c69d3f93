#pragma once

#include <audio/AudioClipCursor.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

#include <atomic>

namespace audio {

class AudioClip;

// A ring buffer that reads one clip ahead of its consumer, through a cursor of
// its own: a looping occurrence reading through a buffer therefore plays the
// clip once. fillBuffer may run on a pump thread while the consumer takes
// data; the mutex makes each fill and each hand-out whole.
class AudioBuffer : public lang::Object {
public:
    // Throws lang::Exception "Invalid audio buffer capacity {0}" for a capacity
    // below 1, which could never hand anything out.
    AudioBuffer(AudioClip* clip, int capacity);
    ~AudioBuffer() override;

    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Tops the ring up from the clip, unless the clip's data has run out since
    // the last getData.
    void fillBuffer();
    // Hands out up to count bytes, filling first when fewer are stored; at
    // most the capacity at once.
    int get(void* dst, int count);
    // Hands out up to count bytes in pieces of at most the capacity, then lets
    // filling go on. Returns the total.
    int getData(void* dst, int count);

    int capacity() const { return m_capacity; }
    int filled() const { return m_filled; }

private:
    int m_capacity;
    // Atomic: get peeks at both without the lock.
    std::atomic<int> m_filled;
    unsigned char* m_storage;
    unsigned char* m_read;
    unsigned char* m_write;
    std::atomic<bool> m_endOfData;
    AudioClipCursor m_cursor;
    lang::Ptr<AudioClip> m_clip;
    lang::Mutex m_mutex;

    // The position count bytes on, wrapping at the end of the storage.
    unsigned char* advance(unsigned char* position, int count) const;
};

} // namespace audio
