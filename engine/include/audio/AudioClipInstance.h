#pragma once

#include <lang/Ptr.h>

#include <atomic>
#include <cstdint>

namespace audio {

class AudioBuffer;
class AudioClip;
class AudioClipCursor;

// The mixer's record of one playing occurrence of a clip. A value: the
// mixer's lists hold copies, each adding a reference to clip, cursor and
// buffer. volume and ended are atomic because the main thread sets them
// while the feeder mixes.
class AudioClipInstance {
public:
    lang::Ptr<AudioClip> clip;
    lang::Ptr<AudioClipCursor> cursor;
    // When set, the data comes from this ring buffer instead of the clip.
    lang::Ptr<AudioBuffer> buffer;
    std::atomic<float> volume;
    int id;
    int track;
    bool loop;
    std::atomic<bool> ended;
    // The bytes the mixer had mixed when it first mixed the occurrence; -1 before.
    std::int64_t start;

    // Empty references; the creator fills in the rest.
    AudioClipInstance();
    AudioClipInstance(const AudioClipInstance& other);
    ~AudioClipInstance();
    AudioClipInstance& operator=(const AudioClipInstance& other);

    // Stores the occurrence's next bytes (up to count) at dst and returns how
    // many. A looping occurrence fills the whole request, going on from the
    // start of its clip; one that does not loop makes a single read and is
    // marked ended by the first read that yields nothing. A looping one whose
    // clip yields nothing even from its start is ended too. Lets the clip's
    // exceptions through.
    int fetchData(void* dst, int count);
};

} // namespace audio
