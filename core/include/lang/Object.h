#pragma once

#include <atomic>

namespace lang {

// Base of every reference-counted object. The count lives in the object and
// starts at 0; lang::Ptr adds and releases references, and the release that
// brings the count from 1 to 0 deletes the object.
// Counts are atomic: the audio feeder and level-download threads release
// objects that the main thread also holds.
class Object {
public:
    Object() : m_refs(0) {}

    // A copy is a new object that nobody holds yet.
    Object(const Object&) : m_refs(0) {}

    virtual ~Object();

    // Counts never travel with assignment.
    Object& operator=(const Object&) { return *this; }

    void addReference() { m_refs.fetch_add(1, std::memory_order_relaxed); }

    // Deletes the object when the count was 1; a count of 0 or less is only decremented.
    void release() {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    int referenceCount() const { return m_refs.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_refs;
};

} // namespace lang
