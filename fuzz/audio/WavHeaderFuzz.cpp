// The WAV header walk and data reads over arbitrary bytes.
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    io::ByteArrayInputStream in(data, int(size));
    try {
        audio::AudioReader r(&in, io::FILEFORMAT_WAV);
        char buf[256];
        r.readData(buf, 0, sizeof(buf));
        r.readData(buf, r.dataSize() / 2, sizeof(buf));
    } catch (const lang::Exception&) {
    }
    return 0;
}
