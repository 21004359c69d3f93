/*
 * Encodes 16-bit symbols as a canonical-Huffman block: it counts each symbol, derives code lengths
 * from a Huffman tree, assigns canonical codes level by level, then writes the level table, each
 * level's symbols, a 32-bit bit count and the packed bits. skewedSymbols supplies repeatable
 * skewed input for it.
 */
#include <support/HuffmanEncoder.h>

#include <functional>
#include <map>
#include <queue>
#include <random>

namespace testsupport {

namespace {

// Low byte first.
void putU16(std::vector<unsigned char>& b, int v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// Code lengths of a Huffman tree over the symbol counts (ties broken by insertion order).
std::map<int, int> codeLengths(const std::map<int, long long>& counts) {
    struct Item {
        long long weight;
        int order;
        std::vector<int> symbols;
        // Lower weight first, equal weights by order; merged nodes take later order numbers than
        // every leaf, so ties go to leaves and older nodes.
        bool operator>(const Item& o) const { return weight != o.weight ? weight > o.weight : order > o.order; }
    };
    // std::greater turns the queue into a min-heap, so top() is the lightest item.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    std::map<int, int> lengths;
    int order = 0;
    for (const auto& c : counts) {
        queue.push(Item{c.second, order++, {c.first}});
        lengths[c.first] = 0;
    }
    while (queue.size() > 1) {
        Item a = queue.top();
        queue.pop();
        Item b = queue.top();
        queue.pop();
        // Each merge puts every symbol of both items one level deeper, so a symbol's number of
        // merges is its code length: counts A3 B1 C1 merge B with C (1, 1), then A with BC, giving
        // A 1, B 2, C 2.
        for (int s : a.symbols)
            ++lengths[s];
        for (int s : b.symbols)
            ++lengths[s];
        a.symbols.insert(a.symbols.end(), b.symbols.begin(), b.symbols.end());
        queue.push(Item{a.weight + b.weight, order++, a.symbols});
    }
    // A lone symbol still needs one bit per occurrence.
    if (lengths.size() == 1)
        lengths.begin()->second = 1;
    return lengths;
}

} // namespace

// Canonical codes: by increasing length, then by symbol value.
std::vector<unsigned char> encodeHuffman16(const std::vector<uint16_t>& input) {
    std::map<int, long long> counts;
    for (uint16_t s : input)
        ++counts[s];
    std::map<int, int> lengths = codeLengths(counts);
    std::map<int, std::vector<int>> byLevel;
    for (const auto& l : lengths)
        byLevel[l.second].push_back(l.first);

    std::map<int, std::pair<uint32_t, int>> codes;
    uint32_t code = 0;
    int previous = 0;
    bool first = true;
    // Levels come out by ascending length and symbols by ascending value; each next code is the
    // previous plus one, shifted by the length step: lengths A1 B2 C2 give A 0, B 10, C 11.
    for (const auto& level : byLevel)
        for (int s : level.second) {
            if (!first)
                code = (code + 1) << (level.first - previous);
            first = false;
            previous = level.first;
            codes[s] = {code, level.first};
        }

    std::vector<unsigned char> block;
    // Empty input gives a level count of 0, no symbols and a bit count of 0.
    block.push_back(static_cast<unsigned char>(byLevel.size()));
    for (const auto& level : byLevel) {
        block.push_back(static_cast<unsigned char>(level.first));
        putU16(block, static_cast<int>(level.second.size()));
    }
    for (const auto& level : byLevel)
        for (auto s = level.second.rbegin(); s != level.second.rend(); ++s)
            putU16(block, *s);

    std::vector<unsigned char> bits;
    int32_t bitCount = 0;
    for (uint16_t s : input) {
        const auto& c = codes[s];
        // Code bits go most significant first, each into the next bit of the current byte from bit
        // 0 up; a fresh byte starts every 8 bits.
        for (int k = c.second - 1; k >= 0; --k, ++bitCount) {
            if (bitCount % 8 == 0)
                bits.push_back(0);
            bits.back() |= static_cast<unsigned char>(((c.first >> k) & 1) << (bitCount % 8));
        }
    }
    // Little-endian.
    for (int i = 0; i < 4; ++i)
        block.push_back(static_cast<unsigned char>(static_cast<uint32_t>(bitCount) >> (8 * i)));
    block.insert(block.end(), bits.begin(), bits.end());
    return block;
}

std::vector<uint16_t> skewedSymbols(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::geometric_distribution<int> skew(0.02);
    std::vector<uint16_t> symbols(count);
    for (uint16_t& s : symbols)
        s = static_cast<uint16_t>(static_cast<uint32_t>(skew(random)) * 40503u);
    return symbols;
}

} // namespace testsupport
