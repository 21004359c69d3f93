/*
 * Builds Lua table texts whose keys either spread over a table's hash nodes or crowd into one
 * chain, plus texts made of such keys. numberKeys and stringKeys make the keys. keyedTable,
 * pieceTable and the other text makers wrap keys or statements in Lua source. keysWithin searches
 * for the key count whose text comes closest to a byte budget without passing it. Tables of more
 * than GROUP_KEYS keys are written as nested functions of statements instead of one constructor.
 */
#include "support/CrowdedKeys.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

// The length of each string key before its quotes; stringKeys writes letters into such a key of
// underscores.
int const STRING_BYTES = 64;

std::string numeral(double n) {
    char text[32];
    // %.17g gives enough significant digits for the numeral to read back as the very same double,
    // which the subnormal keys need because their exact bits choose their chain.
    std::snprintf(text, sizeof text, "%.17g", n);
    return text;
}

// The smallest power of two of at least n.
int tableSize(int n) {
    // An n of 1 or less gives 1; 5 gives 8, and 8 gives 8.
    int size = 1;
    while (size < n)
        size *= 2;
    return size;
}

// The text of the keys in tables of at most perTable keys each.
std::string keyedTables(const std::vector<std::string>& keys, size_t perTable) {
    // Few enough keys go into one table named t. Otherwise they go into t1, t2 ... of perTable
    // keys each, the last taking the rest: 20,000 keys at 8,192 give full t1 and t2 and a t3 of
    // 3,616.
    if (keys.size() <= perTable)
        return keyedTable("t", keys);
    std::string text;
    for (size_t first = 0; first < keys.size(); first += perTable) {
        const std::vector<std::string> some(keys.begin() + static_cast<long>(first),
                                            keys.begin() + static_cast<long>(std::min(keys.size(), first + perTable)));
        text += keyedTable(("t" + std::to_string(first / perTable + 1)).c_str(), some);
    }
    return text;
}

// The text of as many keys as fit within bytes; make(count) gives the keys.
template <class Make>
std::string keysWithin(size_t bytes, size_t perTable, Make make) {
    // The first guess allows 32 bytes a key.
    int count = static_cast<int>(bytes / 32);
    std::string best;
    // The bytes a key takes hardly change with their number.
    for (int tries = 0; tries < 10 && best.size() < bytes - bytes / 50; ++tries) {
        std::string text = keyedTables(make(count), perTable);
        const double size = static_cast<double>(text.size());
        if (text.size() <= bytes && text.size() > best.size())
            best = std::move(text);
        // Scales the count by how far the last text was from 99% of the budget. At 100,000 bytes,
        // 3,125 keys whose text took 120,000 give 3,125 * 99,000 / 120,000 = 2,578 next. The loop
        // stops after ten tries or once the best fitting text is within 2% of the budget.
        count = static_cast<int>(count * (bytes - bytes / 100) / size);
    }
    // Empty when no try fitted within bytes.
    return best;
}

} // namespace

std::vector<std::string> numberKeys(int count, int size, KeySpread spread) {
    std::vector<std::string> keys;
    // Spread keys are 0.5, 1.5, 2.5 ...; size is not used for them.
    if (spread == KEYS_SPREAD) {
        for (int i = 0; i < count; ++i)
            keys.push_back(numeral(i + 0.5));
        return keys;
    }
    // Size 8 gives 7; sizes 1 and 2 both give 1, so every key qualifies.
    const uint32_t divisor = static_cast<uint32_t>(size - 1) | 1;
    // Doubles below the least normal one: their halves are the bits, whose
    // sum is 1 modulo the divisor.
    for (uint32_t high = 0; static_cast<int>(keys.size()) < count; ++high) {
        for (uint64_t sum = 1; sum <= UINT32_MAX && static_cast<int>(keys.size()) < count; sum += divisor) {
            // The low half is sum - high, which must not go below zero.
            if (sum < high)
                continue;
            // With high 0 and divisor 7 the bits are 1, 8, 15 ... Once the sums pass UINT32_MAX,
            // the high half grows by one and each low half is sum - high, keeping every total at 1
            // modulo the divisor.
            const uint64_t bits = uint64_t(high) << 32 | static_cast<uint32_t>(sum - high);
            double n;
            std::memcpy(&n, &bits, sizeof n);
            keys.push_back(numeral(n));
        }
    }
    return keys;
}

std::vector<std::string> stringKeys(int count, KeySpread spread) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        std::string key(STRING_BYTES, '_');
        // Counted from the end, the hash reads every third byte: those at 3,
        // 6 ... 63, and skips those at 1, 2, 4, 5 ...
        int n = i;
        for (int digit = 0; n > 0; ++digit) {
            // Base-26 digits of i, least first, go at 3, 6, 9 ... for spread keys and at 1, 5, 7,
            // 11 ..., never a multiple of 3, for chained ones. Key 27 gets 'b' at 3 and 6, or at 1
            // and 5; key 0 stays all underscores.
            const int at = spread == KEYS_SPREAD ? 3 + 3 * digit : 3 * digit + 1 + digit % 2;
            key[at] = static_cast<char>('a' + n % 26);
            n /= 26;
        }
        keys.push_back("\"" + key + "\"");
    }
    return keys;
}

