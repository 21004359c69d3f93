#pragma once

#include <lua/LuaObject.h>

#include <cstddef>
#include <type_traits>

namespace lua {

// One row of a script object's method table: the name scripts call the
// method by, and what publishes the member function under that name. A class
// keeps all its rows in one array, in the order they are published, so its
// whole script surface reads in one place.
template <class T>
struct ScriptMethod {
    const char* name;
    void (*publish)(T& object, const char* name);
};

template <class M>
struct ScriptMethodClass;
template <class R, class T, class... A>
struct ScriptMethodClass<R (T::*)(A...)> {
    using Class = T;
};
template <class R, class T, class... A>
struct ScriptMethodClass<R (T::*)(A...) const> {
    using Class = T;
};

// The row of member M. Its type says how the script's arguments reach it: a
// member int (T::*)(LuaState*) reads the script stack itself, any other
// takes float, bool and text parameters converted from them (see
// LuaObject::registerMethod).
template <auto M>
constexpr ScriptMethod<typename ScriptMethodClass<decltype(M)>::Class> scriptMethod(const char* name) {
    using T = typename ScriptMethodClass<decltype(M)>::Class;
    if constexpr (std::is_same_v<decltype(M), int (T::*)(LuaState*)>)
        return {name, [](T& object, const char* n) { object.registerLuaMethod(n, &object, M); }};
    else
        return {name, [](T& object, const char* n) { object.registerMethod(n, &object, M); }};
}

// Publishes the rows in their order, replacing what is there under their names.
template <class T, std::size_t N>
void publishMethods(T& object, const ScriptMethod<T> (&rows)[N]) {
    for (const ScriptMethod<T>& row : rows)
        row.publish(object, row.name);
}

} // namespace lua
