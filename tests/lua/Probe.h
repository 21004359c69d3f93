#pragma once

#include <lang/Exception.h>
#include <lang/String.h>
#include <lua/LuaObject.h>

#include <string>

// What Probe::fail throws: a native exception that is no script error.
class ProbeFailure : public lang::Exception {
public:
    explicit ProbeFailure(const lang::Format& msg) : lang::Exception(msg) {}
};

// A script object whose methods record what scripts pass them.
class Probe : public lua::LuaObject {
public:
    explicit Probe(lua::LuaState* state);

    virtual void note(lang::String text) { log += std::string(text.c_str()) + ";"; }
    void number(float x) { log += std::to_string(x) + ";"; }
    void flag(bool b) { log += b ? "true;" : "false;"; }
    void pair(float x, lang::String s) { log += std::to_string(x) + "," + s.c_str() + ";"; }
    void tick() { log += "tick;"; }
    bool yes() { return true; }
    float half(float x) { return x / 2; }
    lang::String twice(lang::String s) { return s + s; }
    void twelve(lang::String a, lang::String b, float c, float d, float e, float f, float g, float h, float i, bool j,
                bool k, float l);
    void fail(lang::String text);
    // Throws what is neither a lang::Throwable nor a std::exception.
    void odd() { throw 7; }
    int two(lua::LuaState* state);
    // Assigns argument 3 to key 2 of table 1 with the ordinary assignment.
    int assign(lua::LuaState* state);

    std::string log;
};

// Overrides a published virtual method.
class LoudProbe : public Probe {
public:
    using Probe::Probe;
    void note(lang::String text) override { log += std::string("loud ") + text.c_str() + ";"; }
};
