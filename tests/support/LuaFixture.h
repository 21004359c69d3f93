#pragma once

#include <lang/Throwable.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace testsupport {

// A fresh script state for every test; the test fails when the script stack
// top at its end is not where it started.
class LuaFixture : public ::testing::Test {
protected:
    LuaFixture();
    void TearDown() override;

    lua::LuaState* state() { return &m_state; }

    // Runs source text as a chunk with the given name and environment.
    void run(const std::string& source, lua::LuaTable* env = nullptr, const char* name = "test");

    // Lets chunks run in the table read the globals, as game scripts do.
    void inheritGlobals(lua::LuaTable& table);

    // The table text that LuaTable::write gives at the top level.
    static std::string write(const lua::LuaTable& table);

private:
    lua::LuaState m_state;
    int m_top;
};

// The formatted message of a caught exception.
std::string messageOf(const lang::Throwable& e);

// A call that must throw lua::LuaException, and the message it must carry.
struct LuaErrorRow {
    std::function<void()> call;
    const char* message;
};

// Fails the test for every row whose call throws no LuaException or one with
// another message.
void expectLuaErrors(std::initializer_list<LuaErrorRow> rows);

} // namespace testsupport
