/*
 * Checks pf::addressScope at both ends of each special IPv4 and IPv6 range, and at the addresses
 * just outside them, which must be public. Each Range names its first and last addresses and its
 * scope. expectRange expects that scope at both ends and PUBLIC at the neighbours, and skips any
 * end that is empty. The IPv4 table runs twice, once plain and once behind "::ffff:", so
 * IPv4-mapped addresses must be judged by their IPv4 part. The IPv6 table covers the IPv6 ranges
 * and the edges of the mapped block.
 */
#include "AddressScope.h"

#include <gtest/gtest.h>

#include <string>

using pf::AddressScope;

namespace {

const AddressScope PUBLIC = pf::ADDRESSSCOPE_PUBLIC;
const AddressScope PRIVATE = pf::ADDRESSSCOPE_PRIVATE;
const AddressScope LOCAL = pf::ADDRESSSCOPE_LOCAL;

// A range of addresses at its ends: the last address before it and the
// first after it (empty at the ends of the address space) are public.
struct Range {
    const char* name;
    std::string before;
    std::string first;
    std::string last;
    std::string after;
    AddressScope inside;
};

const Range IPV4[] = {
    {"this network 0/8", "", "0.0.0.0", "0.255.255.255", "1.0.0.0", LOCAL},
    {"private 10/8", "9.255.255.255", "10.0.0.0", "10.255.255.255", "11.0.0.0", PRIVATE},
    {"shared 100.64/10", "100.63.255.255", "100.64.0.0", "100.127.255.255", "100.128.0.0", PRIVATE},
    {"loopback 127/8", "126.255.255.255", "127.0.0.0", "127.255.255.255", "128.0.0.0", LOCAL},
    {"link-local 169.254/16", "169.253.255.255", "169.254.0.0", "169.254.255.255", "169.255.0.0", PRIVATE},
    {"private 172.16/12", "172.15.255.255", "172.16.0.0", "172.31.255.255", "172.32.0.0", PRIVATE},
    {"private 192.168/16", "192.167.255.255", "192.168.0.0", "192.168.255.255", "192.169.0.0", PRIVATE},
    {"multicast and reserved 224/3", "223.255.255.255", "224.0.0.0", "255.255.255.255", "", PRIVATE},
};

const Range IPV6[] = {
    {"unspecified and loopback ::/127", "", "::", "::1", "::2", LOCAL},
    {"unique-local fc00::/7", "fbff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
     "fc00::", "fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "fe00::", PRIVATE},
    {"link-local fe80::/10", "fe7f:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
     "fe80::", "febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "fec0::", PRIVATE},
    {"multicast ff00::/8", "feff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
     "ff00::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "", PRIVATE},
    // Judged by their IPv4 part, in the rows below.
    {"IPv4-mapped ::ffff:0:0/96", "::fffe:ffff:ffff", "", "", "::1:0:0:0", PUBLIC},
};

void expectRange(const Range& range, const std::string& prefix) {
    const struct {
        const std::string& address;
        AddressScope scope;
    } ends[] = {{range.before, PUBLIC}, {range.first, range.inside}, {range.last, range.inside}, {range.after, PUBLIC}};
    for (const auto& end : ends) {
        // Emptiness is tested before the prefix is added, so "::ffff:" alone is never classified.
        if (!end.address.empty()) {
            EXPECT_EQ(pf::addressScope((prefix + end.address).c_str()), end.scope)
                << range.name << ": " << prefix + end.address;
        }
    }
}

TEST(AddressScope, EachRangeHoldsFromItsFirstToItsLastAddressAlone) {
    for (const Range& range : IPV4) {
        expectRange(range, "");
        expectRange(range, "::ffff:");
    }
    for (const Range& range : IPV6)
        expectRange(range, "");
}

} // namespace
