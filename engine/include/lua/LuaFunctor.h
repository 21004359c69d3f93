#pragma once

#include <cstring>

namespace lua {

// A member function bound with its object, kept as three words so that a
// script closure can carry it in light userdata.
class LuaFunctor {
public:
    LuaFunctor() : m_object(nullptr), m_method{nullptr, nullptr} {}

    template <class T, class M>
    LuaFunctor(T* target, M member) : m_object(target) {
        static_assert(sizeof(M) == sizeof(m_method), "a member-function pointer must fill two words");
        std::memcpy(m_method, &member, sizeof(m_method));
    }

    template <class T>
    T* object() const {
        return static_cast<T*>(m_object);
    }

    template <class M>
    M method() const {
        static_assert(sizeof(M) == sizeof(m_method), "a member-function pointer must fill two words");
        M m;
        std::memcpy(&m, m_method, sizeof(m));
        return m;
    }

    void* m_object;
    void* m_method[2];
};

} // namespace lua
