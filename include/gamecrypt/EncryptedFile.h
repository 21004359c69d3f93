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
    // The most text a file holds: the table writer's cap too
    // (lua::LuaTable::MAX_TEXT), so that every table text it writes is stored.
    static constexpr int MAX_TEXT = 16 * 1024 * 1024;
    // The cipher text of MAX_TEXT bytes, with its block of padding. Larger
    // files are refused before anything is read.
    static constexpr int MAX_SIZE = MAX_TEXT + 16;

    // Reads everything left of the stream. Throws io::IOException "{0} is
    // larger than {1} bytes" beyond MAX_SIZE, "Failed to read {1} bytes from
    // {0}" when the stream ends early, and the stream's own failures.
    static void readAll(io::InputStream& in, lang::Array<unsigned char>& bytes);

    // Reads the rest of the stream as readAll and decrypts it into plain.
    // Throws lang::Exception "Failed to decrypt {0}" with the stream's name
    // when it is no cipher text of the key.
    static void read(io::InputStream& in, const lang::Array<unsigned char>& key, lang::Array<unsigned char>& plain);

    // Encrypts plain and writes the cipher text. Throws, before anything is
    // written, io::IOException "{0} would hold more than {1} bytes of text"
    // for more than MAX_TEXT bytes of plain text and
    // lang::Exception "Failed to encrypt {0}" when the cipher fails, each
    // with the stream's name; the stream's failures pass.
    static void write(io::OutputStream& out, const lang::Array<unsigned char>& key,
                      const lang::Array<unsigned char>& plain);
};

} // namespace gamecrypt
