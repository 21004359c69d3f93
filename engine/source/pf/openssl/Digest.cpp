/*
 * Computes SHA-1 digests and HMAC-SHA256 codes with OpenSSL, throwing a lang::Exception when
 * OpenSSL fails or writes a length other than the expected size.
 */
#include "Digest.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

namespace pf {

namespace {

[[noreturn]] void failed(const char* what) {
    lang::throwError(lang::Exception(lang::Format("OpenSSL could not compute {0}", what)));
}

} // namespace

void sha1(const void* data, std::size_t size, unsigned char digest[SHA1_SIZE]) {
    unsigned int length = 0;
    // EVP_Digest returns 1 on success; a written length other than SHA1_SIZE counts as failure
    // too.
    if (EVP_Digest(data, size, digest, &length, EVP_sha1(), nullptr) != 1 || length != SHA1_SIZE)
        failed("SHA-1");
}

void hmacSha256(const void* key, std::size_t keySize, const void* data, std::size_t size,
                unsigned char mac[SHA256_SIZE]) {
    unsigned int length = 0;
    // HMAC takes the key length as an int, so longer keys are refused before the cast could wrap.
    if (keySize > INT_MAX ||
        !HMAC(EVP_sha256(), key, static_cast<int>(keySize), static_cast<const unsigned char*>(data), size, mac,
              &length) ||
        length != SHA256_SIZE)
        failed("HMAC-SHA256");
}

} // namespace pf
