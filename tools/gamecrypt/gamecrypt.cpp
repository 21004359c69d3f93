// gamecrypt: encrypts and decrypts the game's data files with a key file.
//
//   gamecrypt enc KEYFILE INPUT OUTPUT
//   gamecrypt dec KEYFILE INPUT OUTPUT
//
// The output is replaced only once it is complete. Exit status 0 on success,
// 1 on a failure (reported on standard error), 2 on a usage error.

#include <gamecrypt/CipherKey.h>
#include <gamecrypt/EncryptedFile.h>
#include <gamecrypt/KeyFile.h>

#include <io/AtomicFileOutputStream.h>
#include <io/FileInputStream.h>
#include <lang/Throwable.h>

#include <cstdio>
#include <cstring>

using gamecrypt::CipherKey;
using gamecrypt::EncryptedFile;
using gamecrypt::KeyFile;

namespace {

void run(bool encrypting, const char* keyPath, const char* inPath, const char* outPath) {
    CipherKey key;
    KeyFile::read(keyPath, key);
    io::FileInputStream in(inPath);
    io::AtomicFileOutputStream out(outPath);
    lang::Array<unsigned char> bytes;
    if (encrypting) {
        EncryptedFile::readAll(in, bytes);
        EncryptedFile::write(out, key, bytes);
    } else {
        EncryptedFile::read(in, key, bytes);
        out.write(bytes.begin(), bytes.size());
    }
    out.commit();
}

} // namespace

int main(int argc, char** argv) {
    bool encrypting = argc == 5 && std::strcmp(argv[1], "enc") == 0;
    if (argc != 5 || (!encrypting && std::strcmp(argv[1], "dec") != 0)) {
        std::fprintf(stderr, "usage: gamecrypt enc|dec KEYFILE INPUT OUTPUT\n");
        return 2;
    }
    try {
        run(encrypting, argv[2], argv[3], argv[4]);
    } catch (const lang::Throwable& e) {
        std::fprintf(stderr, "gamecrypt: %s\n", e.getMessage().format().c_str());
        return 1;
    }
    return 0;
}
