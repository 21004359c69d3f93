/*
 * Models the hash chains of an interpreter's tables and its table of strings, to count the links
 * that look-ups and stores would walk and charge them to a shared LinkBudget. TableChains keeps an
 * array part of held flags and a node part that places, collides, moves and rehashes keys the way
 * ltable.c does. StringChains keeps the string chains the way lstring.c does, caches recent finds,
 * and can take over an earlier scan's strings, charging that scan's whole cost at once. TableBound
 * and FieldsBound count links from main positions alone. Once a spend fails, the object is
 * crowded: from then on its calls return false or -1.
 */
#include "HashChains.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>

namespace lua {

namespace {

// ltable.c: array parts hold at most 2^26 items.
int const MAX_BITS = 26;
// Integer keys above this are never counted for the array part, and OtherKey gives them index 0.
int const MAX_ARRAY = 1 << MAX_BITS;
// lstring.c: the table of strings starts with room for 32.
size_t const FIRST_STRING_CHAINS = 32;
// The strings found lately are kept in 2^8 slots.
int const FOUND_BITS = 8;

// The integer the interpreter's number-to-int conversion gives on this
// machine (out of range: the x86 "integer indefinite").
int toInt(double n) { return n >= -2147483648.0 && n < 2147483648.0 ? static_cast<int>(n) : INT_MIN; }

// The number as an array index, or -1.
int arrayIndex(const ChainKey& key) {
    if (key.kind != ChainKey::KIND_NUMBER)
        return -1;
    const int k = toInt(key.number);
    // A fraction or an out-of-range number fails the round trip: 2.5 gives 2, and 3e9 gives
    // INT_MIN; neither equals the key, so both give -1.
    return static_cast<double>(k) == key.number ? k : -1;
}

// ceil(log2(x)) for x >= 1.
int ceilLog2(unsigned x) { return x <= 1 ? 0 : 32 - __builtin_clz(x - 1); }

// Counts a key from 1 to MAX_ARRAY in bucket ceilLog2(k), which holds the keys in (2^(i-1), 2^i]:
// 1 goes to bucket 0, 2 to 1, 3 and 4 to 2, 5 to 3. Returns whether it counted, so callers can add
// the result to their candidate total.
bool countInt(const ChainKey& key, int* nums) {
    const int k = arrayIndex(key);
    if (k > 0 && k <= MAX_ARRAY) {
        ++nums[ceilLog2(static_cast<unsigned>(k))];
        return true;
    }
    return false;
}

// Picks the largest power of two n for which more than n/2 of the keys 1..n are present; that is
// the array size, and the return value is how many keys it holds. For keys 1, 2, 3 and 5, the
// candidates are 4 and the running counts are 1 > 0, 2 > 1 and 3 > 2, which give n = 4. The loop
// then stops, because 8/2 is not below 4. The array takes 3 keys, and 5 goes to the hash part.
int computeSizes(const int* nums, int* narray) {
    int a = 0;
    int na = 0;
    int n = 0;
    for (int i = 0, twoToI = 1; twoToI / 2 < *narray; ++i, twoToI *= 2) {
        if (nums[i] > 0) {
            a += nums[i];
            if (a > twoToI / 2) {
                n = twoToI;
                na = a;
            }
        }
        // Every candidate is already counted, so larger powers cannot raise a.
        if (a == *narray)
            break;
    }
    *narray = n;
    return na;
}

// Equal bytes; names are short, and most are compared with themselves:
// from 4 to 16 bytes, two overlapping words of each, with no call.
template <class Word>
bool sameEnds(const char* a, const char* b, size_t length) {
    Word a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&a1, a + length - sizeof(Word), sizeof(Word));
    std::memcpy(&b1, b + length - sizeof(Word), sizeof(Word));
    return a0 == b0 && a1 == b1;
}

// Lengths 0 to 3 and above 16 fall through to memcmp.
bool sameBytes(const char* a, const char* b, size_t length) {
    if (length >= 8 && length <= 16)
        return sameEnds<uint64_t>(a, b, length);
    if (length >= 4 && length < 8)
        return sameEnds<uint32_t>(a, b, length);
    return std::memcmp(a, b, length) == 0;
}

// A slot of the strings found lately: their length, ends and, when they
// have four bytes or more, the words at both ends, mixed.
size_t foundSlot(const char* bytes, size_t length) {
    uint32_t mixed = static_cast<uint32_t>(length);
    if (length >= 4) {
        uint32_t first, last;
        std::memcpy(&first, bytes, 4);
        std::memcpy(&last, bytes + length - 4, 4);
        mixed ^= first * 2654435761u ^ last;
    } else if (length > 0) {
        mixed ^= static_cast<unsigned char>(bytes[0]) << 8 ^ static_cast<unsigned char>(bytes[length - 1]);
    }
    // The top FOUND_BITS bits of the product give a slot from 0 to 255.
    return (mixed * 2654435761u) >> (32 - FOUND_BITS);
}

// The print of a string's bytes, and in blocks those of its first k *
// COMPARED_BYTES, k from 1 on. Each step mixes a word into the state one to
// one, so the prints of two strings of one length are alike only where
// their bytes are.
uint64_t printBytes(const char* bytes, size_t length, uint64_t* blocks) {
    const auto mix = [](uint64_t h, uint64_t word) {
        h = (h ^ word) * 0x9e3779b97f4a7c15ull;
        return h ^ h >> 32;
    };
    uint64_t h = length;
    size_t i = 0;
    while (i + 8 <= length) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = mix(h, word);
        i += 8;
        // After each COMPARED_BYTES bytes, the state so far is the print of that prefix; the
        // caller makes room for length / COMPARED_BYTES of them.
        if (i % HashChainLimits::COMPARED_BYTES == 0)
            *blocks++ = h;
    }
    // The last 0 to 7 bytes are padded with zeros. The length seeded into h keeps strings that
    // differ only by trailing zeros apart.
    uint64_t tail = 0;
    std::memcpy(&tail, bytes + i, length - i);
    return mix(h, tail);
}

} // namespace

