/*
 * Forwards analytics events from script calls to GameFlurry, printing each one to the debug log
 * first. The table variant reads a named script table and copies only its string-to-string pairs
 * into the parameters sent with the event.
 */
#include "GameLua.h"

#include <gamecore/GameFlurry.h>

#include <lang/Debug.h>
#include <lua/LuaStackRestore.h>

namespace gamecore {

void GameLua::logFlurryEvent(lang::String name) {
    lang::Debug::printf("Logging flurry event: name=%s\n", name.c_str());
    GameFlurry::logEvent(name);
}

void GameLua::logFlurryEventWithParam(lang::String name, lang::String key, lang::String value) {
    lang::Debug::printf("Logging flurry event: name=%s paramname=%s paramvalue=%s\n", name.c_str(), key.c_str(),
                        value.c_str());
    GameFlurry::logEvent(name, key, value);
}

void GameLua::logFlurryEventWithParams(lang::String name, lang::String tableName) {
    lang::Debug::printf("Logging flurry event with params: event=%s\n", name.c_str());
    lua::LuaTable table = getTable(tableName);
    GameFlurry::Parameters parameters;
    {
        // Restores the interpreter stack on scope exit, so the pushed table and the iteration
        // entries do not stay on the script stack.
        lua::LuaStackRestore restore(m_state);
        lua::LuaState::pushTable(m_state->lua(), &table);
        // Absolute slot of the table, since next pushes a key and value above it and relative
        // indices would shift.
        int index = m_state->top();
        m_state->pushNil();
        while (m_state->next(index)) {
            // Only texts: numbers are not turned into texts.
            if (m_state->type(-2) == lua::LuaState::TYPE_STRING && m_state->type(-1) == lua::LuaState::TYPE_STRING) {
                lang::Debug::printf("Param: %s = %s\n", m_state->toString(-2), m_state->toString(-1));
                parameters[m_state->toString(-2)] = m_state->toString(-1);
            }
            // Pops only the value and leaves the key on top, which next needs to find the
            // following entry.
            m_state->pop(1);
        }
    }
    GameFlurry::logEvent(name, parameters);
}

} // namespace gamecore
