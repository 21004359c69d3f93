#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace lua {

// Lua 5.1 keeps table keys and strings in hash chains: a number's hash adds
// the two halves of its double, a string's reads at most 32 of its bytes, so
// keys can be chosen to fall in one chain, and every look-up then walks it.
// These classes follow the interpreter's own structures (ltable.c, lstring.c)
// step by step on keys alone, and count the links their look-ups follow, so
// that a text is known to crowd a chain before the interpreter reads it.
//
// All the structures of one text spend one budget of links: FREE_LINKS and
// one more for each BYTES_PER_LINK bytes of the text, sized by processor
// time where a text's chains miss the processor's caches (keys of one hash
// spread over tables of half a million nodes, strings apart in memory):
// there each link the interpreter follows is a load from memory, some 60
// to 100 ns, and the 25 million links of a text at the 16 MiB cap cost its
// read some two seconds, the scan's included. Ordinary texts spend up to
// some 15 million at that cap (500,000 names or a sparse list, mostly what
// the bounds charge beyond the links they stand for). The budget holds any
// table of some 4,000 keys whatever its keys: the n-th key stored in one
// chain follows some n links, in the table and again in the compiler's
// table of constants, so 4,103 numbers of one chain follow 16.9 million. A
// compare of strings reads the bytes two strings share before the first
// that differs (StringChains::intern), and a rehash counts a table's array
// part and puts its keys back (TableChains::resize): a text that stores
// nil to keys a full table lacks makes the interpreter rehash it at every
// store. Levels have the same budget. Once the links followed spend it, or
// the bounds and the links twice it (LinkBudget::charge), a structure stops
// where it is, crowded() tells, and it is of no further use.
//
// Data that code computed is looked up at every frame of the game (a
// level's objects by the keys of its world): each of its tables may follow
// RESULT_TABLE_LINKS links and LINKS_PER_RESULT_KEY more for each key, a
// chain of some 300 keys.
struct HashChainLimits {
    static constexpr long long FREE_LINKS = 1 << 24;
    static constexpr long long BYTES_PER_LINK = 2;
    static constexpr long long RESULT_TABLE_LINKS = 65536;
    static constexpr long long LINKS_PER_RESULT_KEY = 64;
    // A compare of strings reads this many bytes of each for a link's cost:
    // memcmp reads them from memory in about the time a load of a link
    // takes.
    static constexpr size_t COMPARED_BYTES = 512;
    // A rehash counts this many slots of the array part, or nodes, for a
    // link's cost, and puts each key of the hash part back for a link.
    static constexpr long long COUNTED_SLOTS = 4;

    // What a rehash of a table of those sizes, whose hash part holds that
    // many keys, costs.
    static constexpr long long rehashLinks(long long arraySize, long long nodes, long long keys) {
        return keys + (arraySize + nodes) / COUNTED_SLOTS;
    }
};

// The links that the look-ups of one text may still follow.
class LinkBudget {
public:
    explicit LinkBudget(long long links) : m_given(links) {}

    // The budget of a text of that many bytes.
    static LinkBudget forText(size_t bytes) {
        return LinkBudget(HashChainLimits::FREE_LINKS +
                          static_cast<long long>(bytes) / HashChainLimits::BYTES_PER_LINK);
    }

    void allow(long long links) { m_given += links; }
    // Follows that many links; false once the links followed spend the
    // budget.
    bool spend(long long links = 1) {
        m_followed += links;
        return m_followed <= m_given;
    }
    // What a bound charges, never less than the links that following them
    // would spend; false once the bounds and the links followed together
    // spend twice the budget. A scan whose bounds and links spend the
    // budget is to be followed link by link; the bounds go on to twice
    // that, so that a text whose links followed spend it alone has its
    // verdict at once, while what the bounds cost to keep stays within what
    // twice the budget charges.
    bool charge(long long links) {
        m_charged += links;
        return m_followed + m_charged <= 2 * m_given;
    }
    bool spent() const { return m_followed + m_charged > m_given; }
    // Whether the links followed alone spent the budget.
    bool followedPast() const { return m_followed > m_given; }
    long long left() const { return m_given - m_followed - m_charged; }
    bool doubted() const { return m_doubted; }
    // What the scan met is to be followed link by link whatever it spent.
    void doubt() { m_doubted = true; }

private:
    long long m_given;
    long long m_followed = 0;
    long long m_charged = 0;
    bool m_doubted = false;
};

