// The Huffman decoder reads texture files: any bytes must end in a result or a
// lang::Exception, never in a read or write outside the buffers.
#include <lang/Exception.h>
#include <lang/Huffman16.h>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes size the output, as a texture header announces it.
    const int outSize = data[0] | (data[1] << 8);
    std::unique_ptr<unsigned short[]> out(new unsigned short[outSize]);
    // One decoder for every input, so its pool and lists are reused as in a reader.
    static lang::Huffman16 decoder;
    try {
        decoder.decompress(data + 2, static_cast<int>(size - 2), out.get(), outSize);
    } catch (const lang::Exception&) {
    }
    return 0;
}
