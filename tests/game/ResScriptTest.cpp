/*
 * Sets up a script state that holds a resources object bound to the test GL context. It writes a
 * five-column image and packs the resource manifest into the temporary folder, then gives that
 * folder's path to scripts in the global DATA. The helpers read back the globals that scripts set.
 */
#include "ResScriptTest.h"

#include "support/TempDir.h"

// m_res is built in the initializer list from state() and m_context, so both base fixtures are
// already constructed when it is made.
ResScriptTest::ResScriptTest() : m_res(new game::LuaResources(state(), m_context)) {
    writeColumns("images/ui.png", 40, 36, {RED, RED, RED, RED, BLUE});
    const std::string folder = pack(testsupport::TempDir::read(testsupport::testDataFile("game/res-data.txt")));
    state()->globals().setString("DATA", folder.c_str());
}

void ResScriptTest::runScript(const std::string& name) {
    run(testsupport::TempDir::read(testsupport::testDataFile("game/" + name)), nullptr, name.c_str());
}

float ResScriptTest::number(const char* name) { return state()->globals().getNumber(name); }

std::string ResScriptTest::text(const char* name) { return state()->globals().getString(name).c_str(); }

bool ResScriptTest::boolean(const char* name) { return state()->globals().getBoolean(name); }

std::vector<float> ResScriptTest::numbers(const char* name) {
    lua::LuaTable list = state()->globals().getTable(name);
    std::vector<float> values;
    // Reads entries 1, 2, … and stops at the first entry that is not a number, so {1, 2, "x", 4}
    // yields 1 and 2, and an empty table yields an empty vector.
    for (int i = 1; list.isNumber(i); ++i)
        values.push_back(list.getNumber(i));
    return values;
}
