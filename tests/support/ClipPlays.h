#pragma once

#include <audio/AudioClip.h>
#include <audio/AudioOutput.h>

namespace testsupport {

// How many looping plays of the clip the track of a started output takes at
// once before it refuses one, counting up to most.
inline int acceptedPlays(audio::AudioOutput& output, audio::AudioClip* clip, int track, int most) {
    int playing = 0;
    while (playing < most && output.playClip(clip, 1.0f, true, track) >= 0)
        ++playing;
    return playing;
}

} // namespace testsupport