// Mixes bytes from the last toward the first, every step-th byte. Up to 31 bytes, the step is 1
// and every byte counts. For 100 bytes, the step is 4, so bytes 100, 96 and so on down to 4 are
// mixed: 25 of them.
uint32_t stringHash(const char* bytes, size_t length) {
    uint32_t h = static_cast<uint32_t>(length);
    const auto mix = [&h, bytes](size_t l) {
        h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(bytes[l - 1]));
    };
    const size_t step = (length >> 5) + 1;
    size_t l = length;
    // Short strings hash every byte: four a turn.
    if (step == 1) {
        for (; l >= 4; l -= 4) {
            mix(l);
            mix(l - 1);
            mix(l - 2);
            mix(l - 3);
        }
    }
    for (; l >= step; l -= step)
        mix(l);
    return h;
}

ChainKey ChainKey::ofObject(uint32_t id) {
    ChainKey key;
    key.kind = KIND_OBJECT;
    key.ref.id = id;
    // Addresses of the allocator's blocks, as spread as any.
    key.ref.hash = id * 2654435761u;
    return key;
}

ChainKey ChainKey::ofAddress(const void* address) {
    ChainKey key;
    key.kind = KIND_OBJECT;
    // Both the id and the hash are the low 32 bits of the address.
    key.ref.id = key.ref.hash = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
    return key;
}

// Every array flag starts at 0. The node part is rounded up to a power of two; a size of 0 leaves
// it empty.
TableChains::TableChains(int arraySize, int hashSize, LinkBudget& budget, Rehashes rehashes)
    : m_array(static_cast<size_t>(arraySize), 0), m_budget(&budget), m_rehashes(rehashes) {
    setNodeVector(hashSize);
}

bool TableChains::set(const ChainKey& key, bool nilValue) {
    if (m_crowded)
        return false;
    return store(key, nilValue);
}

