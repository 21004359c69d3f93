/*
 * Binds each Probe method to the script name it is called by, so that scripts reach the native
 * code through this object. Plain methods take converted arguments and append what they were given
 * to log. two and assign instead work on the interpreter's stack directly.
 */
#include "Probe.h"

#include <lang/throwError.h>

Probe::Probe(lua::LuaState* state) : lua::LuaObject(state) {
    registerMethod("note", this, &Probe::note);
    registerMethod("number", this, &Probe::number);
    registerMethod("flag", this, &Probe::flag);
    registerMethod("pair", this, &Probe::pair);
    registerMethod("tick", this, &Probe::tick);
    registerMethod("yes", this, &Probe::yes);
    registerMethod("half", this, &Probe::half);
    registerMethod("twice", this, &Probe::twice);
    registerMethod("twelve", this, &Probe::twelve);
    registerMethod("fail", this, &Probe::fail);
    registerMethod("odd", this, &Probe::odd);
    registerLuaMethod("two", this, &Probe::two);
    registerLuaMethod("assign", this, &Probe::assign);
}

void Probe::twelve(lang::String a, lang::String b, float c, float d, float e, float f, float g, float h, float i,
                   bool j, bool k, float l) {
    // The eight floats are summed and then truncated to an int, so a = "x", b = "y", floats adding
    // up to 8.5, j true and k false log "xy8TF;".
    log += std::string(a.c_str()) + b.c_str() + std::to_string(int(c + d + e + f + g + h + i + l)) + (j ? "T" : "F") +
           (k ? "T" : "F") + ";";
}

void Probe::fail(lang::String text) { lang::throwError(ProbeFailure(lang::Format("Failed to read {0}", text))); }

int Probe::two(lua::LuaState* state) {
    // The return value 2 counts the results pushed, so an argument of 5 gives the script 6 and
    // "two".
    state->pushNumber(state->toNumber(1) + 1);
    state->pushString("two");
    return 2;
}

int Probe::assign(lua::LuaState* state) {
    state->setTable(1);
    return 0;
}
