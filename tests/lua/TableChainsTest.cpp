#include "datatext/HashChains.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using lua::ChainKey;
using lua::LinkBudget;
using lua::StringChains;
using lua::TableChains;

namespace {

long long const PLENTY = 1LL << 50;

// Lua 5.1 makes a node for nil stored to a key a table lacks, and a full
// table rehashes to make room: a table of 4,095 keys in 4,096 nodes that
// takes nil at two other keys in turn, each of a main position held,
// rehashes at every store, counting its array part and nodes and putting
// each key back. Each rehash is charged a link for each key of the hash
// part and one for each 4 items of the array part or nodes: 4,096 + 4,096 /
// 4 = 5,120 links, and 1,024 items more cost 256 more.
TEST(TableChainsTest, ATableEmptiedAsItFillsIsChargedEachRehash) {
    const struct {
        int items;
        long long linksAStore;
    } rows[] = {{0, 5120}, {1024, 5376}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.items);
        LinkBudget budget(PLENTY);
        TableChains table(row.items, 4096, budget);
        for (int i = 1; i <= row.items; ++i)
            ASSERT_TRUE(table.set(ChainKey::ofNumber(i)));
        // Strings of hashes 0 to 4,094 hold their own main positions.
        for (uint32_t i = 0; i < 4095; ++i)
            ASSERT_TRUE(table.set(ChainKey::ofString(i, i)));
        const ChainKey first = ChainKey::ofString(5000, 4096);
        const ChainKey second = ChainKey::ofString(5001, 4097);
        // The first takes the last free node.
        ASSERT_TRUE(table.set(first, true));
        const long long before = budget.left();
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(table.set(i % 2 == 0 ? second : first, true));
        EXPECT_EQ(100 * row.linksAStore, before - budget.left());
    }
}

// Two strings that differ in one byte are two strings, whatever their
// length and wherever the byte: each compared with the other as the string
// found last, which a look-up compares first whatever its hash.
TEST(StringChainsTest, StringsThatDifferInOneByteAreTwo) {
    LinkBudget budget(PLENTY);
    StringChains strings(budget);
    for (size_t length = 1; length <= 80; ++length) {
        const std::string same(length, 'a');
        for (size_t at = 0; at < length; ++at) {
            std::string other = same;
            other[at] = 'b';
            const int id = strings.intern(same.data(), length, false);
            ASSERT_EQ(id, strings.intern(same.data(), length, false));
            EXPECT_NE(id, strings.intern(other.data(), length, false)) << length << " bytes, apart at " << at;
        }
    }
}

} // namespace
