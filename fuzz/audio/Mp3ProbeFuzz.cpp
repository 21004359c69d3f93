// The MP3 probe and the first decoded block over arbitrary bytes.
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    io::ByteArrayInputStream in(data, int(size));
    try {
        audio::AudioReader r(&in, io::FILEFORMAT_MP3);
        char buf[4608];
        r.readData(buf, 0, sizeof(buf));
        r.readData(buf, 0, sizeof(buf));
    } catch (const lang::Exception&) {
    }
    return 0;
}
