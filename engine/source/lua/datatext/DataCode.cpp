#include "DataCode.h"

#include <lua/LuaException.h>

#include <lang/Format.h>
#include <lang/throwError.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lua {

namespace {

// Lua 5.1's operations in the order of their codes (lopcodes.h), which
// Debian installs no header for.
enum OpCode {
    OPCODE_MOVE,
    OPCODE_LOADK,
    OPCODE_LOADBOOL,
    OPCODE_LOADNIL,
    OPCODE_GETUPVAL,
    OPCODE_GETGLOBAL,
    OPCODE_GETTABLE,
    OPCODE_SETGLOBAL,
    OPCODE_SETUPVAL,
    OPCODE_SETTABLE,
    OPCODE_NEWTABLE,
    OPCODE_SELF,
    OPCODE_ADD,
    OPCODE_SUB,
    OPCODE_MUL,
    OPCODE_DIV,
    OPCODE_MOD,
    OPCODE_POW,
    OPCODE_UNM,
    OPCODE_NOT,
    OPCODE_LEN,
    OPCODE_CONCAT,
    OPCODE_JMP,
    OPCODE_EQ,
    OPCODE_LT,
    OPCODE_LE,
    OPCODE_TEST,
    OPCODE_TESTSET,
    OPCODE_CALL,
    OPCODE_TAILCALL,
    OPCODE_RETURN,
    OPCODE_FORLOOP,
    OPCODE_FORPREP,
    OPCODE_TFORLOOP,
    OPCODE_SETLIST,
    OPCODE_CLOSE,
    OPCODE_CLOSURE,
    OPCODE_VARARG,
};

// An instruction: operation in bits 0-5, A in 6-13, C in 14-22, B in 23-31,
// or Bx in 14-31 (B and C together); sBx is Bx less 131071.
struct Instruction {
    explicit Instruction(uint32_t bits) : word(bits) {}

    uint32_t word;

    // Each field decoded where it is read: most instructions read two.
    unsigned op() const { return word & 0x3f; }
    unsigned a() const { return (word >> 6) & 0xff; }
    unsigned b() const { return (word >> 23) & 0x1ff; }
    unsigned c() const { return (word >> 14) & 0x1ff; }
    unsigned bx() const { return word >> 14; }
    int sbx() const { return static_cast<int>(bx()) - 131071; }
};

// An operand B or C names a constant, not a register, when this bit is set.
unsigned const CONSTANT_BIT = 1u << 8;

// The header lua_dump writes on this machine: signature, version 5.1,
// format 0, byte order, then the sizes of int, size_t, an instruction and a
// number, and whether numbers are integers.
std::string expectedHeader() {
    const int one = 1;
    std::string header = LUA_SIGNATURE;
    header += '\x51';
    header += '\0';
    header += static_cast<char>(*reinterpret_cast<const char*>(&one));
    header += static_cast<char>(sizeof(int));
    header += static_cast<char>(sizeof(size_t));
    header += static_cast<char>(sizeof(uint32_t));
    header += static_cast<char>(sizeof(lua_Number));
    header += static_cast<char>(static_cast<lua_Number>(0.5) == 0);
    return header;
}

// One function of the dump: where its instructions and their lines are,
// which constants are numbers, the strings among them, and the functions made
// inside it.
struct Function {
    int firstLine = 0;
    int lastLine = 0;
    int upvalues = 0;
    int registers = 0;
    size_t code = 0;
    int codeSize = 0;
    size_t lines = 0;
    int lineCount = 0;
    std::vector<char> numbers;
    // Views into the dump, which outlives them.
    std::vector<std::string_view> strings;
    std::vector<Function> functions;
};

// The compiled chunk on top of the stack as lua_dump writes it, a few bytes
// a call: the bytes go where they belong with no call of their own.
class Dump {
public:
    Dump(lua_State* lua, const lang::String& name) {
        if (lua_dump(lua, write, this) != 0)
            lang::throwError(LuaException(lang::Format("Text {0} cannot be checked", name)));
    }

    std::string_view bytes() const { return {m_bytes.get(), m_size}; }

private:
    struct Free {
        void operator()(char* bytes) const { std::free(bytes); }
    };

    std::unique_ptr<char, Free> m_bytes;
    size_t m_capacity = 0;
    size_t m_size = 0;

