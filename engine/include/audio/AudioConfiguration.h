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

    enum Field {
        FIELD_NONE,
        FIELD_CHANNELS,
        FIELD_BITS,
        FIELD_RATE,
    };

    // The first field, tested in this order, that outputs and inputs refuse:
    // channels other than 1 or 2, bits other than 8 or 16, a rate other than
    // one of the twelve from 8000 to 96000.
    Field unsupportedField() const {
        static const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
        if (channels != 1 && channels != 2)
            return FIELD_CHANNELS;
        if (bitsPerSample != 8 && bitsPerSample != 16)
            return FIELD_BITS;
        for (int rate : rates)
            if (rate == samplesPerSec)
                return FIELD_NONE;
        return FIELD_RATE;
    }
};

} // namespace audio
