// Reads an MP3 at fuzzed byte offsets, as several plays of one streamed clip
// would, and checks every read against a straight decode of the same bytes.
// Input: 8 reads of 4 bytes each (a 3-byte little-endian offset, then the count
// in steps of 64 bytes), followed by the MP3 itself.
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t READS = 8;
constexpr size_t HEADER = READS * 4;
// Enough for any sound a fuzzed input of a few KB decodes to.
constexpr size_t MAX_DECODE = 4 << 20;

std::string straightDecode(const uint8_t* data, size_t size) {
    io::ByteArrayInputStream in(data, int(size));
    audio::AudioReader r(&in, io::FILEFORMAT_MP3);
    std::string all;
    char buf[4096];
    for (int n; all.size() < MAX_DECODE && (n = r.readData(buf, int(all.size()), sizeof(buf))) > 0;)
        all.append(buf, size_t(n));
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEADER)
        return 0;
    const uint8_t* mp3 = data + HEADER;
    const size_t mp3Size = size - HEADER;
    try {
        const std::string reference = straightDecode(mp3, mp3Size);
        io::ByteArrayInputStream in(mp3, int(mp3Size));
        audio::AudioReader r(&in, io::FILEFORMAT_MP3);
        std::vector<char> buf;
        for (size_t i = 0; i < READS; ++i) {
            const uint8_t* read = data + i * 4;
            const int offset = read[0] | read[1] << 8 | read[2] << 16;
            const int count = (read[3] + 1) * 64;
            buf.resize(size_t(count));
            const int n = r.readData(buf.data(), offset, count);
            if (n < 0 || n > count)
                std::abort();
            // Within the straight decode every read gives its bytes, all that it asked for
            // up to the end of the sound.
            const size_t from = size_t(offset);
            if (reference.size() >= MAX_DECODE || from >= reference.size())
                continue;
            const size_t expected = std::min(size_t(count), reference.size() - from);
            if (size_t(n) != expected || std::memcmp(buf.data(), reference.data() + from, expected) != 0)
                std::abort();
        }
    } catch (const lang::Exception&) {
    }
    return 0;
}
