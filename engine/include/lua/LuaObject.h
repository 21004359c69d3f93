#pragma once

#include <lang/String.h>
#include <lua/LuaFunctor.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <tuple>
#include <type_traits>
#include <utility>

struct lua_State;

namespace lua {

// A script table that stands for one native object: it publishes the object's
// member functions under script-visible names and calls script functions
// stored in it. The table holds the object at integer key 0, the globals as
// "_G" and itself as "this". Scripts call published methods with a dot.
//
// The table and its closures may outlive the object: a published method
// called after the object is gone does nothing and returns nothing.
class LuaObject : public LuaTable {
public:
    explicit LuaObject(LuaState* state);
    ~LuaObject();

    LuaObject(LuaObject const&) = delete;
    LuaObject& operator=(LuaObject const&) = delete;

    // Publishes dispatcher as a closure over the bound method; replaces an
    // earlier value under the name.
    void registerClosure(char const* name, LuaFunctor const* functor, int (*dispatcher)(lua_State*));

    // A member function with float, bool and lang::String parameters that
    // returns nothing, a bool, a float or a lang::String. The object must be
    // this one: closures track only the life of the object that publishes
    // them, so any other object throws LuaException.
    template <class T, class M>
    void registerMethod(char const* name, T* object, M method);

    // A member function that reads its arguments from the script stack and
    // returns the number of results it pushed; the object as above.
    template <class T>
    void registerLuaMethod(char const* name, T* object, int (T::*method)(LuaState*));

    // Calls the script function stored under the name in this table (raw
    // lookup) with float, bool, text and table arguments, discarding its
    // results. A missing function or a script error throws LuaException; an
    // exception of a native method called meanwhile arrives as itself.
    void call(char const* name);
    template <class... A>
    void call(char const* name, A... args);

private:
    // The liveness cell that every closure of this object carries as its
    // fourth upvalue: the state while the object lives, null after.
    LuaState** m_cell;
    int m_cellRef;

    template <class T>
    void checkPublisher(char const* name, T* object) {
        static_assert(std::is_base_of_v<LuaObject, T>, "a published method belongs to a script object");
        if (static_cast<LuaObject*>(object) != this)
            foreignMethod(name);
    }
    [[noreturn]] static void foreignMethod(char const* name);

    void push(float value) { m_state->pushNumber(value); }
    void push(bool value) { m_state->pushBoolean(value); }
    void push(lang::String const& value) { m_state->pushString(value); }
    // Without it a text argument would turn into a boolean.
    void push(char const* value) { m_state->pushString(value); }
    void push(LuaTable const& value) { LuaState::pushTable(m_state->lua(), &value); }
};

// Converts script argument k for a parameter of type A.
template <class A>
struct LuaArgument;

template <>
struct LuaArgument<float> {
    static float get(LuaState* state, int index) { return state->toNumber(index); }
};

template <>
struct LuaArgument<bool> {
    static bool get(LuaState* state, int index) { return state->toBoolean(index); }
};

template <>
struct LuaArgument<lang::String> {
    static lang::String get(LuaState* state, int index) { return lang::String(state->toString(index)); }
};

// Converts the arguments in parameter order (a braced list evaluates left to
// right, so a failing position stops the later ones), calls, pushes the result
// and returns the number of results.
template <class R, class T, class M, class... A, size_t... I>
int invokeMethod(LuaState* state, T* object, M method, std::index_sequence<I...>) {
    std::tuple<std::decay_t<A>...> args{LuaArgument<std::decay_t<A>>::get(state, static_cast<int>(I) + 1)...};
    if constexpr (std::is_void_v<R>) {
        (object->*method)(std::move(std::get<I>(args))...);
        return 0;
    } else {
        static_assert(std::is_same_v<R, bool> || std::is_same_v<R, float> || std::is_same_v<R, lang::String>,
                      "a published method returns nothing, a bool, a float or a lang::String");
        R result = (object->*method)(std::move(std::get<I>(args))...);
        if constexpr (std::is_same_v<R, bool>)
            state->pushBoolean(result);
        else if constexpr (std::is_same_v<R, float>)
            state->pushNumber(result);
        else
            state->pushString(result);
        return 1;
    }
}

template <class R, class T, class... A>
int callMethod(LuaState* state, T* object, R (T::*method)(A...)) {
    return invokeMethod<R, T, R (T::*)(A...), A...>(state, object, method, std::index_sequence_for<A...>());
}

template <class R, class T, class... A>
int callMethod(LuaState* state, T* object, R (T::*method)(A...) const) {
    return invokeMethod<R, T, R (T::*)(A...) const, A...>(state, object, method, std::index_sequence_for<A...>());
}

// The dispatcher of every typed method of class T with member-function type M.
template <class T, class M>
struct LuaRawMethodDispatcher {
    static int dispatch(lua_State* lua) { return LuaState::dispatch(lua, &run); }

private:
    static int run(LuaState* state, LuaFunctor const& functor) {
        return callMethod(state, functor.object<T>(), functor.method<M>());
    }
};

// The dispatcher of the methods of class T that work on the script stack.
template <class T>
struct LuaStateMethodDispatcher {
    static int dispatch(lua_State* lua) { return LuaState::dispatch(lua, &run); }

private:
    static int run(LuaState* state, LuaFunctor const& functor) {
        return (functor.object<T>()->*functor.method<int (T::*)(LuaState*)>())(state);
    }
};

template <class T, class M>
void LuaObject::registerMethod(char const* name, T* object, M method) {
    checkPublisher(name, object);
    LuaFunctor functor(object, method);
    registerClosure(name, &functor, &LuaRawMethodDispatcher<T, M>::dispatch);
}

template <class T>
void LuaObject::registerLuaMethod(char const* name, T* object, int (T::*method)(LuaState*)) {
    checkPublisher(name, object);
    LuaFunctor functor(object, method);
    registerClosure(name, &functor, &LuaStateMethodDispatcher<T>::dispatch);
}

template <class... A>
void LuaObject::call(char const* name, A... args) {
    LuaStackRestore guard(m_state);
    pushMember(name);
    (push(args), ...);
    m_state->call(static_cast<int>(sizeof...(A)), 0);
}

} // namespace lua