std::string keyedTable(const char* name, const std::vector<std::string>& keys) {
    // Up to GROUP_KEYS keys go into one constructor; no keys give an empty one.
    if (keys.size() <= GROUP_KEYS) {
        std::string text = std::string(name) + " = {\n";
        for (const std::string& key : keys)
            text += "[" + key + "] = 1,\n";
        return text + "}\n";
    }
    std::vector<std::string> statements;
    statements.reserve(keys.size());
    for (const std::string& key : keys)
        statements.push_back("t[" + key + "] = 1\n");
    return pieceTable(name, statements);
}

// A table too large for one function, as the writer writes it: its
// statements in groups of their own within a piece.
std::string pieceTable(const char* name, const std::vector<std::string>& statements, size_t perGroup) {
    std::string text = std::string(name) + " = (function(t)\n";
    for (size_t first = 0; first < statements.size(); first += perGroup) {
        // Groups after the first start with a semicolon: without it, Lua 5.1 would read the
        // opening parenthesis as a call of the previous group's result and report ambiguous
        // syntax.
        text += first > 0 ? ";(function()\n" : "(function()\n";
        for (size_t i = first; i < statements.size() && i < first + perGroup; ++i)
            text += statements[i];
        text += "end)()\n";
    }
    // The outer function returns t, so name holds the filled table; with no statements it is
    // empty.
    return text + "return t\nend)({})\n";
}

std::string emptiedAsItFills(const char* name, int items, int nilStores) {
    std::vector<std::string> statements;
    statements.reserve(static_cast<size_t>(items + 1 + nilStores));
    for (int i = 1; i <= items; ++i)
        statements.push_back("t[" + std::to_string(i) + "] = 1\n");
    statements.push_back("t[0.25] = 1\n");
    for (int i = 0; i < nilStores; ++i)
        statements.push_back("t[" + std::to_string(i) + ".5] = nil\n");
    return pieceTable(name, statements);
}

std::string notesTable(const char* name, int count) {
    std::vector<std::string> numbers;
    numbers.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i)
        numbers.push_back(std::to_string(i));
    // Sorted as text, not as numbers: with count 12 the order is 1, 10, 11, 12, 2, 3 ...
    std::sort(numbers.begin(), numbers.end());
    std::string text = std::string(name) + " = {\n";
    for (const std::string& n : numbers)
        text += "    message" + n +
                " = \"The player cleared the level of the second world with three stars, breaking every block of "
                "the tower before the last bird flew, and kept the score of that shot for the table of the week; "
                "the game keeps this note with the others it saves so that the screen of scores can show it "
                "again at the next start, message number " +
                n + "\",\n";
    return text + "\n}\n";
}

std::vector<std::string> stringsOfOneHash(int groups, int perGroup, int bytes) {
    // Counted from the end, the hash reads every step-th byte, the last first.
    const int step = (bytes >> 5) + 1;
    std::vector<int> read;
    std::vector<int> skipped;
    for (int at = 0; at < bytes; ++at)
        ((bytes - 1 - at) % step == 0 && at >= step - 1 ? read : skipped).push_back(at);
    const auto write = [](std::string& key, const std::vector<int>& places, int n) {
        // Writes n's base-26 digits, least first, into the given places in turn; 0 writes nothing.
        for (size_t digit = 0; n > 0; ++digit, n /= 26)
            key[static_cast<size_t>(places[digit])] = static_cast<char>('a' + n % 26);
    };
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(groups) * static_cast<size_t>(perGroup));
    // k is the outer loop and group the inner one: with 3 groups the order is groups 0, 1, 2 of k
    // 0, then groups 0, 1, 2 of k 1, and so on.
    for (int k = 0; k < perGroup; ++k) {
        for (int group = 0; group < groups; ++group) {
            std::string key(static_cast<size_t>(bytes), '_');
            // The group number lands only on read bytes and k only on skipped ones, so the strings
            // of one group share a hash.
            write(key, read, group);
            write(key, skipped, k);
            keys.push_back("\"" + key + "\"");
        }
    }
    return keys;
}

std::string numberKeysWithin(size_t bytes, KeySpread spread, size_t perTable) {
    return keysWithin(bytes, perTable, [spread, perTable](int count) {
        // The chain is chosen for the node count of one table's share of the keys. 5,000 keys at
        // perTable 8,192 give tableSize(5,000) = 8,192 and divisor 8,191; more keys than perTable
        // use perTable's size.
        return numberKeys(count, tableSize(static_cast<int>(std::min<size_t>(count, perTable))), spread);
    });
}

std::string stringKeysWithin(size_t bytes, KeySpread spread, size_t perTable) {
    return keysWithin(bytes, perTable, [spread](int count) { return stringKeys(count, spread); });
}

std::string levelOfObjects(const std::vector<std::string>& names) {
    std::string text = "theme = \"meadow\"\nworld = {\n";
    int x = 0;
    for (const std::string& name : names) {
        // x runs from 0 to 99 and starts again; each name serves as both the key and the name
        // field.
        text += "[" + name + "] = {name = " + name + ", definition = \"woodBox\", x = " + std::to_string(x++ % 100) +
                ", y = 0, angle = 0},\n";
    }
    return text + "}\n";
}

} // namespace testsupport
