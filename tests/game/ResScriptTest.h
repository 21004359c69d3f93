#pragma once

#include "GameGL.h"

#include "support/LuaFixture.h"

#include <game/LuaResources.h>

#include <memory>
#include <string>
#include <vector>

// A script state with the object "res" on the headless GL context, and the
// data of tests/data/game/res-data.txt packed into the temporary folder,
// which the scripts find in the global DATA.
class ResScriptTest : public testsupport::LuaFixture, public GameGL {
protected:
    ResScriptTest();

    // Runs tests/data/game/<name> in the globals.
    void runScript(const std::string& name);

    // Globals the scripts set.
    float number(const char* name);
    std::string text(const char* name);
    bool boolean(const char* name);
    // The numbers of a list.
    std::vector<float> numbers(const char* name);

    std::unique_ptr<game::LuaResources> m_res;
};
