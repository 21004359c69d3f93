#include "support/CrowdedKeys.h"

#include "datatext/HashChains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using lua::ChainKey;
using lua::FieldsBound;
using lua::FunctionConstants;
using lua::LinkBudget;
using lua::StringChains;
using lua::TableChains;

namespace {

long long const PLENTY = 1LL << 50;

// One function's table of constants followed link by link and bounded, side
// by side, each with its own budget and strings.
struct SideBySide {
    LinkBudget exactBudget{PLENTY};
    LinkBudget boundBudget{PLENTY};
    StringChains exactStrings{exactBudget};
    StringChains boundStrings{boundBudget};
    FunctionConstants exact{exactBudget, exactStrings, false, 1, false};
    FunctionConstants bound{boundBudget, boundStrings, true, 1, false};
    long long sets = 0;

    long long exactLinks() const { return PLENTY - exactBudget.left(); }
    long long boundLinks() const { return PLENTY - boundBudget.left(); }

    // The string's key in each; its look-ups in the table of strings spend
    // alike in both.
    std::pair<ChainKey, ChainKey> string(const std::string& bytes) {
        return {key(exactStrings, bytes), key(boundStrings, bytes)};
    }
    static ChainKey key(StringChains& strings, const std::string& bytes) {
        const int id = strings.intern(bytes.data(), bytes.size(), false);
        return ChainKey::ofString(static_cast<uint32_t>(id), strings.hash(id));
    }

    // What the lexer and the compiler do with a constant: put in, then set
    // again as the code's constant. Each step is charged at least what it
    // follows: the first that is not is kept.
    void set(const ChainKey& exactKey, const ChainKey& boundKey) {
        ++sets;
        step([&] { return exact.set(exactKey); }, [&] { return bound.set(boundKey); });
        step([&] { return exact.setAgain(); }, [&] { return bound.setAgain(); });
    }
    std::string undercharged;