// Charges the last look-up's links again, for a store to the same key without a new walk.
bool TableChains::setAgain() {
    if (!m_crowded && m_lastLinks > 0 && !m_budget->spend(m_lastLinks))
        m_crowded = true;
    return !m_crowded;
}

// A key inside the array part costs nothing; any other key walks its chain, which can make the
// table crowded.
bool TableChains::get(const ChainKey& key) {
    if (m_crowded)
        return false;
    const int k = arrayIndex(key);
    if (k >= 1 && k <= static_cast<int>(m_array.size()))
        return true;
    if (!m_nodes.empty())
        find(key, mainPosition(key));
    return !m_crowded;
}

bool TableChains::resizeArray(int size) {
    if (m_crowded)
        return false;
    return resize(size, static_cast<int>(m_nodes.size()));
}

// Doubles the node part only when the nodes already taken plus the unseen keys exceed it: 0 nodes
// become 2, and 4 become 8.
bool TableChains::growOnce(int unseen) {
    if (m_crowded || m_used + unseen <= static_cast<int>(m_nodes.size()))
        return !m_crowded;
    return resize(static_cast<int>(m_array.size()), 2 * std::max(static_cast<int>(m_nodes.size()), 1));
}

bool TableChains::link() {
    if (!m_budget->spend())
        m_crowded = true;
    return !m_crowded;
}

// next holds a node index plus one, and 0 ends the chain. A key found at its main position spends
// nothing; a miss spends the steps up to the chain's end. The count is kept for setAgain.
int TableChains::find(const ChainKey& key, int main) {
    // A chain is no longer than the table: its links are spent once walked.
    const Node* nodes = m_nodes.data();
    const uint64_t tag = key.tag();
    int n = main;
    long long links = 0;
    while (nodes[n].tag != tag) {
        n = nodes[n].next - 1;
        if (n < 0)
            break;
        ++links;
    }
    if (links > 0 && !m_budget->spend(links))
        m_crowded = true;
    m_lastLinks = links;
    return n;
}

bool TableChains::store(const ChainKey& key, bool nilValue) {
    m_lastLinks = 0;
    m_added = false;
    // A NaN key records nothing and costs nothing.
    if (key.kind == ChainKey::KIND_NUMBER && std::isnan(key.number))
        return true;
    const int k = arrayIndex(key);
    if (k >= 1 && k <= static_cast<int>(m_array.size())) {
        setItem(k, !nilValue);
        return true;
    }
    // With no nodes, the rehash sizes the table to hold this key, and the second store finds room
    // for it.
    if (m_nodes.empty())
        return rehash(key, nilValue) && store(key, nilValue);
    const int main = mainPosition(key);
    const int n = find(key, main);
    if (m_crowded)
        return false;
    // A stored key whose value turns between nil and live changes the live set, so the saved
    // rebuild can no longer be replayed.
    if (n >= 0) {
        if (m_nodes[n].valueNil != nilValue)
            m_sameLive = false;
        m_nodes[n].valueNil = nilValue;
        return true;
    }
    return newKey(key, nilValue, main);
}

// The main node is taken when it is unused or holds nil. m_used counts the nodes taken since
// setNodeVector, nil-valued ones included.
bool TableChains::newKey(const ChainKey& key, bool nilValue, int main) {
    Node& node = m_nodes[main];
    if (node.used && !node.valueNil)
        return collide(key, nilValue, main);
    m_sameLive = m_sameLive && nilValue;
    m_lastLinks = 0;
    m_added = true;
    m_used += !node.used;
    node.key = key;
    node.tag = key.tag();
    node.used = true;
    node.valueNil = nilValue;
    return true;
}

