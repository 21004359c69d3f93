#pragma once

#include <lang/throwError.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace lang {

template <class T>
Array<T>::Storage::~Storage() {
    if (!m_a)
        return;
    if constexpr (PLAIN) {
        std::free(m_a);
        return;
    }
    while (m_built > 0)
        m_a[--m_built].~T();
    ::operator delete(m_a);
}

template <class T>
T* Array<T>::Storage::release() {
    T* a = m_a;
    m_a = nullptr;
    return a;
}

template <class T>
Array<T>::Array() : m_a(nullptr), m_size(0), m_cap(0) {}

template <class T>
Array<T>::Array(const Array& other) : Array() {
    *this = other;
}

template <class T>
Array<T>::~Array() {
    Storage old{m_a, m_cap};
}

template <class T>
Array<T>& Array<T>::operator=(const Array& other) {
    resize(other.m_size);
    for (int i = 0; i < m_size; ++i)
        m_a[i] = other.m_a[i];
    return *this;
}

template <class T>
void Array<T>::resize(int size, const T& fill) {
    if (size < 0)
        throw_OutOfMemoryException();
    T item(fill);
    if (m_cap < size)
        setNewCapacity(size);
    for (int i = m_size; i < size; ++i)
        m_a[i] = item;
    drop(size, m_size);
    m_size = size;
}

template <class T>
void Array<T>::add(const T& item) {
    if (m_size >= m_cap) {
        T copy(item);
        setNewCapacity(m_size + 1LL);
        m_a[m_size] = copy;
    } else {
        m_a[m_size] = item;
    }
    ++m_size;
}

template <class T>
T* Array<T>::append(int count) {
    if (count < 0)
        throw_OutOfMemoryException();
    if (m_cap - m_size < count)
        setNewCapacity(m_size + static_cast<long long>(count));
    T* first = m_a + m_size;
    m_size += count;
    return first;
}

template <class T>
void Array<T>::add(int index, const T& item) {
    LANG_ASSERT(index >= 0 && index <= m_size);
    T copy(item);
    if (m_size >= m_cap)
        setNewCapacity(m_size + 1LL);
    for (int i = m_size; i > index; --i)
        m_a[i] = m_a[i - 1];
    m_a[index] = copy;
    ++m_size;
}

template <class T>
void Array<T>::remove(int index) {
    LANG_ASSERT(index >= 0 && index < m_size);
    for (int i = index; i < m_size - 1; ++i)
        m_a[i] = m_a[i + 1];
    --m_size;
    drop(m_size, m_size + 1);
}

template <class T>
void Array<T>::clear() {
    resize(0);
}

template <class T>
void Array<T>::drop(int from, int to) {
    // Plain data holds nothing to release and nothing reads a slot beyond the
    // count, so its slots are left as they are: emptying a vertex stream every
    // frame then costs nothing.
    if (std::is_trivially_copyable<T>::value)
        return;
    for (int i = from; i < to; ++i)
        m_a[i] = T();
}

template <class T>
void Array<T>::setNewCapacity(long long n) {
    int cap = grownCapacity(m_cap, n);
    m_a = reallocate(m_a, m_size, m_cap, cap);
    m_cap = cap;
}

template <class T>
int Array<T>::grownCapacity(int cap, long long n) {
    long long c = 2LL * cap;
    // At least 32 bytes of elements, so small types get several slots at once.
    if (c <= 31 / static_cast<long long>(sizeof(T)))
        c = (32 + sizeof(T) - 1) / sizeof(T);
    if (n > c)
        c = n;
    if (c > INT_MAX) {
        if (n > INT_MAX)
            throw_OutOfMemoryException();
        c = INT_MAX;
    }
    return static_cast<int>(c);
}

template <class T>
T* Array<T>::reallocate(T* a, int size, int cap, int newCap) {
    if constexpr (PLAIN) {
        // realloc can grow the block where it stands, or move its pages
        // without copying them; on failure the old block stays as it was.
        checkCount(newCap);
        void* block = std::realloc(a, sizeof(T) * static_cast<std::size_t>(newCap));
        if (!block)
            throw_OutOfMemoryException();
        return static_cast<T*>(block);
    }
    // The old elements are copied, not moved: a copy that throws leaves them intact.
    Storage fresh{newArray(newCap), newCap};
    for (int i = 0; i < size; ++i)
        fresh.m_a[i] = a[i];
    Storage old{a, cap};
    return fresh.release();
}

template <class T>
void Array<T>::checkCount(int count) {
    if (static_cast<std::size_t>(count) > PTRDIFF_MAX / sizeof(T))
        throw_OutOfMemoryException();
}

template <class T>
T* Array<T>::newArray(int count) {
    checkCount(count);
    void* block = ::operator new(sizeof(T) * static_cast<std::size_t>(count), std::nothrow);
    if (!block)
        throw_OutOfMemoryException();
    Storage storage{static_cast<T*>(block), 0};
    for (; storage.m_built < count; ++storage.m_built)
        new (storage.m_a + storage.m_built) T();
    return storage.release();
}

} // namespace lang