    static int write(lua_State*, const void* bytes, size_t size, void* self) {
        Dump& dump = *static_cast<Dump*>(self);
        if (size > dump.m_capacity - dump.m_size)
            dump.grow(size);
        char* to = dump.m_bytes.get() + dump.m_size;
        const char* from = static_cast<const char*>(bytes);
        // Bytes, ints, sizes and numbers, each copied in one move.
        switch (size) {
        case 1:
            *to = *from;
            break;
        case 4:
            std::memcpy(to, from, 4);
            break;
        case 8:
            std::memcpy(to, from, 8);
            break;
        default:
            std::memcpy(to, from, size);
        }
        dump.m_size += size;
        return 0;
    }

    // Apart, so that the calls that fit stay short. realloc moves a large
    // block's pages rather than its bytes.
    __attribute__((noinline)) void grow(size_t size) {
        m_capacity = std::max({size_t{4096}, 2 * m_capacity, m_size + size});
        char* grown = static_cast<char*>(std::realloc(m_bytes.get(), m_capacity));
        if (!grown)
            throw std::bad_alloc();
        m_bytes.release();
        m_bytes.reset(grown);
    }
};

class DumpReader {
public:
    DumpReader(const Dump& dump, const lang::String& name) : m_dump(dump.bytes()), m_name(name) {}

    Function read() {
        const std::string header = expectedHeader();
        if (m_dump.compare(0, header.size(), header) != 0)
            unreadable();
        m_at = header.size();
        Function main;
        function(main);
        return main;
    }

    uint32_t word(size_t at) const {
        uint32_t value;
        std::memcpy(&value, m_dump.data() + at, sizeof value);
        return value;
    }

    int line(const Function& f, int pc) const {
        if (pc >= f.lineCount)
            return 0;
        int value;
        std::memcpy(&value, m_dump.data() + f.lines + pc * sizeof(int), sizeof value);
        return value;
    }

    [[noreturn]] void unreadable() const {
        lang::throwError(LuaException(lang::Format("Data text {0} cannot be checked", m_name)));
    }

private:
    const std::string_view m_dump;
    const lang::String& m_name;
    size_t m_at = 0;

    template <class T>
    T value() {
        T v;
        skip(sizeof v);
        std::memcpy(&v, m_dump.data() + m_at - sizeof v, sizeof v);
        return v;
    }

    void skip(size_t n) {
        if (n > m_dump.size() - m_at)
            unreadable();
        m_at += n;
    }

    int count() {
        const int n = value<int>();
        if (n < 0)
            unreadable();
        return n;
    }

    void string() { skip(value<size_t>()); }

    // A dumped string holds its terminator.
    std::string_view stringValue() {
        const size_t size = value<size_t>();
        skip(size);
        return size > 0 ? std::string_view(m_dump.data() + m_at - size, size - 1) : std::string_view();
    }

    // The layout of ldump.c's DumpFunction.
    void function(Function& f) {
        string();
        f.firstLine = value<int>();
        f.lastLine = value<int>();
        f.upvalues = value<unsigned char>();
        value<unsigned char>();
        value<unsigned char>();
        f.registers = value<unsigned char>();
        f.codeSize = count();
        f.code = m_at;
        skip(f.codeSize * sizeof(uint32_t));
        f.numbers.resize(count());
        f.strings.resize(f.numbers.size());
        for (size_t k = 0; k < f.numbers.size(); ++k) {
            const int type = value<char>();
            f.numbers[k] = type == LUA_TNUMBER;
            if (type == LUA_TBOOLEAN)
                value<char>();
            else if (type == LUA_TNUMBER)
                value<lua_Number>();
            else if (type == LUA_TSTRING)
                f.strings[k] = stringValue();
            else if (type != LUA_TNIL)
                unreadable();
        }
        f.functions.resize(count());
        for (Function& inner : f.functions)
            function(inner);
        f.lineCount = count();
        f.lines = m_at;
        skip(f.lineCount * sizeof(int));
        for (int n = count(); n > 0; --n) {
            string();
            value<int>();
            value<int>();
        }
        for (int n = count(); n > 0; --n)
            string();
    }
};

// What a register holds, as far as building values cares.
enum Held : unsigned char {
    HELD_VALUE,
    HELD_NUMBER,
    // A name the text never assigns, read: nil.
    HELD_NIL,
    // A function made here and not yet called: the one thing a call may call.
    HELD_NEW_FUNCTION,
    HELD_FUNCTION,
};

// The names the chunk's functions assign.
void collectAssigned(const DumpReader& dump, const Function& f, std::set<std::string_view>& names) {
    for (int pc = 0; pc < f.codeSize; ++pc) {
        const Instruction i(dump.word(f.code + pc * sizeof(uint32_t)));
        if (i.op() == OPCODE_SETGLOBAL && i.bx() < f.strings.size())
            names.insert(f.strings[i.bx()]);
    }
    for (const Function& inner : f.functions)
        collectAssigned(dump, inner, names);
}

// Whether the chunk assigns a name, found once a read of a name asks:
// written tables read none but inf and nan.
class AssignedNames {
public:
    AssignedNames(const DumpReader& dump, const Function& main) : m_dump(dump), m_main(main) {}

