#pragma once

#include <lang/Array.h>

namespace gamecrypt {

// A file key of the cipher (encrypt.h), kept in memory only: its bytes are
// overwritten when it goes, and it cannot be copied.
class CipherKey : public lang::Array<unsigned char> {
public:
    CipherKey() {}
    ~CipherKey();
    CipherKey(const CipherKey&) = delete;
    CipherKey& operator=(const CipherKey&) = delete;
};

} // namespace gamecrypt
