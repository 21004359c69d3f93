#pragma once

#include <string>
#include <vector>

namespace datapack {

// An 8-bit RGBA picture, top row first.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    Rgba() = default;
    Rgba(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4) {}
};

// Through the engine's image reader: any image file it reads (PNG among
// them). Throws io::IOException.
Rgba readImage(const std::string& path);

// Multiplies each pixel's colour by its alpha: the engine draws images with
// alpha through the blend that takes premultiplied colour ("sprite-alpha").
void premultiplyAlpha(Rgba* image);

// Throws io::IOException when it cannot be written.
void writePng(const std::string& path, const Rgba& image);

} // namespace datapack
