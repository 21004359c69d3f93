/*
 * Tests lang::Hashtable against its bucket layout. Bucket counts come from
 * Hashtable_getLargerInt's prime list, and the table grows at three quarters load. Iteration runs
 * bucket by bucket, head first, then the latest chained pair. Missed lookups, removals and clear
 * leave vacant pairs that later insertions reuse. CountedKey counts its living copies, so
 * CountedKeyTest can read the number of pairs a table holds. Further tests cover String keys, copy
 * assignment, reference counts of Ptr values, and a random run checked against std::unordered_map.
 */
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using IntTable = lang::Hashtable<unsigned int, int>;

// A key hashed by its own value that counts its living instances. A table
// holds one pair per bucket plus one per chained pair, so between operations
// the count shows the table's pairs.
struct CountedKey {
    // Constructions minus destructions; the fixture requires 0 before and after each test, so
    // every key a table made must be destroyed with it.
    static int s_alive;
    CountedKey(unsigned int value = 0) : m_value(value) { ++s_alive; }
    CountedKey(const CountedKey& other) : m_value(other.m_value) { ++s_alive; }
    ~CountedKey() { --s_alive; }
    // Assignment copies only the value, so overwriting a pair's key leaves the count unchanged.
    CountedKey& operator=(const CountedKey&) = default;
    bool operator==(const CountedKey& other) const { return m_value == other.m_value; }
    unsigned int m_value;
};
int CountedKey::s_alive = 0;

struct CountedKeyHash {
    // Hashing a key to its own value makes buckets predictable: with 37 buckets, 1, 38 and 75 all
    // collide in bucket 1.
    int operator()(const CountedKey& key) const { return static_cast<int>(key.m_value); }
};

using CountedTable = lang::Hashtable<CountedKey, int, CountedKeyHash>;

class CountedKeyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CountedKey::s_alive, 0); }
    void TearDown() override { EXPECT_EQ(CountedKey::s_alive, 0); }
    static int pairs() { return CountedKey::s_alive; }
};

template <class K, class V, class H>
std::vector<K> keysInOrder(const lang::Hashtable<K, V, H>& table) {
    // Collects keys in the iterator's order, which the tests compare against the expected bucket
    // layout.
    std::vector<K> keys;
    for (lang::HashtableIterator<K, V> it(table); it.valid(); it.next())
        keys.push_back(it.key());
    return keys;
}

// This non-template overload is chosen for CountedTable. It stores plain values, so the returned
// vector holds no CountedKey and leaves the live count equal to the table's pairs.
std::vector<unsigned int> keysInOrder(const CountedTable& table) {
    std::vector<unsigned int> keys;
    for (lang::HashtableIterator<CountedKey, int> it(table); it.valid(); it.next())
        keys.push_back(it.key().m_value);
    return keys;
}

// A counted object that keeps a tally of its living instances.
struct Clip : lang::Object {
    // Holds a reference to the caller's counter, which must outlive every Clip.
    explicit Clip(int& alive) : m_alive(alive) { ++m_alive; }
    ~Clip() override { --m_alive; }
    int& m_alive;
};

TEST(HashtableTest, BucketCountsFollowThePrimeList) {
    const struct {
        int n;
        int next;
    } rows[] = {
        {-5, 37},   {0, 37},         {36, 37},         {37, 67},         {66, 67},         {67, 131},
        {130, 131}, {65543, 129403}, {129402, 129403}, {129403, 258807}, {200000, 329403}, {258807, 388211},
    };
    // n equal to a listed count gives the next one, so 37 gives 67 and 129403 gives 258807, while
    // any n below 37, negatives included, gives 37.
    for (const auto& row : rows)
        EXPECT_EQ(lang::Hashtable_getLargerInt(row.n), row.next) << row.n;
}

// An empty table answers lookups and handles removal and clear without creating a single pair.
TEST_F(CountedKeyTest, NewTableHoldsNothingAndAllocatesNothing) {
    CountedTable table;
    EXPECT_EQ(table.get(5), 0);
    EXPECT_FALSE(table.containsKey(5));
    table.remove(5);
    table.clear();
    EXPECT_TRUE(keysInOrder(table).empty());
    EXPECT_EQ(table.size(), 0);
    EXPECT_EQ(pairs(), 0);
}

