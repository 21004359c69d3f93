#pragma once

#include <lang/Hash.h>
#include <lang/Object.h>

namespace lang {

// One entry of a hash table: a bucket head inside the bucket array, or a
// chained pair allocated on its own. A pair that is not used is vacant and
// waits to be reused.
template <class K, class V>
struct HashtablePair {
    K key;
    V value;
    HashtablePair* next;
    bool used;

    HashtablePair() : key(), value(), next(nullptr), used(false) {}
};

template <class K, class V>
class HashtableIterator;

// The bucket count that follows n: the next of a fixed list of primes from 37
// to 129403, beyond it (n + 129403) | 1.
int Hashtable_getLargerInt(int n);

// Chained hash table keeping keys and values by value.
// Each bucket's head lives in the bucket array; only an entry colliding with a
// used head gets a pair of its own, linked directly behind the head. Removed
// and cleared entries leave vacant pairs that later insertions into the bucket
// reuse; nothing ever shrinks. Iteration runs bucket by bucket, each from the
// head along its chain, an order that callers rely on.
// Not thread-safe, not even for two readers: lookups write into the buckets.
// Allocation failures pass as the allocator reports them.
template <class K, class V, class H = Hash<K>>
class Hashtable : public Object {
public:
    Hashtable();
    ~Hashtable() override;

    Hashtable(const Hashtable&) = delete;
    Hashtable& operator=(const Hashtable& other);

    // The value of key, inserted as a copy of the default value when missing.
    // Grows first when one more entry would reach three quarters of the buckets.
    V& operator[](const K& key);

    // The value of key, or the default value when missing. Does not insert,
    // but may leave the key in a vacant pair of its bucket.
    const V& get(const K& key) const;

    // Writes nothing.
    bool containsKey(const K& key) const;

    // Does nothing for a missing key.
    void remove(const K& key);

    // Keeps the bucket array and every chained pair for reuse.
    void clear();

    // Number of entries.
    int size() const { return m_count; }

private:
    friend class HashtableIterator<K, V>;
    using Pair = HashtablePair<K, V>;

    // Frees a bucket array and its chains unless released.
    struct Table {
        Pair* m_table;
        int m_cap;
        ~Table();
        Pair* release();
    };

    int m_cap;
    Pair* m_table;
    float m_loadFactor;
    int m_count;
    int m_limit;
    V m_defaultValue;

    void defaults();
    void grow();
    void vacate(Pair* pair);
    // The pair in use that holds key, or else a vacant pair of its bucket
    // filled with key and the default value.
    Pair* getPair(Pair* table, int cap, const K& key) const;
    // The pair in use that holds key, or else the last vacant pair of its
    // bucket, linked directly behind the head when the chain has none.
    static Pair* findPair(Pair* table, int cap, const K& key);
    Pair* copyEntries(const Pair* table, int cap, int newCap) const;
    static Pair* head(Pair* table, int cap, const K& key);
};

// Visits every entry of a table once, in bucket order, each bucket from its
// head along its chain. The table must not change while it is in use.
template <class K, class V>
class HashtableIterator {
public:
    template <class H>
    explicit HashtableIterator(const Hashtable<K, V, H>& table)
        : m_table(table.m_table), m_last(table.m_cap - 1), m_index(-1), m_pair(nullptr) {
        next();
    }

    bool valid() const { return m_pair != nullptr; }
    const K& key() const { return m_pair->key; }
    const V& value() const { return m_pair->value; }
    void next();

private:
    HashtablePair<K, V>* m_table;
    int m_last;
    int m_index;
    HashtablePair<K, V>* m_pair;
};

} // namespace lang

#include <lang/Hashtable.inl>
