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

// Keys of one function: the interpreter holds 262,143 constants in one.
size_t const GROUP_KEYS = 100000;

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

// A table of those statements of its parameter t ("t[1] = 1\n"), as the
// writer writes a table too large for one function: "name = (function(t)\n"
// then the statements in groups of perGroup,
// "(function()\n...end)()\n;(function()\n...", and "return t\nend)({})\n".
std::string pieceTable(const char* name, const std::vector<std::string>& statements, size_t perGroup = GROUP_KEYS);

// A table that is emptied as it fills, in pieces: items 1 to items, the
// key 0.25, then nil stored to nilStores keys it lacks, 0.5, 1.5, 2.5 ...
// Lua 5.1 makes a node for each, all of one main position of the table's
// two nodes: once full, the table rehashes at every store.
std::string emptiedAsItFills(const char* name, int items, int nilStores);

// The table text of count notes of some 330 bytes, one text that ends with
// a counter, as a game keeps messages in its settings and as the writer
// writes them: "name = {\n    message1 = "The player cleared the level ...
// message number 1",\n    message10 = ...", the names in the order of their
// bytes. Lua 5.1 hashes every 11th byte of such a string, so a few chains
// of its table of strings hold them all, and a compare reads up to the
// counter.
std::string notesTable(const char* name, int count);

// Quoted strings of that many bytes, in groups of perGroup of one hash
// (they differ only in bytes the hash skips), each group of its own hash,
// the k-th string of every group in turn.
std::vector<std::string> stringsOfOneHash(int groups, int perGroup, int bytes);

// Table text of as many keys of the kind as it holds within bytes: one
// table, or tables t1, t2 ... of at most perTable keys each (a level's tables
// hold at most 8,192). Numbers share one chain of a table of perTable keys.
std::string numberKeysWithin(size_t bytes, KeySpread spread, size_t perTable);
std::string stringKeysWithin(size_t bytes, KeySpread spread, size_t perTable);

// A level text of one object for each name (quoted strings), as "saveLevel"
// writes its world: "world = {[name] = {name = name, ...}, ...}".
std::string levelOfObjects(const std::vector<std::string>& names);

} // namespace testsupport