TEST_F(CountedKeyTest, GrowsThroughThePrimesAtThreeQuartersLoad) {
    // Keys below the bucket count never collide, so the pairs are the buckets.
    CountedTable table;
    std::vector<int> buckets;
    std::vector<int> entriesAtGrowth;
    // Keys go in as 0, 1, 2 and so on. Each time the pair count changes, the new bucket count and
    // the entry count that caused the change are recorded, until 15 sizes have been seen.
    for (unsigned int key = 0; buckets.size() < 15; ++key) {
        table[key] = 1;
        if (buckets.empty() || buckets.back() != pairs()) {
            buckets.push_back(pairs());
            entriesAtGrowth.push_back(table.size());
        }
    }
    // The first insertion creates 37 buckets; each growth moves to the next count in this
    // sequence.
    EXPECT_EQ(buckets, (std::vector<int>{37, 67, 131, 257, 521, 1031, 2053, 4099, 8209, 16411, 32771, 65543, 129403,
                                         258807, 388211}));
    entriesAtGrowth.resize(6);
    // The leading 1 is the first insertion creating the buckets. Each later count is the size
    // right after the insertion that grew the table, and equals three quarters of the old bucket
    // count rounded down: 37 gives 27, 67 gives 50, 131 gives 98.
    EXPECT_EQ(entriesAtGrowth, (std::vector<int>{1, 27, 50, 98, 192, 390}));
}

TEST(HashtableTest, GrowsAtTwentySixEntriesEvenForAPresentKey) {
    // 0 and 37 share bucket 0 of 37 buckets but not of 67.
    IntTable table;
    table[0] = 0;
    table[37] = 37;
    for (unsigned int key = 1; key <= 23; ++key)
        table[key] = static_cast<int>(key);
    // Before growth, 37 is chained behind 0 in bucket 0, so it comes second in iteration order.
    std::vector<unsigned int> before = keysInOrder(table);
    ASSERT_EQ(before[1], 37u);

    // Assigning to a key that is already present, at 25 entries, leaves the layout as it was.
    table[1] = 100;
    EXPECT_EQ(keysInOrder(table), before) << "25 entries must not grow";
    table[24] = 24;
    EXPECT_EQ(keysInOrder(table)[1], 37u) << "reaching 26 entries must not grow";
    ASSERT_EQ(table.size(), 26);

    // At 26 entries, operator[] grows the table to 67 buckets even for the present key 1. 0 and 37
    // part, 1 moves to second place, and 37, now in bucket 37, comes last.
    table[1] = 101;
    std::vector<unsigned int> after = keysInOrder(table);
    EXPECT_EQ(after[1], 1u);
    EXPECT_EQ(after.back(), 37u);
    EXPECT_EQ(table.size(), 26);
    for (unsigned int key = 0; key <= 24; ++key)
        EXPECT_EQ(table.get(key), key == 1 ? 101 : static_cast<int>(key));
}

TEST(HashtableTest, IteratesBucketsInOrderHeadFirstThenLatestChained) {
    // 1, 38, 75, 112, 149, 186 and 223 all fall into bucket 1 of 37.
    IntTable table;
    for (unsigned int key : {2u, 1u, 38u, 0u, 75u})
        table[key] = static_cast<int>(key);
    // Bucket order puts 0 first and 2 last. Within bucket 1 the head key 1 comes first, then the
    // chained keys newest first: 75 before 38.
    EXPECT_EQ(keysInOrder(table), (std::vector<unsigned int>{0, 1, 75, 38, 2}));

    // Removing the head leaves it vacant, and 112, the next key for that bucket, takes the head
    // slot instead of a new chained pair.
    table.remove(1);
    table[112] = 112;
    EXPECT_EQ(keysInOrder(table), (std::vector<unsigned int>{0, 112, 75, 38, 2}));
}

TEST(HashtableTest, InsertionsAfterClearReuseTheChainFromItsEnd) {
    IntTable table;
    for (unsigned int key : {1u, 38u, 75u})
        table[key] = 1;
    // After clear the pairs stay as vacant slots. Iteration walks head, 75, then 38, so 38's pair
    // is the chain's end: 149 takes it, 186 takes 75's, and 223 finally takes the vacant head.
    table.clear();
    EXPECT_EQ(table.size(), 0);
    EXPECT_TRUE(keysInOrder(table).empty());

    table[149] = 1;
    table[186] = 1;
    EXPECT_EQ(keysInOrder(table), (std::vector<unsigned int>{186, 149}));
    table[223] = 1;
    EXPECT_EQ(keysInOrder(table), (std::vector<unsigned int>{223, 186, 149}));
}

TEST(HashtableTest, PairLinkedByAMissedLookupShapesLaterInsertions) {
    IntTable table;
    for (unsigned int key : {1u, 38u, 75u})
        table[key] = 1;
    // The miss for 112, in bucket 1, links a vacant pair right behind the head, ahead of 75 and
    // 38.
    EXPECT_EQ(table.get(112), 0);
    table.remove(1);
    // The vacant pair behind the head is the last vacant one; then the head.
    table[149] = 1;
    table[186] = 1;
    EXPECT_EQ(keysInOrder(table), (std::vector<unsigned int>{186, 149, 75, 38}));
}

