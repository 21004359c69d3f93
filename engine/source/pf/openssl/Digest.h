#pragma once

#include <cstddef>

namespace pf {

// The only door to OpenSSL in the platform services.
constexpr std::size_t SHA1_SIZE = 20;
constexpr std::size_t SHA256_SIZE = 32;

void sha1(const void* data, std::size_t size, unsigned char digest[SHA1_SIZE]);
void hmacSha256(const void* key, std::size_t keySize, const void* data, std::size_t size,
                unsigned char mac[SHA256_SIZE]);

} // namespace pf
