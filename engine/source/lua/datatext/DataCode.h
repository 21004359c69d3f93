#pragma once

#include <lang/String.h>

#include <cstddef>
#include <map>
#include <vector>

struct lua_Debug;
struct lua_State;

namespace lua {

// Refuses, with LuaException "Data text {0} does more than build values: {1}
// on line {2}", the compiled chunk on top of the stack unless its code only
// builds values: it loads constants, makes tables, sets their fields and the
// chunk's globals, divides numbers (the table writer's 1/0, 0/0 and -1/(1/0))
// and calls functions it has just made, each once (the writer's pieces of
// large tables); it may read and negate names that it never assigns, which
// give nil (inf and nan of writers that printed numbers with "%g"; data text
// runs with nil negating to nil). Such code has no jump, so each of its instructions runs at
// most once: it runs in time linear in its size, and no function value ever
// leaves it. The chunk is read through lua_dump, whose format carries the
// compiled instructions as they are. Leaves the stack as it was.
void checkDataCode(lua_State* lua, lang::String const& name);

// An operand of an instruction whose cost grows with the strings it reads:
// a register (reg 0 or more), or a constant string of that length.
struct StringOperand {
    int reg;
    size_t length;
};

// Such an instruction: a compare (LT, LE: strcoll over the shorter string,
// call by call past each NUL byte; each byte counts 16), or arithmetic, a concatenation and a
// numeric for (strings converted to numbers, or copied and looked up in the
// interpreter's table of strings, byte by byte). Compares of equality cost
// nothing: the interpreter keeps one copy of each string.
struct StringSite {
    bool compare = false;
    std::vector<StringOperand> operands;
};

// The places of a compiled chunk where instructions read strings whole, by
// function (its first and last line, as lua_getinfo tells them) and line.
class StringSites {
public:
    bool empty() const { return m_sites.empty(); }

    void add(int firstLine, int lastLine, int line, StringSite site);

    // A count and line hook's work, called before each instruction and at
    // each new line with the hook's record: the bytes of strings that the
    // instructions of the running function's line may read, by the values
    // their operands hold now, beyond what this visit of the line was
    // charged already. Each instruction of a line runs at most once between
    // two line events, and its operands hold their values before it runs:
    // an instruction is charged at least what it reads.
    size_t charge(lua_State* lua, lua_Debug* ar);

private:
    struct Place {
        int firstLine, lastLine, line;

        bool operator<(Place const& other) const {
            return firstLine != other.firstLine ? firstLine < other.firstLine
                   : lastLine != other.lastLine ? lastLine < other.lastLine
                                                : line < other.line;
        }
    };

    std::map<Place, std::vector<StringSite>> m_sites;
    // The line under way: its sites, what each was charged, and whether the
    // count event of the instruction that began it started it.
    std::vector<StringSite> const* m_visit = nullptr;
    std::vector<size_t> m_charged;
    bool m_fresh = false;
};

// The string sites of the compiled chunk on top of the stack, read through
// lua_dump. Leaves the stack as it was.
StringSites findStringSites(lua_State* lua, lang::String const& name);

} // namespace lua