bool TableChains::collide(const ChainKey& key, bool nilValue, int main) {
    int mp = main;
    // No free node left means a full node part: the rehash resizes it, and the store starts over.
    const int free = freePosition();
    if (free < 0)
        return rehash(key, nilValue) && store(key, nilValue);
    int other = mainPosition(m_nodes[mp].key);
    m_sameLive = m_sameLive && nilValue && other == mp;
    if (other != mp) {
        // The node in the way is not in its own chain's place: it moves.
        while (m_nodes[other].next - 1 != mp) {
            other = m_nodes[other].next - 1;
            if (!link())
                return false;
        }
        m_nodes[other].next = free + 1;
        m_nodes[free] = m_nodes[mp];
        m_nodes[mp].next = 0;
        m_nodes[mp].valueNil = true;
    } else {
        // Next to the chain's first node: found one link on.
        m_nodes[free].next = m_nodes[mp].next;
        m_nodes[mp].next = free + 1;
        mp = free;
    }
    // A key placed in the free node is found one link past its main position.
    m_lastLinks = mp == main ? 0 : 1;
    m_added = true;
    if (!m_nodes[mp].used)
        ++m_used;
    m_nodes[mp].key = key;
    m_nodes[mp].tag = key.tag();
    m_nodes[mp].used = true;
    m_nodes[mp].valueNil = nilValue;
    return true;
}

// m_lastFree only moves down, and setNodeVector resets it. Nodes above it are never offered again,
// even if they hold nil.
int TableChains::freePosition() {
    while (m_lastFree > 0) {
        --m_lastFree;
        if (!m_nodes[m_lastFree].used)
            return m_lastFree;
    }
    return -1;
}

// Counts the live integer keys of both parts, plus the key being stored, into log buckets.
// computeSizes splits them into an array size, and the hash part gets the rest.
bool TableChains::rehash(const ChainKey& extra, bool forNil) {
    if (!chargeRehash())
        return false;
    int nums[MAX_BITS + 1];
    std::copy(std::begin(m_itemCounts), std::end(m_itemCounts), nums);
    int arrayUsed = 0;
    for (int n : nums)
        arrayUsed += n;
    int narray = arrayUsed;
    int total = arrayUsed;
    for (const Node& node : m_nodes) {
        if (node.used && !node.valueNil) {
            narray += countInt(node.key, nums);
            ++total;
        }
    }
    // The extra key is counted even when its value is nil.
    narray += countInt(extra, nums);
    ++total;
    const int inArray = computeSizes(nums, &narray);
    // The rebuilt nodes are kept for replay only when the store that caused the rehash stores nil,
    // since such a store leaves the live keys as they were.
    return rebuild(narray, total - inArray, forNil);
}

bool TableChains::chargeRehash() {
    // A table emptied as it fills (nil stored to keys it lacks) rehashes at
    // every store: each is charged, before the scan counts it.
    if (m_rehashes == REHASHES_CHARGED &&
        !m_budget->spend(HashChainLimits::rehashLinks(static_cast<long long>(m_array.size()),
                                                      static_cast<long long>(m_nodes.size()), m_used)))
        m_crowded = true;
    return !m_crowded;
}

bool TableChains::resize(int arraySize, int hashSize) { return chargeRehash() && rebuild(arraySize, hashSize); }

