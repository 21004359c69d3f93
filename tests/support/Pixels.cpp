/*
 * Adds pixel lookups to the RGBA image, PNG reading through libpng's simplified API, and
 * golden-image comparison. matchesGolden either rewrites the golden file or compares channel by
 * channel within a tolerance. On a mismatch it saves the actual picture and a red-on-black diff
 * beside the test output and reports the first bad pixel.
 */
#include "support/Pixels.h"

#include "support/TempDir.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

std::uint32_t Pixels::at(int x, int y) const {
    // Four bytes per pixel, row by row: in a 10-wide image, (3, 1) starts at byte (1 × 10 + 3) × 4
    // = 52.
    const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint32_t Pixels::atLogical(int x, int y, int orientation) const {
    switch (orientation) {
    case 1:
        // Example with width 4: logical (0, 0) reads the surface at (3, 0), and logical (1, 0)
        // reads (3, 1).
        return at(width - 1 - y, x);
    case 2:
        return at(width - 1 - x, height - 1 - y);
    case 3:
        return at(y, height - 1 - x);
    default:
        return at(x, y);
    }
}

void writePng(const Pixels& p, const std::string& path) { p.writePng(path.c_str()); }

Pixels readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read " + path + ": " + image.message);
    // The format is set after the header is read, so finish_read converts any PNG layout to 8-bit
    // RGBA. The stride of 0 lets libpng work out the row size from the width.
    image.format = PNG_FORMAT_RGBA;
    Pixels p(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        throw std::runtime_error("cannot read " + path + ": " + image.message);
    }
    return p;
}

::testing::AssertionResult matchesGolden(const Pixels& p, const std::string& name, int tolerance) {
    const std::string golden = testDataFile(name + ".png");
    if (std::getenv("UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        writePng(p, golden);
        return ::testing::AssertionSuccess() << "wrote " << golden;
    }
    if (!std::filesystem::exists(golden))
        return ::testing::AssertionFailure()
               << "no golden image " << golden << " (run with UPDATE_GOLDEN=1 to make it)";
    const Pixels want = readPng(golden);
    if (want.width != p.width || want.height != p.height)
        return ::testing::AssertionFailure()
               << name << ": size " << p.width << "x" << p.height << ", golden " << want.width << "x" << want.height;
    Pixels diff(p.width, p.height);
    int bad = 0;
    int firstX = -1, firstY = -1;
    // A pixel counts as off if any channel, alpha included, differs by more than tolerance. Its
    // diff pixel gets full red and alpha.
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        bool off = false;
        for (size_t c = 0; c < 4; ++c)
            off = off || std::abs(int(p.rgba[i + c]) - int(want.rgba[i + c])) > tolerance;
        diff.rgba[i] = off ? 255 : 0;
        diff.rgba[i + 3] = 255;
        if (off && bad++ == 0) {
            // For the first bad pixel only: byte 52 of a 10-wide image is pixel 13, at (3, 1).
            firstX = int(i / 4) % p.width;
            firstY = int(i / 4) / p.width;
        }
    }
    if (bad == 0)
        return ::testing::AssertionSuccess();
    // A name may sit in a folder ("gr/scene2d-0") that the output folder lacks yet.
    const std::string output = testOutputDir() + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(output).parent_path());
    writePng(p, output + "-actual.png");
    writePng(diff, output + "-diff.png");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%08x, golden %08x", p.at(firstX, firstY), want.at(firstX, firstY));
    return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ by more than " << tolerance
                                         << "; first at (" << firstX << ", " << firstY << "): " << buf;
}

} // namespace testsupport
