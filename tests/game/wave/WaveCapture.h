#pragma once

#include "support/OpenALCapture.h"

#include <cstdint>
#include <vector>

namespace gamewave {

// Every test of this executable hears through one capture in this layout,
// which must exist before the first OpenAL call.
constexpr int RATE = 22050;
testsupport::OpenALCapture& capture();

// The samples of the device closed last (stereo, interleaved); the capture is
// kept in the test output folder as <test name>.wav.
std::vector<int16_t> heard();

// The largest magnitude of a sample.
int peak(const std::vector<int16_t>& samples);

// Stereo frames at the end that are all zero.
int silentFramesAtEnd(const std::vector<int16_t>& samples);

} // namespace gamewave