bool TableChains::rebuild(int arraySize, int hashSize, bool keep) {
    const int oldArraySize = static_cast<int>(m_array.size());
    const size_t nodes = hashSize > 0 ? size_t(1) << ceilLog2(static_cast<unsigned>(hashSize)) : 0;
    // Replays a kept rebuild only while the live keys are unchanged since it was made and the
    // sizes match. It copies the nodes and spends the links that the rebuild spent.
    if (m_sameLive && arraySize == oldArraySize && arraySize == m_rebuiltArraySize && nodes == m_rebuilt.size()) {
        // The same keys put back in the same order: the same nodes, the same
        // links followed.
        m_nodes = m_rebuilt;
        m_lastFree = m_rebuiltLastFree;
        m_used = m_rebuiltUsed;
        if (m_rebuiltLinks > 0 && !m_budget->spend(m_rebuiltLinks))
            m_crowded = true;
        return !m_crowded;
    }
    // The budget left before is what lets the kept rebuild record its own cost.
    const long long before = m_budget->left();
    // The nodes before are kept apart, in room that the next rebuild takes
    // again: a table rehashed at every store is not allocated anew each time.
    m_oldNodes.swap(m_nodes);
    const std::vector<Node>& old = m_oldNodes;
    if (arraySize > oldArraySize)
        m_array.resize(static_cast<size_t>(arraySize), 0);
    setNodeVector(hashSize);
    if (arraySize < oldArraySize) {
        // Array items beyond the new size are cleared, updating the bucket counts, and each live
        // one is stored again as a number key in the node part.
        std::vector<char> vanishing(m_array.begin() + arraySize, m_array.end());
        for (int k = arraySize + 1; k <= oldArraySize; ++k)
            setItem(k, false);
        m_array.resize(static_cast<size_t>(arraySize));
        for (int i = 0; i < oldArraySize - arraySize; ++i) {
            if (vanishing[i] && !store(ChainKey::ofNumber(arraySize + i + 1), false))
                return false;
        }
    }
    // Old nodes go back from the last index to the first, as ltable.c reinserts them; this order
    // decides collisions and so the links walked.
    for (size_t i = old.size(); i-- > 0;) {
        if (old[i].used && !old[i].valueNil && !reinsert(old[i].key))
            return false;
    }
    // A rebuild that is not kept, or one that shrank the array, drops the saved copies, so no
    // later replay can match them.
    if (!keep || arraySize < oldArraySize) {
        std::vector<Node>().swap(m_oldNodes);
        std::vector<Node>().swap(m_rebuilt);
        m_rebuiltArraySize = -1;
        return true;
    }
    m_rebuilt = m_nodes;
    m_rebuiltArraySize = arraySize;
    m_rebuiltLastFree = m_lastFree;
    m_rebuiltUsed = m_used;
    // The links this rebuild spent are what a replay charges.
    m_rebuiltLinks = before - m_budget->left();
    m_sameLive = true;
    return true;
}

bool TableChains::reinsert(const ChainKey& key) {
    const int k = arrayIndex(key);
    if (k >= 1 && k <= static_cast<int>(m_array.size())) {
        setItem(k, true);
        return true;
    }
    if (m_nodes.empty())
        return store(key, false);
    // Its look-up finds it nowhere: it walks its whole chain.
    const int main = mainPosition(key);
    const Node* nodes = m_nodes.data();
    long long links = 0;
    // Counts every step to the chain's end, since the key is known to be absent.
    for (int n = main; nodes[n].next > 0; n = nodes[n].next - 1)
        ++links;
    if (links > 0 && !m_budget->spend(links)) {
        m_crowded = true;
        return false;
    }
    return newKey(key, false, main);
}

// Only a change in an item moves its bucket count and ends replay.
void TableChains::setItem(int k, bool held) {
    char& item = m_array[static_cast<size_t>(k - 1)];
    if (item != held) {
        m_sameLive = false;
        m_itemCounts[ceilLog2(static_cast<unsigned>(k))] += held ? 1 : -1;
        item = held;
    }
}

// Rounds up to a power of two, and resets the free pointer and the count of taken nodes.
void TableChains::setNodeVector(int size) {
    m_nodes.clear();
    if (size > 0)
        m_nodes.resize(size_t(1) << ceilLog2(static_cast<unsigned>(size)));
    m_lastFree = static_cast<int>(m_nodes.size());
    m_used = 0;
}

StringChains::StringChains(LinkBudget& budget)
    : m_heads(FIRST_STRING_CHAINS, -1), m_found(size_t(1) << FOUND_BITS), m_budget(&budget) {}

inline bool StringChains::same(int id, const char* bytes, size_t length) const {
    return m_links[id].length == length && sameBytes(m_strings[id].bytes, bytes, length);
}