    bool has(std::string_view name) {
        if (!m_collected) {
            collectAssigned(m_dump, m_main, m_names);
            m_collected = true;
        }
        return m_names.count(name) > 0;
    }

private:
    const DumpReader& m_dump;
    const Function& m_main;
    std::set<std::string_view> m_names;
    bool m_collected = false;
};

class FunctionCheck {
public:
    FunctionCheck(const DumpReader& dump, const Function& f, const lang::String& name, AssignedNames& assigned)
        : m_dump(dump), m_f(f), m_name(name), m_assigned(assigned), m_held(f.registers, HELD_VALUE),
          m_made(f.functions.size(), 0) {}

    void run() {
        for (m_pc = 0; m_pc < m_f.codeSize; ++m_pc)
            step(Instruction(word(m_pc)));
        for (const Function& inner : m_f.functions)
            FunctionCheck(m_dump, inner, m_name, m_assigned).run();
    }

private:
    const DumpReader& m_dump;
    const Function& m_f;
    const lang::String& m_name;
    AssignedNames& m_assigned;
    std::vector<Held> m_held;
    std::vector<char> m_made;
    int m_pc = 0;

    uint32_t word(int pc) const { return m_dump.word(m_f.code + pc * sizeof(uint32_t)); }

    void step(const Instruction& i) {
        switch (i.op()) {
        case OPCODE_LOADK:
            if (i.bx() >= m_f.numbers.size())
                m_dump.unreadable();
            set(i.a(), m_f.numbers[i.bx()] ? HELD_NUMBER : HELD_VALUE);
            return;
        case OPCODE_LOADBOOL:
            // A set C skips the next instruction.
            if (i.c())
                refuse("a jump");
            set(i.a(), HELD_VALUE);
            return;
        case OPCODE_LOADNIL:
            for (unsigned r = i.a(); r <= i.b(); ++r)
                set(r, HELD_VALUE);
            return;
        case OPCODE_GETUPVAL:
        case OPCODE_NEWTABLE:
            set(i.a(), HELD_VALUE);
            return;
        case OPCODE_SETGLOBAL:
            use(i.a());
            return;
        case OPCODE_GETGLOBAL:
            // Writers that printed numbers with "%g" wrote inf and nan.
            if (i.bx() >= m_f.numbers.size() || m_f.numbers[i.bx()] || m_assigned.has(m_f.strings[i.bx()]))
                refuse("a variable");
            set(i.a(), HELD_NIL);
            return;
        case OPCODE_UNM:
            // Nil negates to nil while data text runs.
            if (held(i.b()) != HELD_NIL)
                refuse("arithmetic");
            set(i.a(), HELD_NIL);
            return;
        case OPCODE_SETTABLE:
            use(i.a());
            useOperand(i.b());
            useOperand(i.c());
            return;
        case OPCODE_DIV:
            number(i.b());
            number(i.c());
            set(i.a(), HELD_NUMBER);
            return;
        case OPCODE_SETLIST:
            if (i.b() == 0)
                refuse("a call");
            for (unsigned r = i.a(); r <= i.a() + i.b(); ++r)
                use(r);
            // A C of 0 takes the next word as its count, not as an instruction.
            if (i.c() == 0)
                ++m_pc;
            return;
        case OPCODE_CLOSURE:
            closure(i);
            return;
        case OPCODE_CALL:
            call(i);
            return;
        case OPCODE_RETURN:
            if (i.b() == 0)
                refuse("a call");
            for (unsigned r = i.a(); r + 1 < i.a() + i.b(); ++r)
                use(r);
            return;
        case OPCODE_FORLOOP:
        case OPCODE_FORPREP:
        case OPCODE_TFORLOOP:
            refuse("a loop");
        case OPCODE_JMP:
            refuse(i.sbx() < 0 ? "a loop" : "a jump");
        case OPCODE_EQ:
        case OPCODE_LT:
        case OPCODE_LE:
        case OPCODE_TEST:
        case OPCODE_TESTSET:
            refuse("a comparison");
        case OPCODE_SELF:
        case OPCODE_TAILCALL:
            refuse("a call");
        case OPCODE_CONCAT:
            refuse("a concatenation");
        case OPCODE_ADD:
        case OPCODE_SUB:
        case OPCODE_MUL:
        case OPCODE_MOD:
        case OPCODE_POW:
        case OPCODE_NOT:
        case OPCODE_LEN:
            refuse("arithmetic");
        default:
            refuse("a variable");
        }
    }