TEST_F(CountedKeyTest, LookupOfAMissingKeyLeavesAVacantPairForReuse) {
    CountedTable table;
    table[1] = 10;
    // The first insertion builds 37 buckets, each holding one key, so 37 keys are alive.
    ASSERT_EQ(pairs(), 37);

    // The miss for 38 adds one vacant pair to bucket 1, and the miss for 75 reuses it, so the
    // count stays 38 and neither key is counted in size.
    EXPECT_EQ(table.get(38), 0);
    EXPECT_EQ(pairs(), 38);
    EXPECT_EQ(table.get(75), 0);
    EXPECT_EQ(pairs(), 38);
    EXPECT_FALSE(table.containsKey(38));
    EXPECT_FALSE(table.containsKey(75));
    EXPECT_EQ(table.size(), 1);
    EXPECT_EQ(keysInOrder(table), (std::vector<unsigned int>{1}));

    // 112 fills the vacant pair; 149 needs a new one, which iterates ahead of 112 as the newest
    // chained pair.
    table[112] = 20;
    EXPECT_EQ(pairs(), 38);
    table[149] = 30;
    EXPECT_EQ(pairs(), 39);
    EXPECT_EQ(keysInOrder(table), (std::vector<unsigned int>{1, 149, 112}));
    EXPECT_EQ(table.get(112), 20);
}

TEST_F(CountedKeyTest, InsertCountsANewKeyOnce) {
    CountedTable table;
    // operator[] on a new key creates a zero value and counts it once; a second call on the same
    // key returns the same reference.
    int& value = table[7];
    EXPECT_EQ(value, 0);
    EXPECT_EQ(table.size(), 1);
    value = 70;
    EXPECT_EQ(&table[7], &value);
    EXPECT_EQ(table.size(), 1);
    EXPECT_EQ(table.get(7), 70);
    EXPECT_TRUE(table.containsKey(7));
}

TEST_F(CountedKeyTest, RemoveFreesChainedPairsAndLeavesHeadsVacant) {
    CountedTable table;
    for (unsigned int key : {1u, 38u, 75u})
        table[key] = static_cast<int>(key);
    // 37 buckets plus two chained pairs, for 38 and 75.
    ASSERT_EQ(pairs(), 39);

    // Removing a chained key frees its pair; removing a head key leaves the head vacant, and
    // removing absent keys changes nothing.
    table.remove(38);
    EXPECT_EQ(pairs(), 38);
    table.remove(1);
    EXPECT_EQ(pairs(), 38);
    table.remove(1);
    table.remove(500);
    EXPECT_EQ(pairs(), 38);
    EXPECT_EQ(table.size(), 1);
    EXPECT_EQ(keysInOrder(table), (std::vector<unsigned int>{75}));
    EXPECT_FALSE(table.containsKey(1));
    EXPECT_EQ(table.get(75), 75);
}

TEST(HashtableTest, StringKeysFallIntoTheBucketOfTheirHashWithoutBit31) {
    // Buckets of 37: "" 0, "abc" 6, "caf\xc3\xa9" 7, "\xff" 21 (hash -1),
    // "zzzzzzzz" 27 (hash -1910022912), "ab" 34.
    lang::Hashtable<lang::String, int> table;
    // Inserted in the reverse of their bucket order, so the iteration order checked below can come
    // only from the buckets.
    const char* inserted[] = {"ab", "zzzzzzzz", "\xff", "caf\xc3\xa9", "abc", ""};
    for (int i = 0; i < 6; ++i)
        table[inserted[i]] = i;
    const std::vector<lang::String> expected = {"", "abc", "caf\xc3\xa9", "\xff", "zzzzzzzz", "ab"};
    EXPECT_EQ(keysInOrder(table), expected);
    EXPECT_EQ(table.get("ab"), 0);
    EXPECT_EQ(table.get("abc"), 4);
    EXPECT_EQ(table.get(""), 5);
    EXPECT_FALSE(table.containsKey("abcd"));
    EXPECT_FALSE(table.containsKey("a"));
}

