// Films as a file could bring them: the container, the streams, and every
// picture and sound decoded from them (seeds: make-film-seeds).
#include <io/ByteArrayInputStream.h>
#include <lang/Throwable.h>
#include <pf/Movie.h>

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT_MAX)
        return 0;
    try {
        lang::Ptr<pf::Movie> movie = new pf::Movie(new io::ByteArrayInputStream(data, static_cast<int>(size)));
        // Decoded and converted all the same, then let go.
        movie->dropSound();
        // Every picture in turn, up to the end.
        while (movie->advanceTo(INT64_MAX / 2)) {
            const int width = movie->width();
            const int height = movie->height();
            if (width < 1 || width > pf::Movie::MAX_SIDE || height < 1 || height > pf::Movie::MAX_SIDE)
                __builtin_trap();
            // The conversion kept to the picture's rows.
            const unsigned char* bytes = movie->picture();
            for (size_t i = static_cast<size_t>(width) * height * 4; i < movie->pictureBufferSize(); ++i)
                if (bytes[i] != 0xA5)
                    __builtin_trap();
        }
    } catch (const lang::Throwable&) {
    }
    return 0;
}
