#pragma once

#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <climits>
#include <cstddef>
#include <cstdint>

// Reads one image the way the render context does, through the same level
// sizing and delivery (readLevel), without GL: every level, converted to the
// format the GL back end would upload (or kept as stored, chosen by the
// input's length so both paths get exercised). Corrupt input may only end in
// io::IOException.
inline int fuzzImageReader(const uint8_t* data, size_t size, io::FileFormat kind) {
    // Levels that readLevel would allocate beyond this only measure the
    // allocator (ASan poisons an eighth of a block when it is freed). Levels
    // past INT_MAX bytes still go to readLevel, which must refuse them.
    const int64_t MAX_ALLOCATED = int64_t(1) << 26;
    lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(data, int(size));
    try {
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(in, kind);
        const gr::SurfaceFormat target = size % 2 ? reader->format() : reader->format().uploadFormat(false, false);
        for (int level = 0; level < reader->mipLevels(); ++level) {
            const int64_t bytes = target.getMemoryUsage(reader->surfaceWidth(), reader->surfaceHeight());
            if (bytes > MAX_ALLOCATED && bytes <= INT_MAX)
                return 0;
            reader->readLevel(target);
        }
    } catch (const io::IOException&) {
    }
    return 0;
}
