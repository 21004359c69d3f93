#include "support/CrowdedKeys.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

int const STRING_BYTES = 64;

std::string numeral(double n) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", n);
    return text;
}

// The smallest power of two of at least n.
int tableSize(int n) {
    int size = 1;
    while (size < n)
        size *= 2;
    return size;
}

template <class Make>
std::vector<std::string> keysWithin(size_t bytes, Make make) {
    // The table's text takes some bytes of its own for each key.
    int count = static_cast<int>(bytes / 32);
    for (;;) {
        std::vector<std::string> keys = make(count);
        const size_t size = keyedTable("t", keys).size();
        if (size <= bytes)
            return keys;
        count = static_cast<int>(count * (static_cast<double>(bytes) / size)) - 1;
    }
}

} // namespace

std::vector<std::string> numberKeys(int count, int size, KeySpread spread) {
    std::vector<std::string> keys;
    if (spread == KEYS_SPREAD) {
        for (int i = 0; i < count; ++i)
            keys.push_back(numeral(i + 0.5));
        return keys;
    }
    const uint32_t divisor = static_cast<uint32_t>(size - 1) | 1;
    // Doubles below the least normal one: their halves are the bits, whose
    // sum is 1 modulo the divisor.
    for (uint32_t high = 0; static_cast<int>(keys.size()) < count; ++high) {
        for (uint64_t sum = 1; sum <= UINT32_MAX && static_cast<int>(keys.size()) < count; sum += divisor) {
            if (sum < high)
                continue;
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
            const int at = spread == KEYS_SPREAD ? 3 + 3 * digit : 3 * digit + 1 + digit % 2;
            key[at] = static_cast<char>('a' + n % 26);
            n /= 26;
        }
        keys.push_back("\"" + key + "\"");
    }
    return keys;
}

std::string keyedTable(const char* name, const std::vector<std::string>& keys) {
    std::string text = std::string(name) + " = {\n";
    for (const std::string& key : keys)
        text += "[" + key + "] = 1,\n";
    return text + "}\n";
}

std::vector<std::string> numberKeysWithin(size_t bytes, KeySpread spread) {
    return keysWithin(bytes, [spread](int count) { return numberKeys(count, tableSize(count), spread); });
}

std::vector<std::string> stringKeysWithin(size_t bytes, KeySpread spread) {
    return keysWithin(bytes, [spread](int count) { return stringKeys(count, spread); });
}

std::string levelOfObjects(const std::vector<std::string>& names) {
    std::string text = "theme = \"meadow\"\nworld = {\n";
    int x = 0;
    for (const std::string& name : names) {
        text += "[" + name + "] = {name = " + name + ", definition = \"woodBox\", x = " + std::to_string(x++ % 100) +
                ", y = 0, angle = 0},\n";
    }
    return text + "}\n";
}

} // namespace testsupport