// The interpreter's hash of a string: its length and at most 32 of its bytes.
uint32_t stringHash(const char* bytes, size_t length);

// A key as the interpreter's tables hash and compare it. Strings and objects
// (tables used as keys) are told apart by an id: two keys of one id are one
// key.
struct ChainKey {
    enum Kind : uint8_t { KIND_NUMBER, KIND_STRING, KIND_BOOLEAN, KIND_OBJECT };

    union {
        double number;
        struct {
            uint32_t id;
            // A string's hash; an object's address, as far as it counts.
            uint32_t hash;
        } ref;
    };
    Kind kind;

    // Made for every constant of a text: in line.
    static ChainKey ofNumber(double n) {
        ChainKey key;
        key.kind = KIND_NUMBER;
        key.number = n;
        return key;
    }
    static ChainKey ofString(uint32_t id, uint32_t hash) {
        ChainKey key;
        key.kind = KIND_STRING;
        key.ref.id = id;
        key.ref.hash = hash;
        return key;
    }
    static ChainKey ofBoolean(bool b) {
        ChainKey key;
        key.kind = KIND_BOOLEAN;
        key.ref.id = b;
        key.ref.hash = b;
        return key;
    }
    // An object whose address is not known: one that no other key shares a
    // chain with by choice.
    static ChainKey ofObject(uint32_t id);
    // An object at that address.
    static ChainKey ofAddress(const void* address);

    bool operator==(const ChainKey& other) const {
        return kind == other.kind && (kind == KIND_NUMBER ? number == other.number : ref.id == other.ref.id);
    }
    // One pattern for each key, never 0, compared in one step: a number's
    // bits (0 and -0 one key), other keys a quiet NaN of a payload of their
    // own, all inverted. Not for NaN.
    uint64_t tag() const {
        uint64_t bits;
        if (kind == KIND_NUMBER) {
            const double n = number == 0 ? 0.0 : number;
            std::memcpy(&bits, &n, sizeof bits);
        } else {
            bits = 0x7ff8000000000000ull | static_cast<uint64_t>(kind) << 40 | ref.id;
        }
        return ~bits;
    }
};

// One table of the interpreter: its array part, its hash part and the way
// both grow.
class TableChains {
public:
    // Whether its rehashes spend the budget: those of a table that a text
    // builds do; a table whose keys are only looked up is never rehashed
    // again, and its keys may be put in one by one for free.
    enum Rehashes : bool { REHASHES_FREE, REHASHES_CHARGED };

    // A new table with room for that many array items and hashed keys, as
    // lua_createtable and the compiler's table constructors make it, whose
    // look-ups spend the budget, which must outlive it.
    TableChains(int arraySize, int hashSize, LinkBudget& budget, Rehashes rehashes = REHASHES_CHARGED);

    // luaH_set of the key and the assignment of a value, nil or not; false
    // once crowded. A key no table takes (nil, NaN) is left to the
    // interpreter, which refuses it.
    bool set(const ChainKey& key, bool nilValue = false);
    // set() of the key last set, again: it follows the links that the last
    // found it at, or one at most when the last put it in, without the
    // look-up. False once crowded.
    bool setAgain();
    // Whether the last set() put in a key the table did not hold.
    bool added() const { return m_added; }
    // A look-up of the key; false once crowded.
    bool get(const ChainKey& key);
    // Makes room for array items 1..size, as a list of the compiler's table
    // constructors does past the array it was made with; false once crowded.
    bool resizeArray(int size);
    // What growing to twice the hash part would follow, when up to unseen
    // keys that the caller could not see would make it grow once more.
    // False once crowded.
    bool growOnce(int unseen);

    bool crowded() const { return m_crowded; }

private:
    // All zero: free.
    struct Node {
        ChainKey key;
        // The key's tag(), 0 while free.
        uint64_t tag;
        // The next node's index plus one; 0 ends the chain.
        int next;
        bool used;
        bool valueNil;
    };

