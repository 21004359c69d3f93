#pragma once

namespace audio {

// A PCM layout: channel count (1 or 2), bits per sample (8 or 16) and samples
// per second per channel. 8-bit samples are unsigned (128 is silence), 16-bit
// ones signed; stereo samples interleave left and right.
struct AudioConfiguration {
    int channels = 0;
    int bitsPerSample = 0;
    int samplesPerSec = 0;

    AudioConfiguration() = default;
    AudioConfiguration(int channelCount, int bits, int rate)
        : channels(channelCount), bitsPerSample(bits), samplesPerSec(rate) {}
};

} // namespace audio
