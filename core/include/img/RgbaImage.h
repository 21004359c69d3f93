#pragma once

#include <lang/String.h>

#include <cstdint>
#include <vector>

namespace img {

// Writes width x height 8-bit RGBA pixels, top row first, as a PNG file;
// throws io::IOException when it cannot.
void writePng(const lang::String& path, const std::uint8_t* rgba, int width, int height);

// An 8-bit RGBA picture, top row first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4) {}

    // Writes a PNG file; throws io::IOException when it cannot.
    void writePng(const lang::String& path) const { img::writePng(path, rgba.data(), width, height); }
};

} // namespace img
