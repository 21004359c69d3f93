/*
 * Implements both directions with one OpenSSL EVP pass in crypt, the two differing only in the
 * encrypting flag. The key is copied into a fixed 32-byte buffer that is wiped once OpenSSL is
 * done with it. CipherKey's destructor wipes its own bytes too.
 */
#include "encrypt.h"

#include <gamecrypt/CipherKey.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <memory>

namespace gamecrypt {

namespace {

int const KEY_SIZE = 32;
int const BLOCK_SIZE = 16;

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

bool crypt(const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& in, lang::Array<unsigned char>& out,
           int encrypting) {
    // Keeps in.size() + BLOCK_SIZE within int, both for the resize of out and for the length
    // passed to OpenSSL.
    if (in.size() > INT_MAX - BLOCK_SIZE)
        return false;
    unsigned char keyBytes[KEY_SIZE] = {};
    if (key.size() > 0)
        std::memcpy(keyBytes, key.begin(), key.size() < KEY_SIZE ? key.size() : KEY_SIZE);
    unsigned char const iv[BLOCK_SIZE] = {};
    // Room for the block of padding that encryption adds.
    out.resize(in.size() + BLOCK_SIZE);

    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
    int written = 0;
    int last = 0;
    // Stops at the first failing step; a failed context allocation leaves context null.
    bool ok = context && EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, keyBytes, iv, encrypting) == 1 &&
              EVP_CipherUpdate(context.get(), out.begin(), &written, in.begin(), in.size()) == 1 &&
              EVP_CipherFinal_ex(context.get(), out.begin() + written, &last) == 1;
    // Wiped before the result is checked, so failure paths clear the key too.
    OPENSSL_cleanse(keyBytes, sizeof(keyBytes));
    if (!ok)
        return false;
    out.resize(written + last);
    return true;
}

} // namespace

bool encrypt(const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& in,
             lang::Array<unsigned char>& out) {
    return crypt(key, in, out, 1);
}

bool decrypt(const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& in,
             lang::Array<unsigned char>& out) {
    return crypt(key, in, out, 0);
}

CipherKey::~CipherKey() {
    if (size() > 0)
        OPENSSL_cleanse(begin(), size());
}

} // namespace gamecrypt
