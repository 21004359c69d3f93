#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// Keys that fall in one hash chain of Lua 5.1's tables, beside keys that
// spread as a hash spreads them, and texts made of them. A number's hash is
// the sum of its double's halves, taken modulo (size - 1) | 1 in a table of
// size nodes; a string's hash reads every third of its 64 bytes, counted
// from its end.
enum KeySpread { KEYS_SPREAD, KEYS_IN_ONE_CHAIN };

// Numerals of count numbers, none whole: in one chain of a table of size
// nodes, or spread.
std::vector<std::string> numberKeys(int count, int size, KeySpread spread);

// Quoted strings, each of 64 bytes: of one hash, differing
// only in bytes the hash skips, or spread.
std::vector<std::string> stringKeys(int count, KeySpread spread);

// "name = {\n[key] = 1,\n...}\n" for each key, as table text.
std::string keyedTable(const char* name, const std::vector<std::string>& keys);

// As many keys of the kind as a keyedTable of them holds within bytes.
std::vector<std::string> numberKeysWithin(size_t bytes, KeySpread spread);
std::vector<std::string> stringKeysWithin(size_t bytes, KeySpread spread);

// A level text of one object for each name (quoted strings), as "saveLevel"
// writes its world: "world = {[name] = {name = name, ...}, ...}".
std::string levelOfObjects(const std::vector<std::string>& names);

} // namespace testsupport
