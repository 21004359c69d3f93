#pragma once

namespace lang {

// Counted reference to a lang::Object (or a class derived from it).
// Objects on the stack or held as members must never be given to a Ptr.
template <class T>
class Ptr {
public:
    Ptr() : m_o(nullptr) {}

    Ptr(T* o) : m_o(o) {
        if (m_o)
            m_o->addReference();
    }

    Ptr(const Ptr& other) : Ptr(other.m_o) {}

    template <class U>
    Ptr(const Ptr<U>& other) : Ptr(other.ptr()) {}

    ~Ptr() {
        if (m_o)
            m_o->release();
    }

    // The new object is taken before the old one is let go, so assigning the
    // object a pointer already holds never deletes it.
    Ptr& operator=(T* o) {
        if (o)
            o->addReference();
        if (m_o)
            m_o->release();
        m_o = o;
        return *this;
    }

    Ptr& operator=(const Ptr& other) { return *this = other.m_o; }

    template <class U>
    Ptr& operator=(const Ptr<U>& other) {
        return *this = other.ptr();
    }

    T* operator->() const { return m_o; }
    T& operator*() const { return *m_o; }
    T* ptr() const { return m_o; }
    operator T*() const { return m_o; }

private:
    T* m_o;
};

} // namespace lang