// Returns the string's id, or -1 once crowded. Strings that are not lasting are copied, so the
// caller's bytes need not outlive the call.
int StringChains::intern(const char* bytes, size_t length, bool lasting) {
    if (m_crowded)
        return -1;
    // The first look-ups after takeOver replay the earlier scan's look-ups, already charged in
    // takeOver; they are answered from m_byBytes alone.
    if (m_earlierLookUps > 0) {
        --m_earlierLookUps;
        return m_byBytes[slotByBytes(bytes, length)];
    }
    Found& found = m_found[foundSlot(bytes, length)];
    // A cached find still holds only while its chain's head is unchanged: a string added to that
    // chain, or a resize, ends it. A hit charges the links of the walk it stands for.
    if (found.id >= 0 && same(found.id, bytes, length) && m_heads[chainOf(m_strings[found.id].hash)] == found.head) {
        if (!m_budget->spend(found.links)) {
            m_crowded = true;
            return -1;
        }
        ++m_lookUps;
        m_spent += found.links;
        return found.id;
    }
    const uint32_t h = stringHash(bytes, length);
    const size_t chain = chainOf(h);
    const size_t blocks = length / HashChainLimits::COMPARED_BYTES;
    if (blocks > 0)
        m_lookedUp.resize(blocks);
    const uint64_t print = printBytes(bytes, length, m_lookedUp.data());
    // Each string of the chain is reached, a link; one of the same length is
    // compared byte for byte up to the first byte that differs, one more
    // link for each COMPARED_BYTES read: what the prints tell. A walk is no
    // longer than the bytes of the text: it is charged once done.
    long long links = 0;
    int match = -1;
    for (int id = m_heads[chain]; id >= 0; id = m_links[id].next) {
        const Link& link = m_links[id];
        ++links;
        if (link.length != length)
            continue;
        // Equal prints are taken as the same string, and the whole string is charged as compared.
        if (link.print == print) {
            links += static_cast<long long>(blocks);
            match = id;
            break;
        }
        if (blocks > 0)
            links += sharedBlocks(m_strings[id], blocks);
    }
    if (!m_budget->spend(links)) {
        m_crowded = true;
        return -1;
    }
    ++m_lookUps;
    m_spent += links;
    if (match >= 0) {
        found = Found{match, m_heads[chain], links};
        return match;
    }
    const int id = static_cast<int>(m_strings.size());
    // A copy sits in m_copies, and the entry points at it.
    if (!lasting)
        bytes = m_copies.emplace_back(bytes, length).data();
    m_strings.push_back(Entry{bytes, h, 0, 0, 0, static_cast<uint32_t>(m_prints.size())});
    if (blocks > 0)
        m_prints.insert(m_prints.end(), m_lookedUp.begin(), m_lookedUp.begin() + static_cast<std::ptrdiff_t>(blocks));
    m_links.push_back(Link{print, static_cast<uint32_t>(length), m_heads[chain]});
    m_heads[chain] = id;
    // Doubles the chains once the strings outnumber them, as lstring.c does; the count stays a
    // power of two from 32.
    if (m_strings.size() > m_heads.size())
        resize(m_heads.size() * 2);
    return id;
}

// Counts the leading blocks whose prints match those of the string being looked up, which sit in
// m_lookedUp; that is how many COMPARED_BYTES stretches a byte compare would pass.
long long StringChains::sharedBlocks(const Entry& entry, size_t blocks) const {
    const uint64_t* theirs = &m_prints[entry.blocks];
    size_t shared = 0;
    while (shared < blocks && theirs[shared] == m_lookedUp[shared])
        ++shared;
    return static_cast<long long>(shared);
}

// Keeps this object's budget and charges all of the earlier scan's spending to it at once. With 3
// strings, m_byBytes gets 1 << ceilLog2(8) = 8 slots, so it is at most about half full.
void StringChains::takeOver(StringChains&& earlier) {
    LinkBudget* budget = m_budget;
    *this = std::move(earlier);
    m_budget = budget;
    m_crowded = !m_budget->spend(m_spent);
    m_earlierLookUps = m_lookUps;
    m_byBytes.assign(size_t(1) << ceilLog2(static_cast<unsigned>(2 * m_strings.size() + 2)), -1);
    for (size_t id = 0; id < m_strings.size(); ++id) {
        Entry& entry = m_strings[id];
        // The marks were the earlier scan's.
        entry.mark = entry.constantMark = entry.fieldMark = 0;
        m_byBytes[slotByBytes(entry.bytes, m_links[id].length)] = static_cast<int>(id);
    }
}