TEST_F(CountedKeyTest, AssignmentCopiesBucketsLimitAndEntries) {
    CountedTable source;
    for (unsigned int key = 0; key < 27; ++key)
        source[key] = static_cast<int>(key) * 2;
    // 27 keys pass the limit of 37 buckets, so the source already has 67.
    ASSERT_EQ(pairs(), 67);

    {
        CountedTable target;
        target[1000] = 1;
        // Assignment drops the target's own pairs, key 1000 included, and copies every bucket,
        // giving a second set of 67 pairs.
        target = source;
        EXPECT_EQ(pairs(), 67 + 67);
        EXPECT_EQ(target.size(), 27);
        EXPECT_EQ(keysInOrder(target), keysInOrder(source));
        for (unsigned int key = 0; key < 27; ++key)
            EXPECT_EQ(target.get(key), static_cast<int>(key) * 2);
        EXPECT_FALSE(target.containsKey(1000));

        // The limit came along: 49 entries fit in 67 buckets, the 50th grows.
        for (unsigned int key = 27; key < 49; ++key)
            target[key] = 0;
        EXPECT_EQ(pairs(), 67 + 67);
        target[49] = 0;
        EXPECT_EQ(pairs(), 67 + 131);

        // Self-assignment keeps all 50 entries and the 131 buckets.
        target = target;
        EXPECT_EQ(target.size(), 50);
        EXPECT_EQ(pairs(), 67 + 131);

        // Assigning an empty table releases all 131 pairs, leaving only the source's 67, and the
        // emptied target still answers lookups.
        target = CountedTable();
        EXPECT_EQ(pairs(), 67);
        EXPECT_EQ(target.size(), 0);
        EXPECT_TRUE(keysInOrder(target).empty());
        EXPECT_EQ(target.get(3), 0);
    }
    // The target held no pairs, so its destruction changes nothing.
    EXPECT_EQ(pairs(), 67);
}

TEST(HashtableTest, CountedValuesAreReleasedWhenTheyLeave) {
    int alive = 0;
    lang::Ptr<Clip> kept = new Clip(alive);
    {
        lang::Hashtable<lang::String, lang::Ptr<Clip>> table;
        table["replaced"] = new Clip(alive);
        table["removed"] = new Clip(alive);
        table["cleared"] = new Clip(alive);
        // kept shares its Clip with the test, so the table's entry adds a second reference.
        table["kept"] = kept;
        table["destroyed"] = new Clip(alive);
        ASSERT_EQ(alive, 5);

        // Replacing a value releases the old Clip as the new one arrives, so the living count
        // stays 5.
        table["replaced"] = new Clip(alive);
        EXPECT_EQ(alive, 5);
        table.remove("removed");
        EXPECT_EQ(alive, 4);
        EXPECT_EQ(table.get("removed"), nullptr);

        lang::Hashtable<lang::String, lang::Ptr<Clip>> copy;
        // The copy adds a third reference to kept's Clip, and clearing the copy gives it back.
        copy = table;
        EXPECT_EQ(kept->referenceCount(), 3);
        copy.clear();
        EXPECT_EQ(kept->referenceCount(), 2);

        table.remove("cleared");
        EXPECT_EQ(alive, 3);
    }
    // Destroying the table releases its remaining Clips, leaving only kept's, with one reference.
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(kept->referenceCount(), 1);
}

TEST(HashtableTest, BehavesLikeAStandardMapOverRandomOperations) {
    // A fixed seed makes every run perform the same sequence of operations.
    std::mt19937 random(20261214);
    std::vector<lang::String> names;
    std::vector<std::string> stdNames;
    for (int i = 0; i < 3000; ++i) {
        // Short names stay inline in the string, long ones take the heap.
        std::string name = (i % 3 ? "k" : "a rather long resource name #") + std::to_string(i);
        names.push_back(name.c_str());
        stdNames.push_back(name);
    }

    lang::Hashtable<lang::String, int> table;
    std::unordered_map<std::string, int> reference;
    // Each step is about 40% inserts, 20% get, 15% containsKey and 25% remove, with a clear every
    // 25000 steps; the sizes must agree after every step.
    for (int op = 0; op < 100000; ++op) {
        int pick = static_cast<int>(random() % names.size());
        const lang::String& key = names[pick];
        const std::string& stdKey = stdNames[pick];
        int kind = static_cast<int>(random() % 100);
        if (op % 25000 == 24999) {
            table.clear();
            reference.clear();
        } else if (kind < 40) {
            int value = static_cast<int>(random() % 1000) + 1;
            table[key] = value;
            reference[stdKey] = value;
        } else if (kind < 60) {
            auto found = reference.find(stdKey);
            ASSERT_EQ(table.get(key), found == reference.end() ? 0 : found->second) << op;
        } else if (kind < 75) {
            ASSERT_EQ(table.containsKey(key), reference.count(stdKey) == 1) << op;
        } else {
            table.remove(key);
            reference.erase(stdKey);
        }
        ASSERT_EQ(table.size(), static_cast<int>(reference.size())) << op;

        // Every 5000 steps and at the end, iteration must visit each key exactly once with its
        // value and match the reference exactly.
        if (op % 5000 == 0 || op == 99999) {
            std::unordered_map<std::string, int> visited;
            for (lang::HashtableIterator<lang::String, int> it(table); it.valid(); it.next())
                ASSERT_TRUE(visited.emplace(it.key().c_str(), it.value()).second) << "visited twice";
            ASSERT_EQ(visited, reference) << op;
        }
    }
}

} // namespace
