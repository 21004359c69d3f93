#pragma once

#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads one image the way the render context does: every level, converted to
// the format the GL back end would upload (or kept as stored, chosen by the
// input's length so both paths get exercised). Corrupt input may only end in
// io::IOException.
inline int fuzzImageReader(const uint8_t* data, size_t size, io::FileFormat kind) {
    // Sizes a texture could never have would only measure the allocator.
    const long long MAX_PIXELS = 1 << 22;
    lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(data, int(size));
    try {
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(in, kind);
        const gr::SurfaceFormat target = size % 2 ? reader->format() : reader->format().uploadFormat(false, false);
        for (int level = 0; level < reader->mipLevels(); ++level) {
            const int w = reader->surfaceWidth();
            const int h = reader->surfaceHeight();
            if ((long long)w * h > MAX_PIXELS)
                return 0;
            const int bytes = target.getMemoryUsage(w, h);
            std::vector<unsigned char> buffer(size_t(bytes > 32 ? bytes : 32));
            reader->readSurface(buffer.data(), target.getMemoryUsage(w, 1), w, h, target, nullptr,
                                gr::SurfaceFormat::UNKNOWN);
        }
    } catch (const io::IOException&) {
    }
    return 0;
}
