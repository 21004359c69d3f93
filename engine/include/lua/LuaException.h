#pragma once

#include <lang/Exception.h>

namespace lua {

// Every failure of the script binding, and every script error that reaches
// native code, arrives as this type.
class LuaException : public lang::Exception {
public:
    LuaException() {}
    explicit LuaException(lang::Format const& msg) : lang::Exception(msg) {}
};

} // namespace lua