// Linear probing ends at the string's slot or at the first empty one; one is always found, because
// m_byBytes has more slots than strings.
size_t StringChains::slotByBytes(const char* bytes, size_t length) const {
    const size_t mask = m_byBytes.size() - 1;
    for (size_t slot = std::hash<std::string_view>()(std::string_view(bytes, length)) & mask;;
         slot = (slot + 1) & mask) {
        const int id = m_byBytes[slot];
        if (id < 0 || same(id, bytes, length))
            return slot;
    }
}

// Moves every string to the chain given by its hash and the new size minus one, so size must be a
// power of two. Each string is pushed on its chain's head.
void StringChains::resize(size_t size) {
    std::vector<int> heads(size, -1);
    for (int first : m_heads) {
        for (int id = first; id >= 0;) {
            const int next = m_links[id].next;
            const size_t chain = m_strings[id].hash & (size - 1);
            m_links[id].next = heads[chain];
            heads[chain] = id;
            id = next;
        }
    }
    m_heads.swap(heads);
}

// A NaN key is marked as none. Any other key keeps its tag as bits. A number also gets an array
// index, which is 0 above MAX_ARRAY and stays below 1 for keys that are not positive integers.
OtherKey OtherKey::of(const ChainKey& key) {
    if (key.kind == ChainKey::KIND_NUMBER && std::isnan(key.number))
        return OtherKey{0, 0, 0, 0, false, true};
    const uint64_t bits = key.tag();
    if (key.kind != ChainKey::KIND_NUMBER)
        return OtherKey{bits, key.ref.hash, 0, 0, key.kind == ChainKey::KIND_OBJECT, false};
    // 0 and -0 are one key, of main position 0.
    uint32_t halves[2];
    const uint64_t number = ~bits;
    std::memcpy(halves, &number, sizeof halves);
    const int index = arrayIndex(key);
    return OtherKey{bits, halves[0] + halves[1], index > MAX_ARRAY ? 0 : index, 0, true, false};
}

// A key already present costs nothing in the array part and the links held at its main position in
// the node part. A new key is counted for the next rehash, and a full node part rehashes.
bool TableBound::set(const ChainKey& key) {
    if (m_crowded)
        return false;
    m_lastLinks = 0;
    m_added = false;
    const OtherKey other = OtherKey::of(key);
    if (other.none)
        return true;
    uint32_t main = 0;
    if (other.index >= 1 && other.index <= m_arraySize) {
        if (m_inArray[static_cast<size_t>(other.index - 1)])
            return true;
        m_inArray[static_cast<size_t>(other.index - 1)] = true;
    } else if (m_positions.nodes() > 0) {
        main = m_positions.of(other);
        if (m_positions.holds(other.bits, main)) {
            m_lastLinks = m_positions.held(main);
            return charge(m_lastLinks);
        }
    }
    m_added = true;
    if (other.index >= 1)
        ++m_integers[ceilLog2(static_cast<unsigned>(other.index))];
    m_positions.add(other);
    if (other.index >= 1 && other.index <= m_arraySize)
        return true;
    if (full())
        return rehash(main);
    m_positions.chain(m_positions.keys().size() - 1, main);
    return put(main);
}

// Works as TableChains::growOnce does, with m_hashUsed as the count of taken nodes.
bool TableBound::growOnce(int unseen) {
    const int nodes = static_cast<int>(m_positions.nodes());
    if (m_crowded || m_hashUsed + unseen <= nodes)
        return !m_crowded;
    return resize(m_arraySize, 2 * std::max(nodes, 1));
}

void TableBound::reserve(size_t keys) {
    m_stringKeys.reserve(keys);
    m_positions.reserveKeys(keys / 4);
}

FunctionConstants::FunctionConstants(LinkBudget& budget, StringChains& strings, bool bounded, uint32_t serial,
                                     bool nested)
    : m_exact(0, 0, budget), m_bound(budget), m_strings(&strings), m_bounded(bounded), m_nested(nested),
      m_serial(serial) {}

