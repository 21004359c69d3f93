#pragma once

namespace lang {

// A member function bound to its object and argument values, to be called
// later, possibly on another thread. Every bound call has exactly one owner,
// which deletes it; the bound object is not owned and must outlive each call.
class FuncBase {
public:
    virtual void operator()() = 0;
    // A new heap copy with its own copies of the argument values.
    virtual FuncBase* clone() const = 0;
    virtual ~FuncBase() {}
};

// Calls the member function with fresh copies of the bound values, so the
// callee may change its parameters without touching what the caller holds.
template <class R, class C, class O, class A1, class A2, class B1, class B2>
R callFunc(R (C::*function)(A1, A2), O* object, B1& first, B2& second) {
    return (object->*function)(first, second);
}

// F is R (C::*)(), O the object's pointer type.
template <class R, class F, class O>
class Func1 : public FuncBase {
public:
    Func1(F function, O object) : m_function(function), m_object(object) {}

    void operator()() override { (m_object->*m_function)(); }
    FuncBase* clone() const override { return new Func1(*this); }

private:
    F m_function;
    O m_object;
};

// F is R (C::*)(A1, A2); the argument values belong to the bound call.
template <class R, class F, class O, class A1, class A2>
class Func3 : public FuncBase {
public:
    Func3(F function, O object, const A1& first, const A2& second)
        : m_function(function), m_object(object), m_first(first), m_second(second) {}

    void operator()() override { callFunc(m_function, m_object, m_first, m_second); }
    FuncBase* clone() const override { return new Func3(*this); }

private:
    F m_function;
    O m_object;
    A1 m_first;
    A2 m_second;
};

// Owns one bound call (or none); a copy clones it.
class Functor {
public:
    // Takes ownership of a newly allocated bound call.
    explicit Functor(FuncBase* func = nullptr) : m_func(func) {}
    Functor(const Functor& other) : m_func(other.m_func ? other.m_func->clone() : nullptr) {}
    Functor& operator=(const Functor&) = delete;
    ~Functor() { delete m_func; }

    // The held call must exist.
    void operator()() { (*m_func)(); }

private:
    FuncBase* m_func;
};

} // namespace lang