    // Made here once, and what it captures is no function.
    void closure(const Instruction& i) {
        if (i.bx() >= m_f.functions.size() || m_made[i.bx()])
            m_dump.unreadable();
        m_made[i.bx()] = 1;
        // The words after it name what the function captures.
        for (int n = m_f.functions[i.bx()].upvalues; n > 0; --n) {
            if (++m_pc >= m_f.codeSize)
                m_dump.unreadable();
            const Instruction capture(word(m_pc));
            if (capture.op() == OPCODE_MOVE)
                use(capture.b());
            else if (capture.op() != OPCODE_GETUPVAL)
                m_dump.unreadable();
        }
        set(i.a(), HELD_NEW_FUNCTION);
    }

    // Only a function just made, with a counted set of arguments and results.
    void call(const Instruction& i) {
        if (held(i.a()) != HELD_NEW_FUNCTION || i.b() == 0 || i.c() == 0)
            refuse("a call");
        for (unsigned r = i.a() + 1; r < i.a() + i.b(); ++r)
            use(r);
        // The called function's registers were those above it: what it
        // left there, functions it made included, must be written over before
        // it is used; and it stays in its own register when no result
        // replaces it.
        for (unsigned r = i.a(); r < m_held.size(); ++r)
            m_held[r] = HELD_FUNCTION;
        for (unsigned r = i.a(); r + 1 < i.a() + i.c(); ++r)
            set(r, HELD_VALUE);
    }

    Held held(unsigned r) const {
        if (r >= m_held.size())
            m_dump.unreadable();
        return m_held[r];
    }

    void set(unsigned r, Held what) {
        held(r);
        m_held[r] = what;
    }

    // A value that goes into a table, a global, a call or a result.
    void use(unsigned r) {
        const Held what = held(r);
        if (what == HELD_NEW_FUNCTION || what == HELD_FUNCTION)
            refuse("a function value");
    }

    void useOperand(unsigned operand) {
        if (!(operand & CONSTANT_BIT))
            use(operand);
    }

    void number(unsigned operand) {
        const unsigned k = operand & ~CONSTANT_BIT;
        if (operand & CONSTANT_BIT ? k >= m_f.numbers.size() || !m_f.numbers[k] : held(operand) != HELD_NUMBER)
            refuse("arithmetic");
    }