// Undoing in reverse leaves a string that was taken twice with its earliest saved mark.
void FunctionConstants::close() {
    for (auto taken = m_taken.rbegin(); taken != m_taken.rend(); ++taken) {
        const int id = static_cast<int>(taken->id);
        (taken->constant ? m_strings->constantMark(id) : m_strings->mark(id)) = taken->was;
    }
    m_taken.clear();
}

// Charges the miss that led to the rehash, then splits the integer keys as computeSizes picks;
// every other key goes to the hash part.
bool TableBound::rehash(uint32_t main) {
    if (m_positions.nodes() > 0)
        charge(m_positions.missed(main));
    int narray = 0;
    for (int n : m_integers)
        narray += n;
    const int inArray = computeSizes(m_integers, &narray);
    return resize(narray, static_cast<int>(m_stringKeys.size() + m_positions.keys().size()) - inArray);
}

bool TableBound::resize(int arraySize, int hashSize) {
    if (m_crowded || !m_budget->spend(HashChainLimits::rehashLinks(
                         m_arraySize, static_cast<long long>(m_positions.nodes()), m_hashUsed))) {
        m_crowded = true;
        return false;
    }
    m_arraySize = arraySize;
    m_positions.reset(hashSize > 0 ? size_t(1) << ceilLog2(static_cast<unsigned>(hashSize)) : 0);
    m_inArray.assign(static_cast<size_t>(arraySize), false);
    // Each key is put in again as a key put in is, in a table whose main
    // positions never hold more than at the end: in whatever order, the
    // keys of a main position walk 0, 0, 1, 2... of their own, and its first
    // may walk and move through another chain.
    long long walked = 0;
    long long firsts = 0;
    // A key with held keys already at its position adds held - 1. Four keys at one position walk
    // 0, 0, 1 and 2, which gives 3, and each first key counts toward firsts.
    const auto put = [&](uint32_t main) {
        const uint32_t held = m_positions.count(main);
        walked += held > 0 ? held - 1 : 0;
        firsts += held == 0;
    };
    for (uint32_t hash : m_stringKeys)
        put(m_positions.ofString(hash));
    m_hashUsed = static_cast<int>(m_stringKeys.size());
    const std::vector<OtherKey>& others = m_positions.keys();
    for (size_t at = 0; at < others.size(); ++at) {
        const OtherKey& key = others[at];
        if (key.index >= 1 && key.index <= arraySize) {
            m_inArray[static_cast<size_t>(key.index - 1)] = true;
            continue;
        }
        const uint32_t main = m_positions.of(key);
        put(main);
        m_positions.chain(at, main);
        ++m_hashUsed;
    }
    m_lastLinks = 1;
    // Each first key is charged as if it walked the longest chain, most() - 1 links, and no less
    // than 0.
    return charge(walked + firsts * static_cast<long long>(std::max(m_positions.most(), 1u) - 1));
}

// The serial marks a new table, and the key list is emptied for it.
void FieldsBound::start(int arraySize, int hashSize) {
    ++m_serial;
    m_arraySize = arraySize;
    m_positions.reset(hashSize > 0 ? size_t(1) << ceilLog2(static_cast<unsigned>(hashSize)) : 0);
    m_positions.clearKeys();
    m_positions.reserveKeys(static_cast<size_t>(hashSize));
}

// NaN keys and keys inside the array part cost nothing. A present key is charged the links held at
// its position; a new one is charged what put returns for that position.
bool FieldsBound::storeOther(const ChainKey& key) {
    const OtherKey other = OtherKey::of(key);
    if (other.none || (other.index >= 1 && other.index <= m_arraySize))
        return true;
    const uint32_t main = m_positions.of(other);
    if (m_positions.holds(other.bits, main))
        return m_budget->charge(m_positions.held(main));
    m_positions.add(other);
    m_positions.chain(m_positions.keys().size() - 1, main);
    return m_budget->charge(m_positions.put(main));
}

} // namespace lua
