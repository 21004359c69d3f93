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

    // One of the twelve rates from 8000 to 96000 that outputs and inputs accept.
    static bool isSupportedRate(int rate)
    {
        static const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
        for (int r : rates)
            if (r == rate)
                return true;
        return false;
    }
};

} // namespace audio
