#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace lua {

// Lua 5.1 keeps table keys and strings in hash chains: a number's hash adds
// the two halves of its double, a string's reads at most 32 of its bytes, so
// keys can be chosen to fall in one chain, and every look-up then walks it.
// These classes follow the interpreter's own structures (ltable.c, lstring.c)
// step by step on keys alone, and count the links their look-ups follow, so
// that a text is known to crowd a chain before the interpreter reads it.
//
// All the structures of one text spend one budget of links: a fixed
// allowance and a share for each byte of the text. A saved table's allowance
// is what a read may cost, about a second of processor time at most: a link
// of a table costs the interpreter and the scan some 40 instructions, and
// the allowance some 5 billion. It holds any table of ten thousand keys,
// whatever its keys and whatever else the text holds: the n-th key stored
// in one chain follows some n links, in the table and again in the
// compiler's table of constants, so 11,600 numbers of one chain follow 135
// million links; and progressions of integers, which Lua 5.1 hashes into
// one chain when they step by 2^k - 1 within a binade, of up to 20,000
// keys, but for a step of 2^32 - 1 (20,000 such keys are refused). A level
// is read while the game plays and no writer of ours makes its keys: its
// allowance is an eighth of that, which holds a table of some 4,000 keys of
// one chain. A string of the table of strings costs more to reach the
// longer it is, and a compare reads the bytes two strings share before the
// first that differs (StringChains::intern). The share lets a large text
// follow more links, some 67 million more at the 16 MiB cap. Once the
// budget is spent a structure stops where it is, crowded() tells, and it is
// of no further use.
//
// Data that code computed is looked up at every frame of the game (a
// level's objects by the keys of its world): each of its tables may follow
// RESULT_TABLE_LINKS links and LINKS_PER_RESULT_KEY more for each key, a
// chain of some 300 keys.
struct HashChainLimits {
    static constexpr long long FREE_LINKS = 1 << 27;
    static constexpr long long LEVEL_FREE_LINKS = 1 << 24;
    static constexpr long long LINKS_PER_BYTE = 4;
    static constexpr long long RESULT_TABLE_LINKS = 65536;
    static constexpr long long LINKS_PER_RESULT_KEY = 64;
};

// The links that the look-ups of one text may still follow.
class LinkBudget {
public:
    explicit LinkBudget(long long links) : m_left(links) {}

    // The budget of a text of that many bytes, given its fixed allowance.
    static LinkBudget forText(size_t bytes, long long freeLinks) {
        return LinkBudget(freeLinks + HashChainLimits::LINKS_PER_BYTE * static_cast<long long>(bytes));
    }

    void allow(long long links) { m_left += links; }
    // Follows that many links; false once the budget is spent.
    bool spend(long long links = 1) {
        m_left -= links;
        return m_left >= 0;
    }

private:
    long long m_left;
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
};

// One table of the interpreter: its array part, its hash part and the way
// both grow.
class TableChains {
public:
    // A new table with room for that many array items and hashed keys, as
    // lua_createtable and the compiler's table constructors make it, whose
    // look-ups spend the budget, which must outlive it.
    TableChains(int arraySize, int hashSize, LinkBudget& budget);

    // luaH_set of the key and the assignment of a value, nil or not; false
    // once crowded. A key no table takes (nil, NaN) is left to the
    // interpreter, which refuses it.
    bool set(const ChainKey& key, bool nilValue = false);
    // set() of the key last set, again: it follows the links that the last
    // found it at, or one at most when the last put it in, without the
    // look-up. False once crowded.
    bool setAgain();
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
        // The next node's index plus one; 0 ends the chain.
        int next;
        bool used;
        bool valueNil;
    };

    std::vector<char> m_array;
    std::vector<Node> m_nodes;
    int m_lastFree = 0;
    // Nodes whose key is set.
    int m_used = 0;
    LinkBudget* m_budget;
    bool m_crowded = false;
    // The links a look-up of the key last set follows.
    long long m_lastLinks = 0;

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
    bool rehash(const ChainKey& extra);
    bool resize(int arraySize, int hashSize);
    // store() of a key the table held before it was resized, which it does
    // not hold now: no look-up to compare keys.
    bool reinsert(const ChainKey& key);
    void setNodeVector(int size);
};

// The interpreter's table of all strings: each new string is compared with
// those of its chain, byte for byte up to the first that differs where their
// lengths are equal.
class StringChains {
public:
    // Its look-ups spend the budget, which must outlive it.
    explicit StringChains(LinkBudget& budget);

    // The id of the string, the same for the same bytes; -1 once crowded.
    // Bytes that outlive the chains (lasting) are kept where they are, others
    // copied.
    int intern(const char* bytes, size_t length, bool lasting);
    uint32_t hash(int id) const { return m_strings[id].hash; }

    bool crowded() const { return m_crowded; }

private:
    struct Entry {
        const char* bytes;
        uint32_t length;
        uint32_t hash;
        int next;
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
    std::vector<Entry> m_strings;
    std::vector<int> m_heads;
    std::vector<Found> m_found;
    LinkBudget* m_budget;
    bool m_crowded = false;

    size_t chainOf(uint32_t hash) const { return hash & (m_heads.size() - 1); }
    bool same(const Entry& entry, const char* bytes, size_t length) const;
    void resize(size_t size);
};

} // namespace lua
