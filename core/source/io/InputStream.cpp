/*
 * The default skip reads into a 256-byte scratch buffer and throws the bytes away. It stops at
 * count or at a read that returns 0 or less, and returns how many bytes it passed.
 */
#include <io/InputStream.h>

#include <algorithm>

namespace io {

int InputStream::skip(int count) {
    char scratch[256];
    int total = 0;
    while (total < count) {
        const int n = read(scratch, std::min(count - total, int(sizeof(scratch))));
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

} // namespace io