    std::vector<char> m_array;
    // Items of the array part held, by the binary order of their index, as
    // a rehash counts them: counted as they come, not at each rehash.
    int m_itemCounts[27] = {};
    std::vector<Node> m_nodes;
    std::vector<Node> m_oldNodes;
    // The nodes as the last rebuild for a key stored nil left them, and
    // what it spent: while the keys held are the same (only keys of value
    // nil came since), a rebuild to the same sizes puts them back alike. A
    // table emptied as it fills rebuilds so at every store.
    std::vector<Node> m_rebuilt;
    int m_rebuiltArraySize = -1;
    int m_rebuiltLastFree = 0;
    int m_rebuiltUsed = 0;
    long long m_rebuiltLinks = 0;
    bool m_sameLive = false;
    int m_lastFree = 0;
    // Nodes whose key is set.
    int m_used = 0;
    LinkBudget* m_budget;
    Rehashes m_rehashes;
    bool m_crowded = false;
    // The links a look-up of the key last set follows.
    long long m_lastLinks = 0;
    bool m_added = false;

    int mainPosition(const ChainKey& key) const {
        const uint32_t size = static_cast<uint32_t>(m_nodes.size());
        switch (key.kind) {
        case ChainKey::KIND_NUMBER: {
            if (key.number == 0)
                return 0;
            uint32_t halves[2];
            std::memcpy(halves, &key.number, sizeof halves);
            return static_cast<int>((halves[0] + halves[1]) % ((size - 1) | 1));
        }
        case ChainKey::KIND_OBJECT:
            return static_cast<int>(key.ref.hash % ((size - 1) | 1));
        default:
            return static_cast<int>(key.ref.hash & (size - 1));
        }
    }
    // The node of the key, of that main position, or -1; each link followed
    // counts.
    inline int find(const ChainKey& key, int main);
    bool link();
    bool store(const ChainKey& key, bool nilValue);
    // Puts in the key, of that main position, which the nodes do not hold.
    inline bool newKey(const ChainKey& key, bool nilValue, int main);
    // newKey() where a key that counts holds the main position: apart, so
    // that the common case stays short.
    __attribute__((noinline)) bool collide(const ChainKey& key, bool nilValue, int main);
    int freePosition();
    // Makes room for the extra key, stored nil or not.
    bool rehash(const ChainKey& extra, bool forNil);
    // Spends what a rehash of the table as it is costs; false once crowded.
    bool chargeRehash();
    bool resize(int arraySize, int hashSize);
    // resize() once charged; keeps what it left for the next when it makes
    // room for a key stored nil.
    bool rebuild(int arraySize, int hashSize, bool keep = false);
    // store() of a key the table held before it was resized, which it does
    // not hold now: no look-up to compare keys.
    bool reinsert(const ChainKey& key);
    // Item k of the array part is held, or not.
    void setItem(int k, bool held);
    void setNodeVector(int size);
};

// The interpreter's table of all strings: each new string is compared with
// those of its chain, byte for byte up to the first that differs where their
// lengths are equal. The scan compares each string it meets once, by its
// prints (of all its bytes, and of each COMPARED_BYTES of its beginning),
// kept beside the chain, and no more often than the interpreter: strings of
// one hash lie apart in memory, and a walk that read their bytes would cost
// the scan more than the interpreter.
class StringChains {
public:
    // Its look-ups spend the budget, which must outlive it.
    explicit StringChains(LinkBudget& budget);

    // Room for that many strings, made at once.
    void reserve(size_t strings) {
        m_strings.reserve(strings);
        m_links.reserve(strings);
    }

    // The id of the string, the same for the same bytes; -1 once crowded.
    // Bytes that outlive the chains (lasting) are kept where they are, others
    // copied.
    int intern(const char* bytes, size_t length, bool lasting);

    // Takes the strings that an earlier scan of the same text left, spending
    // its own budget: its look-ups, the same as the earlier scan's up to
    // where that one stopped, find their strings without walking the chains
    // again, and what they spent there is spent at once. A budget spent
    // sooner so is never spent before the earlier scan's, whose bounds
    // charge no less than the links followed.
    void takeOver(StringChains&& earlier);
    uint32_t hash(int id) const { return m_strings[id].hash; }
    // Marks its users keep on each string, 0 at first: one for the tables
    // of constants, one for the constants of a function's code and one for
    // the tables of fields.
    uint32_t& mark(int id) { return m_strings[id].mark; }
    uint32_t& constantMark(int id) { return m_strings[id].constantMark; }
    uint32_t& fieldMark(int id) { return m_strings[id].fieldMark; }

