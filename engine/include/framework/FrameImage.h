#pragma once

#include <lang/String.h>

#include <cstdint>
#include <vector>

namespace framework {

// A frame as a person sees it: 8-bit RGBA, top row first.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // Writes a PNG file; throws io::IOException when it cannot.
    void writePng(const lang::String& path) const;
};

} // namespace framework
