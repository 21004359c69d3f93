#pragma once

#include <lang/Array.h>

namespace lang {

// Decoder of canonical-Huffman-coded 16-bit symbols. A block holds its code table
// (level entries: code length and symbol count, then the symbols level by level),
// a little-endian 32-bit count of coded bits, and the bits, least significant bit
// of each byte first. The node pool and lists are reused from block to block.
// One thread at a time.
class Huffman16 {
public:
    // One node of the code tree; leaves have symbol >= 0, internal nodes -1.
    class HuffmanNode16 {
    public:
        HuffmanNode16* child[2];
        HuffmanNode16* parent;
        int symbol;
        // A leaf's code of depth bits, the first bit read in bit 0.
        int code;
        // While building: a leaf's level, -1 for internal nodes; then the distance from the root.
        int depth;
        int height;
        int sortKey;

        HuffmanNode16() : child{nullptr, nullptr}, parent(nullptr), symbol(-1), code(-1), depth(0), height(0) {}
    };

    // Orders leaves by level, then by symbol.
    class HuffmanNodeSorter16 {
    public:
        bool operator()(const HuffmanNode16* a, const HuffmanNode16* b) const { return a->sortKey < b->sortKey; }
    };

    Huffman16();
    ~Huffman16();

    Huffman16(const Huffman16&) = delete;
    Huffman16& operator=(const Huffman16&) = delete;

    // Decodes the block of size bytes at data into out, one symbol per slot, in host
    // byte order. Reads stay within size bytes and writes within outSize slots.
    // Throws lang::Exception when the block is truncated, names a level above 32 or
    // more than 65536 symbols, has a code set that outgrows the node pool, leads a bit
    // to a missing child, or decodes more than outSize symbols; the symbols decoded
    // before the fault stay written. Throws lang::OutOfMemoryException when the pool
    // or a list cannot grow.
    void decompress(const unsigned char* data, int size, unsigned short* out, int outSize);

    // Replaces the tree with the one whose header starts at data and returns the
    // header's length, 1 + 3 * level entries + 2 * symbols. Throws as decompress does
    // for a header that runs past size bytes or that the tree cannot hold.
    int readTree(const unsigned char* data, int size);

    // Sorts the leaves by level and symbol and gives each its canonical code.
    void assignCodes(Array<HuffmanNode16*>& leaves);

    // Fills counts with the number of leaves at each level; returns how many levels
    // have at least one.
    static int getLevelCounts(Array<HuffmanNode16*>& leaves, Array<int>& counts);

    // The node's height: 1 plus the larger height of its children, a missing one counting 0.
    static int getDepth(HuffmanNode16* node);

    // Sets height and depth of node and its subtree, linking each child to its parent.
    static void updateDepth(HuffmanNode16* node, int depth);

private:
    Array<HuffmanNode16*> m_leaves;
    HuffmanNode16* m_root;
    Array<int> m_levelCounts;
    Array<HuffmanNode16> m_nodes;
};

} // namespace lang
