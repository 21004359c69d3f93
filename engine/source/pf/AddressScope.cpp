/*
 * Classifies a numeric address by parsing it as IPv4, then as IPv6, and testing its leading bytes
 * against fixed ranges.
 */
#include "AddressScope.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

namespace pf {

namespace {

AddressScope scopeOf4(const std::uint8_t* a) {
    if (a[0] == 127 || a[0] == 0)
        return ADDRESSSCOPE_LOCAL;
    if (a[0] == 10 || (a[0] == 172 && (a[1] & 0xf0) == 16) || (a[0] == 192 && a[1] == 168) ||
        (a[0] == 169 && a[1] == 254) || (a[0] == 100 && (a[1] & 0xc0) == 64) || a[0] >= 224)
        return ADDRESSSCOPE_PRIVATE;
    return ADDRESSSCOPE_PUBLIC;
}

} // namespace

AddressScope addressScope(const lang::String& address) {
    std::uint8_t bytes[16];
    if (inet_pton(AF_INET, address.c_str(), bytes) == 1)
        return scopeOf4(bytes);
    // bytes holds 16, enough for either family.
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1)
        return ADDRESSSCOPE_LOCAL;
    static const std::uint8_t MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, MAPPED, 12) == 0)
        return scopeOf4(bytes + 12);
    static const std::uint8_t ZERO[15] = {};
    // All but the last byte zero and the last 0 or 1: "::" or "::1".
    if (std::memcmp(bytes, ZERO, 15) == 0 && bytes[15] <= 1)
        return ADDRESSSCOPE_LOCAL;
    // First byte 0xfc or 0xfd, fe80::/10, or first byte 0xff.
    if ((bytes[0] & 0xfe) == 0xfc || (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80) || bytes[0] == 0xff)
        return ADDRESSSCOPE_PRIVATE;
    return ADDRESSSCOPE_PUBLIC;
}

} // namespace pf
