#pragma once

#include "support/ImageFiles.h"
#include "support/TempDir.h"

#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bytes written as numbers, for header fields and pixel rows.
inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

// Bytes 0, 1, 2 ... n - 1 (mod 256) starting at first.
inline std::string ramp(size_t n, int first = 0) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += char(first + int(i));
    return s;
}

// A non-interlaced PNG image of the colour type and bit depth.
inline testsupport::PngImage png(int w, int h, int colorType, int bitDepth, std::string rows, std::string palette = "",
                                 std::string trns = "") {
    testsupport::PngImage p;
    p.width = w;
    p.height = h;
    p.colorType = colorType;
    p.bitDepth = bitDepth;
    p.rows = std::move(rows);
    p.palette = std::move(palette);
    p.trns = std::move(trns);
    return p;
}

// Image files written to a temporary folder and read back through a real file
// stream, as the render context reads them.
class ReaderTest : public testing::Test {
protected:
    testsupport::TempDir m_dir;

    // The image file under name, opened; the stream's name is the file's path.
    lang::Ptr<io::FileInputStream> open(const std::string& name, const std::string& bytes) {
        return new io::FileInputStream(m_dir.write(name, bytes).c_str());
    }

    // The current surface delivered as `as` (the stored format when UNKNOWN) at
    // the tight pitch, into a buffer with a guard byte after it.
    static Bytes deliver(img::ImageReader& reader, gr::SurfaceFormat as = gr::SurfaceFormat::UNKNOWN, int pitch = -1) {
        if (as == gr::SurfaceFormat::UNKNOWN)
            as = reader.format();
        const int w = reader.surfaceWidth();
        const int h = reader.surfaceHeight();
        if (pitch < 0)
            pitch = as.getMemoryUsage(w, 1);
        const int size = as.compressed() ? as.getMemoryUsage(w, h) : pitch * h;
        Bytes out(size_t(size) + 1, 0xCD);
        reader.readSurface(out.data(), pitch, w, h, as, nullptr, gr::SurfaceFormat::UNKNOWN);
        EXPECT_EQ(out.back(), 0xCD) << "delivery wrote past the surface";
        out.pop_back();
        return out;
    }

    // The first surface of a file, read as `as`.
    Bytes load(const std::string& name, const std::string& bytes, io::FileFormat kind,
               gr::SurfaceFormat as = gr::SurfaceFormat::UNKNOWN) {
        lang::Ptr<io::FileInputStream> in = open(name, bytes);
        img::ImageReader reader(in, kind);
        return deliver(reader, as);
    }

    // The text of the io::IOException that reading the file throws, from the
    // constructor or from delivering its first surface; empty when none.
    std::string failure(const std::string& name, const std::string& bytes, io::FileFormat kind) {
        lang::Ptr<io::FileInputStream> in = open(name, bytes);
        try {
            img::ImageReader reader(in, kind);
            deliver(reader);
        } catch (const io::IOException& e) {
            return e.getMessage().format().c_str();
        }
        return "";
    }

    // A message pattern filled with this folder's path for the file name.
    std::string path(const std::string& name) const { return m_dir.file(name); }
};
