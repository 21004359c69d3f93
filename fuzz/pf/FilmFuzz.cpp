// Films as a file could bring them: the container, the streams, and every
// picture and sound decoded from them (seeds: make-film-seeds).
#include <io/ByteArrayInputStream.h>
#include <lang/Throwable.h>
#include <pf/Movie.h>

extern "C" {
#include <libavutil/mem.h>
}

#include <climits>
#include <cstddef>
#include <cstdint>

// FFmpeg takes blocks of up to 16 MB for pictures within the film's limit
// of 4096 x 4096 pixels, and decoders clear the tables of such a size again
// at every header that sets it: one block is held to 4 MB, so that a header
// claiming the largest pictures costs little more than a small one (those
// over about 2048 x 2048 fail as out of memory).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_max_alloc(4 << 20);
    return 0;
}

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