    bool crowded() const { return m_crowded; }

private:
    // What a walk along a chain reads of each string.
    struct Link {
        uint64_t print;
        uint32_t length;
        int next;
    };

    struct Entry {
        const char* bytes;
        uint32_t hash;
        uint32_t mark;
        uint32_t constantMark;
        uint32_t fieldMark;
        // Where the prints of its COMPARED_BYTES begin in m_prints.
        uint32_t blocks;
    };

    // A string found lately, and the links its look-up spent: while its
    // chain begins with the same string, a look-up walks the same links.
    // New strings go first in their chain, and a rebuild takes each chain
    // from its first string on and puts each string it takes first: the
    // string that began the walk begins it again only if it is the one found.
    // Texts name a few keys again and again.
    struct Found {
        int id = -1;
        int head = -1;
        long long links = 0;
    };

    // The bytes of the strings that do not last, which stay where they are
    // as more come.
    std::deque<std::string> m_copies;
    // The look-ups made, and the links they spent.
    size_t m_lookUps = 0;
    long long m_spent = 0;
    // Taken over: the look-ups of the earlier scan still to come, and its
    // strings by their bytes (open addressing, -1 free).
    size_t m_earlierLookUps = 0;
    std::vector<int> m_byBytes;
    std::vector<Link> m_links;
    std::vector<Entry> m_strings;
    std::vector<int> m_heads;
    std::vector<Found> m_found;
    // The prints of the strings' COMPARED_BYTES, and those of the string
    // looked up.
    std::vector<uint64_t> m_prints;
    std::vector<uint64_t> m_lookedUp;
    LinkBudget* m_budget;
    bool m_crowded = false;

    size_t chainOf(uint32_t hash) const { return hash & (m_heads.size() - 1); }
    bool same(int id, const char* bytes, size_t length) const;
    // The COMPARED_BYTES that the entry shares with the string looked up, of
    // its length and of that many, before the first byte that differs.
    long long sharedBlocks(const Entry& entry, size_t blocks) const;
    void resize(size_t size);
    // The slot of m_byBytes of the string of those bytes, or where it would go.
    size_t slotByBytes(const char* bytes, size_t length) const;
};

// Tables bounded rather than followed: a table whose keys are never removed
// and whose values are never nil keeps each chain to the keys of one main
// position. A look-up of a key held then follows at most as many links as
// its main position has keys but one, and a key put in at most as many as
// the most any main position has but one: the first of its main position
// may find another chain's key in its place, at some link of that chain;
// its look-up walks the links after that key, and the key's move the links
// before it. Counted
// by main position, such a table is charged at least the links that
// following it link by link would spend, at a fraction of the cost. A
// text whose bounds and links followed together spend its budget is
// scanned again link by link.

// A key other than a string as such a table keeps it: its bits, one
// pattern for each key; what its main position is taken of, by an odd
// modulus (numbers and objects) or a mask (booleans); and its index when it
// is an integer that may lie in the array part, or 0 or less. Not a key: a
// NaN.
struct OtherKey {
    uint64_t bits;
    uint32_t hash;
    int index;
    // Where the next key of its chain is kept, once chained (MainPositions).
    uint32_t next;
    bool odd;
    bool none;

    static OtherKey of(const ChainKey& key);
};

// The main positions of a hash part: how many keys each holds, the most any
// holds, and the keys other than strings, chained by main position as the
// interpreter chains them. Whether a key is held is found walking no more
// keys than a look-up of it follows, which the bound charges; a position's
// count and its chain are read in one place.
class MainPositions {
public:
    // Empty, for a hash part of that many nodes (a power of two, or 0): the
    // keys other than strings kept, none chained.
    void reset(size_t nodes) {
        m_positions.assign(nodes, Position());
        m_mask = static_cast<uint32_t>(nodes) - 1;
        m_modulus = m_mask | 1;
        m_most = 0;
    }
    size_t nodes() const { return m_positions.size(); }
    uint32_t most() const { return m_most; }

