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
        if (movie->width() < 1 || movie->width() > pf::Movie::MAX_SIDE || movie->height() < 1 ||
            movie->height() > pf::Movie::MAX_SIDE)
            __builtin_trap();
        // Decoded and converted all the same, then let go.
        movie->dropSound();
        // Every picture in turn, up to the end.
        while (movie->advanceTo(INT64_MAX / 2)) {
        }
    } catch (const lang::Throwable&) {
    }
    return 0;
}