    [[noreturn]] void refuse(const char* what) const {
        lang::throwError(LuaException(lang::Format("Data text {0} does more than build values: {1} on line {2}", m_name,
                                                   lang::String(what), static_cast<double>(m_dump.line(m_f, m_pc)))));
    }
};

// How many times a byte compared counts: a compare calls strcoll again past
// each NUL byte, so that strings of them cost a call a byte.
size_t const COMPARED_BYTE_COST = 16;

// The string operand B or C of an instruction: a register, or a constant
// that is a string (none when it is another constant).
bool addOperand(const Function& f, unsigned operand, StringSite& site) {
    if (!(operand & CONSTANT_BIT)) {
        site.operands.push_back(StringOperand{static_cast<int>(operand), 0});
        return true;
    }
    const unsigned k = operand & ~CONSTANT_BIT;
    if (k >= f.numbers.size() || f.numbers[k])
        return false;
    site.operands.push_back(StringOperand{-1, f.strings[k].size()});
    return true;
}

void collectStringSites(const DumpReader& dump, const Function& f, StringSites& sites) {
    for (int pc = 0; pc < f.codeSize; ++pc) {
        const Instruction i(dump.word(f.code + pc * sizeof(uint32_t)));
        StringSite site;
        switch (i.op()) {
        case OPCODE_LT:
        case OPCODE_LE:
            // A string compares with a string only.
            site.compare = true;
            if (!addOperand(f, i.b(), site) || !addOperand(f, i.c(), site))
                continue;
            break;
        case OPCODE_ADD:
        case OPCODE_SUB:
        case OPCODE_MUL:
        case OPCODE_DIV:
        case OPCODE_MOD:
        case OPCODE_POW:
            addOperand(f, i.b(), site);
            addOperand(f, i.c(), site);
            break;
        case OPCODE_UNM:
            addOperand(f, i.b(), site);
            break;
        case OPCODE_CONCAT:
            for (unsigned r = i.b(); r <= i.c(); ++r)
                addOperand(f, r, site);
            break;
        case OPCODE_FORPREP:
            for (unsigned r = i.a(); r < i.a() + 3; ++r)
                addOperand(f, r, site);
            break;
        default:
            continue;
        }
        if (!site.operands.empty())
            sites.add(f.firstLine, f.lastLine, dump.line(f, pc), std::move(site));
    }
    for (const Function& inner : f.functions)
        collectStringSites(dump, inner, sites);
}

} // namespace

void checkDataCode(lua_State* lua, lang::String const& name) {
    const Dump dump(lua, name);
    DumpReader reader(dump, name);
    const Function main = reader.read();
    AssignedNames assigned(reader, main);
    FunctionCheck(reader, main, name, assigned).run();
}

void StringSites::add(int firstLine, int lastLine, int line, StringSite site) {
    m_sites[Place{firstLine, lastLine, line}].push_back(std::move(site));
}

size_t StringSites::charge(lua_State* lua, lua_Debug* ar) {
    // The interpreter calls the count hook before the line hook of the
    // instruction that begins a line.
    const bool line = ar->event == LUA_HOOKLINE;
    std::vector<StringSite> const* sites = nullptr;
    if (lua_getinfo(lua, "Sl", ar) && ar->currentline >= 0) {
        const auto found = m_sites.find(Place{ar->linedefined, ar->lastlinedefined, ar->currentline});
        if (found != m_sites.end())
            sites = &found->second;
    }
    if (line ? !m_fresh : sites != m_visit) {
        m_visit = sites;
        m_charged.assign(sites ? sites->size() : 0, 0);
        m_fresh = !line;
    } else {
        m_fresh = false;
    }
    if (!sites)
        return 0;
    size_t added = 0;
    for (size_t n = 0; n < sites->size(); ++n) {
        const StringSite& site = (*sites)[n];
        size_t sum = 0;
        size_t shortest = SIZE_MAX;
        for (const StringOperand& operand : site.operands) {
            size_t length = operand.length;
            if (operand.reg >= 0) {
                // Another function of the same lines may name registers past this one's.
                if (!lua_getlocal(lua, ar, operand.reg + 1))
                    continue;
                length = lua_type(lua, -1) == LUA_TSTRING ? lua_objlen(lua, -1) : 0;
                lua_pop(lua, 1);
            }
            sum += length;
            shortest = std::min(shortest, length);
        }
        const size_t bytes = site.compare ? (shortest == SIZE_MAX ? 0 : shortest * COMPARED_BYTE_COST) : sum;
        if (bytes > m_charged[n]) {
            added += bytes - m_charged[n];
            m_charged[n] = bytes;
        }
    }
    return added;
}

StringSites findStringSites(lua_State* lua, lang::String const& name) {
    const Dump dump(lua, name);
    DumpReader reader(dump, name);
    StringSites sites;
    collectStringSites(reader, reader.read(), sites);
    return sites;
}

} // namespace lua
