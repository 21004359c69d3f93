#pragma once

#include <lang/Array.h>

namespace gamecrypt {

// The cipher of the game's data files and saved tables: AES-256-CBC with a
// zero initialisation vector and PKCS#7 padding, no header. A key shorter than
// 32 bytes is padded with zero bytes, a longer one cut to 32. Both keep no
// state and may run on any thread.
//
// out ends up holding exactly the result and true is returned; on failure
// (a decryption input that is not whole blocks or has no valid padding, an
// input too large to address) false is returned and out holds nothing usable.
bool encrypt(const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& in,
             lang::Array<unsigned char>& out);
bool decrypt(const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& in,
             lang::Array<unsigned char>& out);

} // namespace gamecrypt
