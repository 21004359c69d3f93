/*
 * Decodes a block of 16-bit symbols packed with a canonical Huffman code. readTree reads a table
 * of (level, count) entries and the symbols grouped by level, and assignCodes gives each leaf its
 * code. readTree then builds a binary tree from those codes in the pooled m_nodes and returns the
 * header size. decompress reads a 32-bit little-endian bit count and walks the tree one bit at a
 * time, starting from the least significant bit of each byte. It emits a symbol at each leaf and
 * restarts at the root.
 */
#include <lang/Huffman16.h>

#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cstdint>

namespace lang {

namespace {

// Codes live in 32-bit integers.
const int MAX_LEVEL = 32;
// A real table names each 16-bit value at most once; more only inflates the pool.
const int MAX_SYMBOLS = 65536;

[[noreturn]] void throwTruncated(int size, long long needed) {
    throwError(
        Exception(Format("Huffman block truncated: {0,#} bytes where {1,#} are needed", double(size), double(needed))));
}

// Little-endian: bytes 0x34 0x12 read as 0x1234.
int readU16(const unsigned char* p) { return p[0] | (p[1] << 8); }

} // namespace

Huffman16::Huffman16() : m_root(nullptr) {}

Huffman16::~Huffman16() {}

int Huffman16::readTree(const unsigned char* data, int size) {
    // High-water marks shared by every Huffman16, printed through Debug::printf only when they
    // grow.
    static int maxlevelcounts = 0;
    static int maxallocnodes = 0;

    m_root = nullptr;
    m_leaves.clear();
    m_levelCounts.clear();
    m_nodes.clear();

    if (size < 1)
        throwTruncated(size, 1);
    // Block layout: one byte with the number of entries, three bytes per entry (level, then a
    // 16-bit count), two bytes per symbol, then the bit count and the bits.
    const int levelEntries = data[0];
    int pos = 1;
    if (pos + 3LL * levelEntries > size)
        throwTruncated(size, pos + 3LL * levelEntries);
    int total = 0;
    for (int i = 0; i < levelEntries; ++i, pos += 3) {
        const int level = data[pos];
        const int count = readU16(data + pos + 1);
        if (level > MAX_LEVEL)
            throwError(
                Exception(Format("Huffman code table names level {0,#}; codes have at most 32 bits", double(level))));
        // Levels run 0 to 32; the array grows to hold the highest level named.
        if (m_levelCounts.size() <= level)
            m_levelCounts.resize(level + 1, 0);
        // A level named twice keeps its last count here, while total adds both counts.
        m_levelCounts[level] = count;
        total += count;
    }
    if (total > MAX_SYMBOLS)
        throwError(Exception(Format("Huffman code table names {0,#} symbols, more than 65536", double(total))));
    if (m_levelCounts.size() > maxlevelcounts) {
        maxlevelcounts = m_levelCounts.size();
        Debug::printf("maxlevelcounts = %d\n", maxlevelcounts);
    }

    int symbols = 0;
    for (int level = 0; level < m_levelCounts.size(); ++level)
        symbols += m_levelCounts[level];
    // Example: two entries naming three symbols give 1 + 6 + 6 = 13 header bytes.
    const int headerSize = pos + 2 * symbols;
    if (headerSize > size)
        throwTruncated(size, headerSize);

    // Leaves fill the first slots, and the root and inner nodes follow. The pool is twice the next
    // power of two at or above total, at least 2, so total 5 gives 16 nodes.
    int poolSize = 2;
    if (total > 1) {
        int power = 1;
        while (power < total)
            power *= 2;
        poolSize = 2 * power;
    }
    m_nodes.resize(poolSize, HuffmanNode16());
    if (poolSize > maxallocnodes) {
        maxallocnodes = poolSize;
        Debug::printf("maxallocnodes = %d\n", maxallocnodes);
    }

    m_leaves.resize(symbols, nullptr);
    int leafCount = 0;
    for (int level = 0; level < m_levelCounts.size(); ++level) {
        const int count = m_levelCounts[level];
        // While leaves are placed, each level's entry becomes the index of its first leaf;
        // assignCodes replaces these with counts again.
        m_levelCounts[level] = leafCount;
        for (int i = 0; i < count; ++i, pos += 2, ++leafCount) {
            HuffmanNode16* leaf = &m_nodes[leafCount];
            leaf->depth = level;
            leaf->symbol = readU16(data + pos);
            m_leaves[leafCount] = leaf;
        }
    }

    assignCodes(m_leaves);

    // The root takes the slot right after the leaves; depth -1 marks nodes that are not leaves
    // while the tree is built.
    HuffmanNode16* root = &m_nodes[leafCount];
    root->depth = -1;
    int nextFree = leafCount + 1;
    for (int i = 0; i < m_leaves.size(); ++i) {
        HuffmanNode16* leaf = m_leaves[i];
        const int level = leaf->depth;
        // A level-0 leaf sorts first. It becomes child 0 of the root, so each 0 bit decodes it,
        // and the loop ends with any other leaves left out of the tree.
        if (level == 0) {
            root->child[0] = leaf;
            leaf->depth = 1;
            leaf->parent = root;
            break;
        }
        const uint32_t code = static_cast<uint32_t>(leaf->code);
        HuffmanNode16* node = root;
        for (int k = 0; k < level; ++k) {
            // Bit k of the reversed code picks the child at depth k + 1, in the same order
            // decompress reads bits.
            HuffmanNode16*& slot = node->child[(code >> k) & 1];
            if (slot) {
                // A code already taken keeps its first leaf; this one stays out of the tree.
                node = slot;
            } else if (k == level - 1) {
                slot = leaf;
            } else {
                // Only incomplete code sets with long codes get here.
                if (nextFree == poolSize)
                    throwError(
                        Exception(Format("Huffman code table needs more than {0,#} tree nodes", double(poolSize))));
                HuffmanNode16* inner = &m_nodes[nextFree++];
                inner->depth = -1;
                slot = inner;
                node = inner;
            }
        }
    }

    // Heights, depths and parent links are set once the tree is whole; recursion depth is bounded
    // by the 32-bit code length.
    root->height = 1 + std::max(getDepth(root->child[0]), getDepth(root->child[1]));
    root->depth = 0;
    for (HuffmanNode16* child : root->child) {
        if (child) {
            child->parent = root;
            updateDepth(child, 1);
        }
    }
    m_root = root;
    // decompress finds the bit count right after these header bytes.
    return headerSize;
}

void Huffman16::assignCodes(Array<HuffmanNode16*>& leaves) {
    for (int i = 0; i < leaves.size(); ++i)
        leaves[i]->sortKey = leaves[i]->depth * 65536 + leaves[i]->symbol;
    std::sort(leaves.begin(), leaves.begin() + leaves.size(), HuffmanNodeSorter16());
    getLevelCounts(leaves, m_levelCounts);

    // Unsigned, so the running code wraps and shifts without overflow.
    uint32_t c = UINT32_MAX;
    // c starts one below zero, so the first leaf gets code 0. Each later code is the previous one
    // plus one, shifted left by the rise in level, so levels 1, 2, 3, 3 give 0, 10, 110, 111.
    for (int i = 0; i < leaves.size(); ++i) {
        HuffmanNode16* leaf = leaves[i];
        const int level = leaf->depth;
        ++c;
        if (i > 0) {
            const int shift = level - leaves[i - 1]->depth;
            // Shifting a 32-bit value by 32 or more is undefined, so such a jump yields 0.
            if (shift > 0)
                c = shift >= 32 ? 0 : c << shift;
        }
        // The stream gives a code's most significant bit first, so reverse it into reading order.
        uint32_t code = 0;
        for (int k = 0; k < level; ++k)
            code |= ((c >> k) & 1u) << (level - 1 - k);
        leaf->code = static_cast<int>(code);
    }
}

// Rebuilds the count of leaves per level and returns how many levels hold any; assignCodes ignores
// that number.
int Huffman16::getLevelCounts(Array<HuffmanNode16*>& leaves, Array<int>& counts) {
    counts.clear();
    int levels = 0;
    for (int i = 0; i < leaves.size(); ++i) {
        const int level = leaves[i]->depth;
        if (counts.size() <= level)
            counts.resize(level + 1, 0);
        if (counts[level]++ == 0)
            ++levels;
    }
    return levels;
}

int Huffman16::getDepth(HuffmanNode16* node) {
    if (!node)
        return 0;
    return 1 + std::max(getDepth(node->child[0]), getDepth(node->child[1]));
}

void Huffman16::updateDepth(HuffmanNode16* node, int depth) {
    node->height = getDepth(node);
    node->depth = depth;
    for (HuffmanNode16* child : node->child) {
        if (child) {
            child->parent = node;
            updateDepth(child, depth + 1);
        }
    }
}

void Huffman16::decompress(const unsigned char* data, int size, unsigned short* out, int outSize) {
    const int headerSize = readTree(data, size);
    if (size - headerSize < 4)
        throwTruncated(size, headerSize + 4LL);
    const unsigned char* p = data + headerSize;
    const int32_t bitCount =
        static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    // A zero or negative count decodes nothing and leaves out untouched.
    if (bitCount <= 0)
        return;
    // Example: a 13-byte header and 20 bits need 13 + 4 + 3 = 20 bytes.
    const long long needed = headerSize + 4LL + (bitCount + 7LL) / 8;
    if (needed > size)
        throwTruncated(size, needed);

    const unsigned char* bits = p + 4;
    const HuffmanNode16* const root = m_root;
    const HuffmanNode16* node = root;
    int written = 0;
    for (int32_t i = 0; i < bitCount;) {
        // A byte at a time: the tree walk is the cost, not fetching the bits.
        unsigned byte = bits[i >> 3];
        const int32_t end = std::min<int32_t>(bitCount, i + 8);
        for (; i < end; ++i, byte >>= 1) {
            // A node with symbol -1 is inner; any other node is a leaf.
            node = node->child[byte & 1];
            if (!node)
                throwError(Exception(Format("Huffman code at bit {0,#} leads to a missing tree node", double(i))));
            if (node->symbol == -1)
                continue;
            if (written >= outSize)
                throwError(Exception(Format("Huffman block decodes more than {0,#} symbols", double(outSize))));
            out[written++] = static_cast<unsigned short>(node->symbol);
            // Trailing bits that end inside a code are dropped without error, and slots of out
            // past the last symbol are not written.
            node = root;
        }
    }
}

} // namespace lang
