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

// The table text of a table of a field for each key, as the writer writes
// it: "name = {\n[key] = 1,\n...}\n", or, for more keys than one function of
// the interpreter holds, "name = (function(t)\nt[key] = 1\n...return t\nend)({})"
// with the statements in groups of their own.
std::string keyedTable(const char* name, const std::vector<std::string>& keys);

// Table text of as many keys of the kind as it holds within bytes: one
// table, or tables t1, t2 ... of at most perTable keys each (a level's tables
// hold at most 8,192). Numbers share one chain of a table of perTable keys.
std::string numberKeysWithin(size_t bytes, KeySpread spread, size_t perTable);
std::string stringKeysWithin(size_t bytes, KeySpread spread, size_t perTable);

// A level text of one object for each name (quoted strings), as "saveLevel"
// writes its world: "world = {[name] = {name = name, ...}, ...}".
std::string levelOfObjects(const std::vector<std::string>& names);

} // namespace testsupport
