// Length-prefixed strings from outside: read until the data runs out, both as
// strings and into a small buffer.
#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <io/IOException.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    io::ByteArrayInputStream bytes(data, static_cast<int>(size));
    io::DataInputStream in(&bytes);
    try {
        while (in.available() > 0) {
            const lang::String s = in.readUTF();
            char small[16];
            in.readUTF(small, sizeof small);
            if (s.c_str()[s.length()] != 0)
                __builtin_trap();
        }
    } catch (const io::IOException&) {
    }
    return 0;
}
