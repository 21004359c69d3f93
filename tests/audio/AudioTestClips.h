#pragma once

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace audiotest {

// An in-memory clip of 16-bit samples (channels interleaved).
inline lang::Ptr<audio::AudioClip> clip16(int channels, const std::vector<int16_t>& samples, int rate = 44100) {
    return new audio::AudioClip(nullptr, samples.data(), int(samples.size() * 2),
                                audio::AudioConfiguration(channels, 16, rate));
}

inline lang::Ptr<audio::AudioClip> clip8(const std::vector<uint8_t>& bytes) {
    return new audio::AudioClip(nullptr, bytes.data(), int(bytes.size()), audio::AudioConfiguration(1, 8, 44100));
}

// Stereo frames that name their place: left (i % 16384) + 1, right -(i / 16384) - 1.
// Left never equals right, and no frame is silent.
inline int16_t rampLeft(int64_t i) { return int16_t(i % 16384 + 1); }
inline int16_t rampRight(int64_t i) { return int16_t(-(i / 16384) - 1); }

inline std::vector<int16_t> rampFrames(int frames) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        s.push_back(rampLeft(i));
        s.push_back(rampRight(i));
    }
    return s;
}

inline std::vector<int16_t> toSamples16(const std::vector<char>& bytes) {
    std::vector<int16_t> s(bytes.size() / 2);
    memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

inline std::string messageOf(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

} // namespace audiotest
