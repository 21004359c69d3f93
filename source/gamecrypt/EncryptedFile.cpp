/*
 * Reads and writes files whose whole content is a single ciphertext from encrypt or decrypt. read
 * takes every byte the stream reports as available, then decrypts it. write checks the plaintext
 * size, encrypts it and writes the result in one call. Each failure is thrown as an exception that
 * names the stream.
 */
#include <gamecrypt/EncryptedFile.h>

#include "encrypt.h"

#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/OutputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace gamecrypt {

void EncryptedFile::readAll(io::InputStream& in, lang::Array<unsigned char>& bytes) {
    // The size comes from available() alone, so the stream must report its full remaining length;
    // bytes beyond that figure are not read.
    int size = in.available();
    if (size > MAX_SIZE)
        lang::throwError(io::IOException(lang::Format("{0} is larger than {1,#} bytes", in.toString(), MAX_SIZE)));
    bytes.resize(size);
    int done = 0;
    while (done < size) {
        int n = in.read(bytes.begin() + done, size - done);
        // A zero or negative read before size bytes throws, so a stream shorter than it reported
        // never yields partial data.
        if (n <= 0)
            lang::throwError(io::IOException(lang::Format("Failed to read {1,#} bytes from {0}", in.toString(), size)));
        done += n;
    }
}

void EncryptedFile::read(io::InputStream& in, const lang::Array<unsigned char>& key,
                         lang::Array<unsigned char>& plain) {
    lang::Array<unsigned char> cipher;
    readAll(in, cipher);
    if (!decrypt(key, cipher, plain))
        lang::throwError(lang::Exception(lang::Format("Failed to decrypt {0}", in.toString())));
}

void EncryptedFile::write(io::OutputStream& out, const lang::Array<unsigned char>& key,
                          const lang::Array<unsigned char>& plain) {
    if (plain.size() > MAX_TEXT)
        lang::throwError(
            io::IOException(lang::Format("{0} would hold more than {1,d} bytes of text", out.toString(), MAX_TEXT)));
    lang::Array<unsigned char> cipher;
    if (!encrypt(key, plain, cipher))
        lang::throwError(lang::Exception(lang::Format("Failed to encrypt {0}", out.toString())));
    out.write(cipher.begin(), cipher.size());
}

} // namespace gamecrypt