    uint32_t ofString(uint32_t hash) const { return hash & m_mask; }
    uint32_t of(const OtherKey& key) const { return key.odd ? key.hash % m_modulus : key.hash & m_mask; }
    // What a look-up of a key held there follows at most: the links of
    // its chain, one fewer than its keys.
    uint32_t held(uint32_t main) const { return m_positions[main].count - 1; }
    // What the look-up of a key that is not held there follows at most:
    // the links of its chain, or where it holds none, those of the longest
    // chain, one of whose keys may stand there.
    long long missed(uint32_t main) const {
        const uint32_t held = m_positions[main].count;
        return static_cast<long long>(held > 0 ? held - 1 : std::max(m_most, 1u) - 1);
    }
    // Counts a key put in there; what its store follows at most: its
    // look-up, and the move of a key of another chain in its place, which
    // walks the links of that chain that the look-up did not.
    long long put(uint32_t main) {
        const long long links = missed(main);
        count(main);
        return links;
    }
    // Counts a key put in there; the keys it held before.
    uint32_t count(uint32_t main) {
        const uint32_t held = m_positions[main].count++;
        m_most = std::max(m_most, held + 1);
        return held;
    }

    // The keys other than strings kept, in the order they came.
    const std::vector<OtherKey>& keys() const { return m_keys; }
    void clearKeys() { m_keys.clear(); }
    void reserveKeys(size_t keys) { m_keys.reserve(keys); }
    // Whether a key of those bits is chained there.
    bool holds(uint64_t bits, uint32_t main) const {
        for (uint32_t at = m_positions[main].chain; at > 0; at = m_keys[at - 1].next)
            if (m_keys[at - 1].bits == bits)
                return true;
        return false;
    }
    // A key kept, not chained.
    void add(const OtherKey& key) { m_keys.push_back(key); }
    // The key kept at that place, chained there.
    void chain(size_t at, uint32_t main) {
        m_keys[at].next = m_positions[main].chain;
        m_positions[main].chain = static_cast<uint32_t>(at + 1);
    }

private:
    struct Position {
        uint32_t count = 0;
        // The place in m_keys of its chain's first key other than a string,
        // plus one; 0 for none.
        uint32_t chain = 0;
    };

    std::vector<Position> m_positions;
    std::vector<OtherKey> m_keys;
    uint32_t m_mask = 0;
    uint32_t m_modulus = 1;
    uint32_t m_most = 0;
};

// A table that grows as the interpreter's does, whose keys are never
// removed and whose values are never nil: bounded. It grows when and as the
// simulation's would (the same array and hash sizes). Strings are told held
// by the caller (by their marks), or are keys like the others.
class TableBound {
public:
    // Its look-ups spend the budget, which must outlive it.
    explicit TableBound(LinkBudget& budget) : m_budget(&budget) {}

    // A look-up of a string key held, of that hash; false once crowded.
    bool heldString(uint32_t hash) {
        m_lastLinks = m_positions.held(m_positions.ofString(hash));
        return charge(m_lastLinks);
    }
    // A string key put in, of that hash; false once crowded.
    bool newString(uint32_t hash) {
        if (m_crowded)
            return false;
        m_stringKeys.push_back(hash);
        return full() ? rehash(m_positions.ofString(hash)) : put(m_positions.ofString(hash));
    }
    // As TableChains' set, added, setAgain and growOnce.
    bool set(const ChainKey& key);
    bool added() const { return m_added; }
    bool setAgain() { return charge(m_lastLinks); }
    bool growOnce(int unseen);
    // Once a rehash, which it charges as the table followed link by link
    // does, spends the budget, or its charges do (LinkBudget::charge).
    bool crowded() const { return m_crowded; }
    // Room for that many keys, made at once.
    void reserve(size_t keys);

private:
    LinkBudget* m_budget;
    bool m_crowded = false;
    // The keys held: strings, by their hash, and the others.
    std::vector<uint32_t> m_stringKeys;
    MainPositions m_positions;
    int m_hashUsed = 0;
    int m_arraySize = 0;
    // Which indices of the array part hold a key.
    std::vector<bool> m_inArray;
    // Integer keys by the binary order of their index, as rehash counts them.
    int m_integers[27] = {};
    long long m_lastLinks = 0;
    bool m_added = false;

    bool charge(long long links) {
        if (!m_crowded && !m_budget->charge(links))
            m_crowded = true;
        return !m_crowded;
    }
    // Whether a new key finds no free node: the simulation's table then
    // rehashes, sized by the keys it holds and the new one.
    bool full() const { return m_hashUsed == static_cast<int>(m_positions.nodes()); }
    // A key it did not hold put in the hash part, at that main position.
    bool put(uint32_t main) {
        ++m_hashUsed;
        m_lastLinks = 1;
        return charge(m_positions.put(main));
    }
    // Rehashes for a key that found no free node, after its look-up at that
    // main position.
    __attribute__((noinline)) bool rehash(uint32_t main);
    // The hash part made again at the size the simulation's would take.
    bool resize(int arraySize, int hashSize);
};

