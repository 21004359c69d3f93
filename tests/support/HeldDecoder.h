#pragma once

namespace testsupport {

// Holds every film decoder back, from the packet after the first passing
// ones it reads, until release (or, should a test wait on the decoder
// itself, until HANG_SECONDS have gone). Make it while no film decodes; one at a
// time.
class HeldDecoder {
public:
    explicit HeldDecoder(int passing);
    // Releases.
    ~HeldDecoder();
    HeldDecoder(const HeldDecoder&) = delete;
    HeldDecoder& operator=(const HeldDecoder&) = delete;

    void release();
    // Whether a decoder waits for the release now.
    bool holding() const;
    // Whether a decoder gave up waiting for the release.
    bool timedOut() const;
};

} // namespace testsupport
