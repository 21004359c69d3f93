/*
 * Holds one playing occurrence of a clip: its cursor, optional buffer, volume, track, loop and
 * ended flags, and the mix position where it started. The copy constructor and assignment load the
 * atomic volume and ended values explicitly, since atomics cannot be copied directly. fetchData
 * reads through the buffer when one is set, otherwise straight from the clip, and rewinds the
 * cursor for loops.
 */
#include <audio/AudioClipInstance.h>

#include <audio/AudioBuffer.h>
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>

namespace audio {

// An id of -1 and a start of -1 mark an instance not yet given an id or a mix position.
AudioClipInstance::AudioClipInstance() : volume(0), id(-1), track(0), loop(false), ended(false), start(-1) {}

AudioClipInstance::AudioClipInstance(const AudioClipInstance& other)
    : clip(other.clip), cursor(other.cursor), buffer(other.buffer), volume(other.volume.load()), id(other.id),
      track(other.track), loop(other.loop), ended(other.ended.load()), start(other.start) {}

AudioClipInstance::~AudioClipInstance() {}

AudioClipInstance& AudioClipInstance::operator=(const AudioClipInstance& other) {
    clip = other.clip;
    cursor = other.cursor;
    buffer = other.buffer;
    volume = other.volume.load();
    id = other.id;
    track = other.track;
    loop = other.loop;
    ended = other.ended.load();
    start = other.start;
    return *this;
}

int AudioClipInstance::fetchData(void* dst, int count) {
    unsigned char* out = static_cast<unsigned char*>(dst);
    int total = 0;
    bool restarted = false;
    for (;;) {
        const int n =
            buffer ? buffer->getData(out + total, count - total) : clip->getData(out + total, count - total, cursor);
        total += n;
        if (n > 0) {
            restarted = false;
            // A loop with 30 bytes left and 100 asked reads 30, then reads 0 and rewinds, then
            // reads the other 70 from the start.
            if (loop && total < count)
                continue;
            return total;
        }
        // Nothing even right after a restart: the clip is empty, and looping would never end.
        if (!loop || restarted) {
            ended = true;
            return total;
        }
        cursor->position = 0;
        restarted = true;
        // A request of zero bytes returns here after one rewind.
        if (total >= count)
            return total;
    }
}

} // namespace audio
