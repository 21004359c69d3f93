/*
 * Gives each test a fresh script state and checks that the stack top at teardown equals the one
 * recorded at construction. Tests compile chunks through run. inheritGlobals links a table to the
 * globals, and write captures a table's text through an in-memory output stream. expectLuaErrors
 * checks a list of calls against the messages their LuaExceptions must carry.
 */
#include "support/LuaFixture.h"

#include <io/OutputStream.h>
#include <lua/LuaException.h>

namespace testsupport {

namespace {

class StringOutputStream : public io::OutputStream {
public:
    // Collects everything written, so write can return the table text as one string.
    void write(const void* data, int size) override { m_text.append(static_cast<const char*>(data), size); }
    lang::String toString() const override { return "StringOutputStream"; }

    std::string m_text;
};

} // namespace

LuaFixture::LuaFixture() : m_top(m_state.top()) {}

void LuaFixture::TearDown() { EXPECT_EQ(m_top, m_state.top()) << "script stack not balanced"; }

void LuaFixture::run(const std::string& source, lua::LuaTable* env, const char* name) {
    m_state.compile(source.data(), static_cast<int>(source.size()), name, env);
}

void LuaFixture::inheritGlobals(lua::LuaTable& table) {
    m_state.globals().setTable("inheriting", table);
    // The temporary global exists only to reach the table from script. It is cleared again so that
    // no test sees it.
    run("setmetatable(inheriting, {__index = _G}) inheriting = nil");
}

std::string LuaFixture::write(const lua::LuaTable& table) {
    StringOutputStream out;
    table.write(&out, 0, false);
    return out.m_text;
}

std::string messageOf(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

void expectLuaErrors(std::initializer_list<LuaErrorRow> rows) {
    for (const LuaErrorRow& row : rows) {
        try {
            row.call();
            ADD_FAILURE() << "no exception for " << row.message;
        } catch (const lua::LuaException& e) {
            EXPECT_EQ(row.message, messageOf(e));
        }
    }
}

} // namespace testsupport
