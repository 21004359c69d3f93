// The reader of the game's encrypted files (data scripts, levels, saved
// tables) on arbitrary bytes: as the file of a key (damaged, cut or another
// key's), and as the plain text of a file written and read back, which must
// come back whole.
#include <gamecrypt/CipherKey.h>
#include <gamecrypt/EncryptedFile.h>

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/Exception.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

using gamecrypt::CipherKey;
using gamecrypt::EncryptedFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes 0, 1, ..., 31: the seeds are files of this key.
    static CipherKey key;
    if (key.size() == 0)
        for (unsigned char i = 0; i < 32; ++i)
            key.add(i);

    lang::Array<unsigned char> plain;
    {
        io::ByteArrayInputStream in(data, static_cast<int>(size));
        try {
            EncryptedFile::read(in, key, plain);
        } catch (const lang::Exception&) {
        }
    }

    lang::Array<unsigned char> text;
    text.resize(static_cast<int>(size));
    if (size > 0)
        std::memcpy(text.begin(), data, size);
    io::ByteArrayOutputStream out(0);
    EncryptedFile::write(out, key, text);
    io::ByteArrayInputStream in(out.buffer().begin(), out.buffer().size());
    EncryptedFile::read(in, key, plain);
    if (plain.size() != text.size() || (size > 0 && std::memcmp(plain.begin(), text.begin(), size) != 0))
        __builtin_trap();
    return 0;
}
