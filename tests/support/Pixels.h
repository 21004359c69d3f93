#pragma once

#include <img/RgbaImage.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace testsupport {

// A picture with the tests' ways of reading its pixels.
struct Pixels : img::RgbaImage {
    using img::RgbaImage::RgbaImage;

    // The pixel at (x, y) (y down) as 0xRRGGBBAA.
    std::uint32_t at(int x, int y) const;

    // The pixel of this surface that shows the logical pixel (x, y) of a
    // render context in the orientation (0 to 3).
    std::uint32_t atLogical(int x, int y, int orientation) const;
};

// Writes a PNG file; throws io::IOException when it cannot.
void writePng(const Pixels& p, const std::string& path);

// Reads a PNG file as RGBA; throws std::runtime_error when it cannot.
Pixels readPng(const std::string& path);

// Compares with the golden image tests/data/<name>.png, allowing each channel
// to differ by tolerance. On a mismatch it writes <name>-actual.png and
// <name>-diff.png to the test output folder. With the environment variable
// UPDATE_GOLDEN set it (re)writes the golden image instead.
::testing::AssertionResult matchesGolden(const Pixels& p, const std::string& name, int tolerance);

} // namespace testsupport