    void step(const std::function<bool()>& exactStep, const std::function<bool()>& boundStep) {
        const long long exactBefore = exactLinks();
        const long long boundBefore = boundLinks();
        ASSERT_TRUE(exactStep());
        ASSERT_TRUE(boundStep());
        if (undercharged.empty() && boundLinks() - boundBefore < exactLinks() - exactBefore)
            undercharged = "key " + std::to_string(sets) + ": " + std::to_string(boundLinks() - boundBefore) +
                           " links charged for " + std::to_string(exactLinks() - exactBefore) + " followed";
    }
    void set(const ChainKey& key) { set(key, key); }
};

// Strings whose hashes fall where the test wants (hash & mask == at):
// found among counters.
std::vector<std::string> stringsHashedTo(uint32_t mask, uint32_t at, size_t count) {
    std::vector<std::string> found;
    for (uint32_t i = 0; found.size() < count; ++i) {
        const std::string s = "s" + std::to_string(i);
        if ((lua::stringHash(s.data(), s.size()) & mask) == at)
            found.push_back(s);
    }
    return found;
}

// Whatever the keys, the bounded table charges each step at least the links
// the table followed link by link spends on it: a text it lets through would
// pass link by link too. Ordinary keys are charged a few dozen links
// each at most.
TEST(FunctionConstantsTest, TheBoundNeverChargesLessThanTheLinksFollowed) {
    const struct {
        const char* name;
        std::function<void(SideBySide&)> fill;
        // The most links a key set that the bound may charge; 0: any.
        long long most;
    } rows[] = {
        {"distinct strings, each put in and read again",
         [](SideBySide& t) {
             for (int i = 0; i < 20000; ++i) {
                 const auto keys = t.string("w" + std::to_string(i * 7919 % 1000003));
                 t.set(keys.first, keys.second);
             }
             for (int i = 0; i < 20000; i += 7) {
                 const auto keys = t.string("w" + std::to_string(i * 7919 % 1000003));
                 t.set(keys.first, keys.second);
             }
         },
         32},
        {"strings of one main position, then strings of the free nodes its chain took",
         [](SideBySide& t) {
             // 600 keys in 1,024 nodes: the chain of node 0 takes the free
             // nodes from the top down, where the later keys' main
             // positions are; each walks the chain's tail and moves a node.
             for (const std::string& s : stringsHashedTo(1023, 0, 600)) {
                 const auto keys = t.string(s);
                 t.set(keys.first, keys.second);
             }
             for (uint32_t at = 1023; at > 923; --at) {
                 const auto keys = t.string(stringsHashedTo(1023, at, 1)[0]);
                 t.set(keys.first, keys.second);
             }
         },
         0},
        {"numbers 2^20 - 1 apart from 1.7e12, one chain",
         [](SideBySide& t) {
             for (int i = 0; i < 3000; ++i)
                 t.set(ChainKey::ofNumber(1.7e12 + 1048575.0 * i));
         },
         0},
        {"integers that fill the array part, then others",
         [](SideBySide& t) {
             for (int i = 1; i <= 5000; ++i)
                 t.set(ChainKey::ofNumber(i));
             for (int i = 1; i <= 5000; ++i)
                 t.set(ChainKey::ofNumber(i * 3.5));
             for (int i = 5000; i >= 1; i -= 3)
                 t.set(ChainKey::ofNumber(i));
         },
         32},
        {"sparse integers, strings, booleans, nil, 0 and -0, NaN",
         [](SideBySide& t) {
             std::mt19937 random(7);
             for (int i = 0; i < 4000; ++i) {
                 const double n = static_cast<double>(random() % 100000) - 1000;
                 t.set(ChainKey::ofNumber(n));
                 const auto keys = t.string("k" + std::to_string(random() % 3000));
                 t.set(keys.first, keys.second);
             }
             t.set(ChainKey::ofBoolean(true));
             t.set(ChainKey::ofBoolean(false));
             t.set(ChainKey::ofObject(1));
             t.set(ChainKey::ofNumber(0.0));
             t.set(ChainKey::ofNumber(-0.0));
             t.set(ChainKey::ofNumber(std::nan("")));
         },
         32},
    };
    for (const auto& row : rows) {
        SideBySide t;
        row.fill(t);
        ASSERT_TRUE(t.exact.growOnce(16));
        ASSERT_TRUE(t.bound.growOnce(16));
        EXPECT_EQ("", t.undercharged) << row.name;
        if (row.most > 0) {
            EXPECT_LE(t.boundLinks(), row.most * t.sets) << row.name;
        }
    }
}

// A function inside another takes strings the outer one holds; once closed,
// the outer one knows its own again: reading them charges what reading them
// with no function between would.
TEST(FunctionConstantsTest, AClosedInnerFunctionLeavesTheOuterOnesStringsAsTheyWere) {
    const auto outerReadsAgain = [](bool inner) {
        LinkBudget budget(PLENTY);
        StringChains strings(budget);
        FunctionConstants outer(budget, strings, true, 1, false);
        std::vector<ChainKey> keys;
        for (int i = 0; i < 3000; ++i) {
            const std::string s = "n" + std::to_string(i);
            const int id = strings.intern(s.data(), s.size(), false);
            keys.push_back(ChainKey::ofString(static_cast<uint32_t>(id), strings.hash(id)));
        }
        for (int i = 0; i < 2000; ++i)
            EXPECT_TRUE(outer.set(keys[i]));
        if (inner) {
            FunctionConstants function(budget, strings, true, 2, true);
            for (int i = 1000; i < 3000; ++i)
                EXPECT_TRUE(function.set(keys[i]));
            function.close();
        }
        const long long before = budget.left();
        // Held: each read follows what its main position holds. Not held:
        // put in, and the table grows past 2048 nodes.
        for (int i = 0; i < 3000; ++i)
            EXPECT_TRUE(outer.set(keys[i]));
        return before - budget.left();
    };
    EXPECT_EQ(outerReadsAgain(false), outerReadsAgain(true));
}

// A table between braces with room for its fields, none nil, bounded beside
// the same table followed link by link: each store is charged at least what
// it follows.
TEST(FieldsBoundTest, EachStoreIsChargedAtLeastTheLinksItFollows) {
    LinkBudget stringsBudget(PLENTY);
    StringChains strings(stringsBudget);
    const auto string = [&strings](const std::string& bytes) {
        const int id = strings.intern(bytes.data(), bytes.size(), false);
        return ChainKey::ofString(static_cast<uint32_t>(id), strings.hash(id));
    };
    std::vector<std::string> shared;
    for (int i = 0; i < 3000; ++i)
        shared.push_back("f" + std::to_string(i * 7919 % 100003));
    const struct {
        const char* name;
        int items;
        std::vector<ChainKey> keys;
    } rows[] = {
        {"distinct strings, some twice", 0,
         [&] {
             std::vector<ChainKey> keys;
             for (const std::string& s : shared)
                 keys.push_back(string(s));
             for (size_t i = 0; i < shared.size(); i += 5)
                 keys.push_back(string(shared[i]));
             return keys;
         }()},
        {"strings of one main position, then strings of the free nodes its chain took", 0,
         [&] {
             // 700 fields: 1,024 nodes.
             std::vector<ChainKey> keys;
             for (const std::string& s : stringsHashedTo(1023, 0, 600))
                 keys.push_back(string(s));
             for (uint32_t at = 1023; at > 923; --at)
                 keys.push_back(string(stringsHashedTo(1023, at, 1)[0]));
             return keys;
         }()},
        {"numbers 2^20 - 1 apart from 1.7e12, one chain, then again", 0,
         [] {
             std::vector<ChainKey> keys;
             for (int round = 0; round < 2; ++round)
                 for (int i = 0; i < 1500; ++i)
                     keys.push_back(ChainKey::ofNumber(1.7e12 + 1048575.0 * i));
             return keys;
         }()},
        {"a list's items, integers past it, NaN, booleans and tables", 64,
         [] {
             std::vector<ChainKey> keys;
             for (int i = 1; i <= 200; ++i)
                 keys.push_back(ChainKey::ofNumber(i));
             keys.push_back(ChainKey::ofNumber(std::nan("")));
             keys.push_back(ChainKey::ofBoolean(true));
             keys.push_back(ChainKey::ofBoolean(false));
             keys.push_back(ChainKey::ofBoolean(true));
             for (uint32_t t = 1; t <= 40; ++t)
                 keys.push_back(ChainKey::ofObject(t));
             keys.push_back(ChainKey::ofNumber(0.0));
             keys.push_back(ChainKey::ofNumber(-0.0));
             return keys;
         }()},
    };
    for (const auto& row : rows) {
        const int hashSize = static_cast<int>(row.keys.size());
        LinkBudget exactBudget(PLENTY);
        LinkBudget boundBudget(PLENTY);
        TableChains exact(row.items, hashSize, exactBudget);
        FieldsBound bound(boundBudget, strings);
        bound.start(row.items, hashSize);
        std::string undercharged;
        for (size_t i = 0; i < row.keys.size(); ++i) {
            const long long exactBefore = exactBudget.left();
            const long long boundBefore = boundBudget.left();
            ASSERT_TRUE(exact.set(row.keys[i]));
            ASSERT_TRUE(bound.store(row.keys[i]));
            const long long followed = exactBefore - exactBudget.left();
            const long long charged = boundBefore - boundBudget.left();
            if (undercharged.empty() && charged < followed)
                undercharged = "key " + std::to_string(i) + ": " + std::to_string(charged) + " links charged for " +
                               std::to_string(followed) + " followed";
        }
        EXPECT_EQ("", undercharged) << row.name;
        EXPECT_GT(exactBudget.left(), 0) << row.name;
    }
}

// The bound grows where the table followed link by link grows: as a key
// finds the table's nodes all taken (the 33rd key in 32 nodes, the 65th in
// 64), and as a function closes with its keys and the 16 it may yet take
// past its nodes (48 keys and 16 fit in 64 nodes, 49 do not). 32 strings of
// one hash, one chain at every size, make each growth walk that chain: a
// bound that grew a key late or early as keys come would be charged less
// than the walk where the table grew; closing, it walks the chain again
// with 49 keys and not with 48.
TEST(FunctionConstantsTest, TheBoundGrowsAtTheKeyCountTheTableGrowsAt) {
    std::vector<std::string> keys;
    for (const std::string& quoted : testsupport::stringKeys(32, testsupport::KEYS_IN_ONE_CHAIN))
        keys.push_back(quoted.substr(1, quoted.size() - 2));
    for (const std::string& spread : stringsHashedTo(0, 0, 40))
        keys.push_back(spread);
    SideBySide t;
    for (const std::string& key : keys) {
        const auto both = t.string(key);
        t.set(both.first, both.second);
    }
    EXPECT_EQ("", t.undercharged);
    for (const auto& row : {std::make_pair(48, false), std::make_pair(49, true)}) {
        SideBySide closing;
        for (int i = 0; i < row.first; ++i) {
            const auto both = closing.string(keys[i]);
            closing.set(both.first, both.second);
        }
        const long long before = closing.boundLinks();
        ASSERT_TRUE(closing.exact.growOnce(16));
        ASSERT_TRUE(closing.bound.growOnce(16));
        EXPECT_EQ(row.second, closing.boundLinks() > before) << row.first << " keys and 16 unseen";
    }
}

} // namespace