// One function's table of constants (the compiler's fs->h): every name and
// string the lexer reads in the function goes in, as does each constant of
// its code, and nothing leaves. Followed link by link as a TableChains, or
// bounded. Its code's constants are counted: the names and strings that
// the lexer put in, not all of which are constants, and the other keys.
class FunctionConstants {
public:
    // The function's table, whose look-ups spend the budget; the marks of
    // the strings tell a bounded table which it holds, and which are
    // constants of the code, each marked with serial, a number of its own.
    // A nested function gives its marks back when closed, so that the
    // function around it finds its own again.
    FunctionConstants(LinkBudget& budget, StringChains& strings, bool bounded, uint32_t serial, bool nested);

    // As TableChains' set, setAgain and growOnce.
    bool set(const ChainKey& key) {
        if (!m_bounded)
            return m_exact.set(key);
        if (key.kind != ChainKey::KIND_STRING)
            return m_bound.set(key);
        if (m_bound.crowded())
            return false;
        uint32_t& mark = m_strings->mark(static_cast<int>(key.ref.id));
        if (mark == m_serial)
            return m_bound.heldString(key.ref.hash);
        take(key.ref.id, false, mark);
        return m_bound.newString(key.ref.hash);
    }
    bool setAgain() { return m_bounded ? m_bound.setAgain() : m_exact.setAgain(); }
    bool growOnce(int unseen) { return m_bounded ? m_bound.growOnce(unseen) : m_exact.growOnce(unseen); }
    // The key last set is a constant of the code: the constants counted.
    int countConstant(const ChainKey& key) {
        if (key.kind == ChainKey::KIND_STRING) {
            uint32_t& mark = m_strings->constantMark(static_cast<int>(key.ref.id));
            if (mark != m_serial) {
                take(key.ref.id, true, mark);
                ++m_constants;
            }
        } else if (m_bounded ? m_bound.added() : m_exact.added()) {
            ++m_constants;
        }
        return m_constants;
    }
    // The function is closed: it takes no more keys.
    void close();
    // Room for that many keys, made at once.
    void reserve(size_t keys) {
        if (m_bounded)
            m_bound.reserve(keys);
    }

private:
    TableChains m_exact;
    TableBound m_bound;
    StringChains* m_strings;
    bool m_bounded;
    bool m_nested;
    uint32_t m_serial;
    int m_constants = 0;
    // The marks this function took, of its table or of its constants, and
    // what they were.
    struct Taken {
        uint32_t id;
        bool constant;
        uint32_t was;
    };
    std::vector<Taken> m_taken;

    void take(uint32_t id, bool constant, uint32_t& mark) {
        if (m_nested)
            m_taken.push_back(Taken{id, constant, mark});
        mark = m_serial;
    }
};

// The fields of a table between braces, made with room for them all (its
// hash part never grows) and none of value nil, stored in order: bounded.
class FieldsBound {
public:
    // Its stores spend the budget; the strings' field marks tell which keys
    // a table holds.
    FieldsBound(LinkBudget& budget, StringChains& strings) : m_strings(&strings), m_budget(&budget) {}

    // A new table of that room.
    void start(int arraySize, int hashSize);
    // Stores a field of that key; false once the budget is spent
    // (LinkBudget::charge).
    bool store(const ChainKey& key) {
        if (key.kind != ChainKey::KIND_STRING)
            return storeOther(key);
        const uint32_t main = m_positions.ofString(key.ref.hash);
        uint32_t& mark = m_strings->fieldMark(static_cast<int>(key.ref.id));
        if (mark == m_serial)
            return m_budget->charge(m_positions.held(main));
        mark = m_serial;
        return m_budget->charge(m_positions.put(main));
    }

private:
    StringChains* m_strings;
    LinkBudget* m_budget;
    uint32_t m_serial = 0;
    int m_arraySize = 0;
    MainPositions m_positions;

    bool storeOther(const ChainKey& key);
};

} // namespace lua
