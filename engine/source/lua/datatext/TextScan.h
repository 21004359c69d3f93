#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace lua {

// Why a text is refused before it is compiled, and on which line; no reason
// when it is not.
struct TextRefusal {
    std::string reason;
    int line = 0;
    // The scans of a text that the verdict took.
    int scans = 0;

    explicit operator bool() const { return !reason.empty(); }
};

// The scans before compiling, which make reading a text take time linear in
// its size. Whatever its keys: they follow, on the keys alone, the hash
// chains that compiling and running the text would walk (HashChains.h), the
// interpreter's table of strings, each function's table of constants and,
// for data text, each table the text builds, and refuse a text whose keys
// crowd them: whose look-ups together follow more links than the text's
// budget, a fixed allowance and a share for each of its bytes
// (HashChainLimits; "holds keys that crowd the interpreter's hash chains").
// Data text's tables of constants, and its tables between braces of no value
// nil, are bounded rather than followed (FunctionConstants, FieldsBound): a
// text whose bounds and links followed together spend its budget is scanned
// again link by link, and has that scan's verdict; one whose links followed
// spend it alone has its verdict at once. A data text whose function holds
// more constants than the compiler numbers (262,143) is refused with the
// line of the first past them ("holds more than 262143 constants in one
// function").

// Data text: the forms the table writer writes, and those of writers that
// printed numbers with "%g" (inf and nan, names of no value). Assignments of
// values to names; values that are booleans, nil, strings, numbers (a
// numeral, negated, divided by a numeral or by a numeral divided by one),
// tables between braces, names and negated names (read, they give nil; a
// text that also assigns a name it reads is refused with the name, as is a
// piece's parameter read as a value, which holds the piece's table), and
// tables too large for one function, (function(t) t.name = ... t[key] = ...
// return t end)({}); statements in groups, ;(function() ... end)(). Anything
// else is refused as what it would do ("does more than build values: a loop")
// or as what it is ("is not table text: unexpected ')'"): compiling it could
// take longer than its size, as jump lists or names in deep scopes do.
//
// A field whose key is nil or NaN ([inf] = 1, t[nan] = 2, [0/0] = 3) would
// stop the whole text as it runs ("table index is nil"): such a field is
// absent, as a field of such a value is. When the text holds one, readable
// (when given) becomes the text to compile in its place, those fields left
// out (blanked, their line ends kept; a statement of a piece as the empty
// block "do end"), and the scan's verdict is that of the readable text.
TextRefusal scanDataText(const char* text, size_t size, std::string* readable = nullptr);

// Text that may hold code (levels): any text, whose constants the scan finds
// as far as the tokens show them. Numbers the compiler computes from numerals
// (2 * 3) are counted and refused past MAX_COMPUTED_CONSTANTS, so that those
// it cannot see stay few. Calls pace, when given, after every SCAN_PACE
// tokens: what it throws ends the scan.
TextRefusal scanCodeText(const char* text, size_t size, const std::function<void()>& pace = {});

int const SCAN_PACE = 1024;

int const MAX_COMPUTED_CONSTANTS = 4096;

} // namespace lua
