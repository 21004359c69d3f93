#pragma once

#include <cstddef>
#include <cstdint>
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
// Each structure may follow FREE_LINKS links, and LINKS_PER_OPERATION more for
// each look-up or store asked of it; once it has passed that allowance it
// stops where it is, crowded() tells, and it is of no further use. Strings
// follow well under one link per operation; numbers that a hash spreads too,
// but Lua 5.1's hash of numbers is weak, and progressions that data holds
// follow up to 60 in some tables (times a minute apart from 1.7e9, 4,000 of
// them). Keys chosen to share one chain follow half their number: the
// allowance bounds such a chain to some 8,000 keys in a table of 500,000,
// which reads in about twice the time of the table without it.
struct HashChainLimits {
    static constexpr long long FREE_LINKS = 65536;
    static constexpr long long LINKS_PER_OPERATION = 64;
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

    static ChainKey ofNumber(double n);
    static ChainKey ofString(uint32_t id, uint32_t hash);
    static ChainKey ofBoolean(bool b);
    // An object whose address is not known: one that no other key shares a
    // chain with by choice.
    static ChainKey ofObject(uint32_t id);
    // An object at that address.
    static ChainKey ofAddress(const void* address);

    bool operator==(const ChainKey& other) const;
};

// One table of the interpreter: its array part, its hash part and the way
// both grow.
class TableChains {
public:
    // A new table with room for that many array items and hashed keys, as
    // lua_createtable and the compiler's table constructors make it.
    TableChains(int arraySize, int hashSize);

    // luaH_set of the key and the assignment of a value, nil or not; false
    // once crowded. A key no table takes (nil, NaN) is left to the
    // interpreter, which refuses it.
    bool set(const ChainKey& key, bool nilValue = false);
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
    long long links() const { return m_links; }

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
    long long m_operations = 0;
    long long m_links = 0;
    bool m_crowded = false;

    int mainPosition(const ChainKey& key) const;
    // The node of the key, or -1; each link followed counts.
    int find(const ChainKey& key);
    bool link();
    bool store(const ChainKey& key, bool nilValue);
    bool newKey(const ChainKey& key, bool nilValue);
    int freePosition();
    bool rehash(const ChainKey& extra);
    bool resize(int arraySize, int hashSize);
    void setNodeVector(int size);
};

// The interpreter's table of all strings: each new string is compared with
// those of its chain, byte for byte where their lengths are equal.
class StringChains {
public:
    StringChains();

    // The id of the string, the same for the same bytes; -1 once crowded.
    int intern(const char* bytes, size_t length);
    uint32_t hash(int id) const { return m_strings[id].hash; }

    bool crowded() const { return m_crowded; }

private:
    struct Entry {
        uint32_t offset;
        uint32_t length;
        uint32_t hash;
        int next;
    };

    // The bytes of every string, one after the other.
    std::string m_bytes;
    std::vector<Entry> m_strings;
    std::vector<int> m_heads;
    long long m_operations = 0;
    long long m_links = 0;
    bool m_crowded = false;

    void resize(size_t size);
};

} // namespace lua
