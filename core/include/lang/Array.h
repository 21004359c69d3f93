#pragma once

#include <lang/Assert.h>

#include <type_traits>

namespace lang {

// Growable array that owns its elements by value.
// Every slot up to the capacity holds a constructed element: elements enter
// and leave the used range by assignment, and a slot that leaves it is reset
// to a default-constructed value at once, so a dropped reference is released
// immediately. Plain data (trivial types) is the exception: its slots hold
// unset bytes until assigned and keep their bytes when they leave. The
// capacity never shrinks; storage is freed only by the destructor. Indices
// are checked in debug builds only (LANG_ASSERT). Growth throws
// OutOfMemoryException when the storage cannot be had or the count is
// negative or too large, and then leaves the array as it was.
template <class T>
class Array {
public:
    Array();
    Array(const Array& other);
    ~Array();

    Array& operator=(const Array& other);

    // New slots take copies of fill, which may be an element of this array.
    void resize(int size, const T& fill = T());

    // Appends a copy; item may be an element of this array.
    void add(const T& item);

    // Grows the count by count and returns the first new slot, for the caller
    // to assign: it holds a default value (plain data: whatever bytes it held).
    // One capacity check for a run of elements.
    T* append(int count);

    // Inserts a copy before index (0 to size()); index size() appends.
    void add(int index, const T& item);

    // Removes the element at index, keeping the order of the rest.
    void remove(int index);

    // resize(0): keeps the storage.
    void clear();

    int size() const { return m_size; }
    // Elements the storage holds before it must grow.
    int capacity() const { return m_cap; }

    T& operator[](int index) {
        LANG_ASSERT(index >= 0 && index < m_size);
        return m_a[index];
    }
    const T& operator[](int index) const {
        LANG_ASSERT(index >= 0 && index < m_size);
        return m_a[index];
    }

    // The contiguous elements, for handing to platform calls; null without storage.
    T* begin() { return m_a; }
    const T* begin() const { return m_a; }

private:
    // Destroys the first m_built slots of a block, the last first, and frees it,
    // unless released: keeps a failed construction or copy from leaking.
    struct Storage {
        T* m_a;
        int m_built;
        ~Storage();
        T* release();
    };

    T* m_a;
    int m_size;
    int m_cap;

    // Slots [from, to) leave the used range: each takes a default value at once.
    void drop(int from, int to);
    void setNewCapacity(long long n);
    // These take no array, and the copying stays out of line, so that an
    // appending loop keeps the array's fields in registers.
    static int grownCapacity(int cap, long long n);
    [[gnu::noinline]] static T* reallocate(T* a, int size, int cap, int newCap);
    static T* newArray(int count);
    static void checkCount(int count);
    // Plain data lives in malloc's blocks, unconstructed, and grows by
    // realloc, so that growing a large array neither fills nor copies it.
    static constexpr bool PLAIN = std::is_trivially_default_constructible<T>::value &&
                                  std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value;
};

} // namespace lang

#include <lang/Array.inl>
