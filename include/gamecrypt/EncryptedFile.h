#pragma once

#include <lang/Array.h>

namespace io {
class InputStream;
class OutputStream;
} // namespace io

namespace gamecrypt {

// The one reading and writing path of the game's encrypted files (data
// scripts, levels, saved tables): the whole file is the cipher text of
// encrypt.h, nothing around it.
class EncryptedFile {
public:
    // Larger files are refused before anything is read.
    static int const MAX_SIZE = 16 * 1024 * 1024;

    // Reads everything left of the stream. Throws io::IOException "{0} is
    // larger than {1} bytes" beyond MAX_SIZE, "Failed to read {1} bytes from
    // {0}" when the stream ends early, and the stream's own failures.
    static void readAll(io::InputStream& in, lang::Array<unsigned char>& bytes);

    // Reads the rest of the stream as readAll and decrypts it into plain.
    // Throws lang::Exception "Failed to decrypt {0}" with the stream's name
    // when it is no cipher text of the key.
    static void read(io::InputStream& in, const lang::Array<unsigned char>& key, lang::Array<unsigned char>& plain);

    // Encrypts plain and writes the cipher text. Throws, before anything is
    // written, io::IOException "{0} would be larger than {1} bytes" when the
    // cipher text would pass MAX_SIZE (the reader would refuse it) and
    // lang::Exception "Failed to encrypt {0}" when the cipher fails, each
    // with the stream's name; the stream's failures pass.
    static void write(io::OutputStream& out, const lang::Array<unsigned char>& key,
                      const lang::Array<unsigned char>& plain);
};

} // namespace gamecrypt
