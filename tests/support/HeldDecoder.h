#pragma once

#include <string>

namespace testsupport {

// Holds every film decoder back until release (or, should a test wait on the
// decoder itself, until HANG_SECONDS have gone): at the packet after the
// first passing ones it reads, or, probing, at the probe after the first
// passing ones. It never holds the thread that made it, which nothing could
// release, and tells of such a call instead. Make it while no film decodes;
// one at a time.
class HeldDecoder {
public:
    enum Stage {
        STAGE_PACKETS,
        STAGE_PROBE,
    };

    explicit HeldDecoder(int passing, Stage stage = STAGE_PACKETS);
    // Releases.
    ~HeldDecoder();
    HeldDecoder(const HeldDecoder&) = delete;
    HeldDecoder& operator=(const HeldDecoder&) = delete;

    void release();
    // Whether a decoder waits for the release now.
    bool holding() const;
    // Whether a decoder gave up waiting for the release.
    bool timedOut() const;
    // Whether the thread that made it reached the stage.
    bool reachedOnItsMaker() const;
    // Waits until a decoder is held, of a hold that lets none pass: empty then, or else what came instead
    // (a decoder that went on to its packets without calling the probe's
    // hook, the stage reached on the maker's thread) or that nothing came in
    // HANG_SECONDS.
    std::string waitForHold() const;
};

} // namespace testsupport
