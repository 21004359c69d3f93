#include "FuzzImageReader.h"

#include <zlib.h>

#include <vector>

// Mutations would almost never keep a chunk's CRC right, so the decoder behind
// the CRC check would go unexplored: every CRC is repaired before reading.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> png(data, data + size);
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const size_t length =
            size_t(png[pos]) << 24 | size_t(png[pos + 1]) << 16 | size_t(png[pos + 2]) << 8 | png[pos + 3];
        if (length > png.size() - pos - 12)
            break;
        const uLong crc = crc32(0, png.data() + pos + 4, uInt(length + 4));
        uint8_t* out = png.data() + pos + 8 + length;
        out[0] = uint8_t(crc >> 24);
        out[1] = uint8_t(crc >> 16);
        out[2] = uint8_t(crc >> 8);
        out[3] = uint8_t(crc);
        pos += length + 12;
    }
    return fuzzImageReader(png.data(), png.size(), io::FILEFORMAT_PNG);
}
