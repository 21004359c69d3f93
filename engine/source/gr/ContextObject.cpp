/*
 * Scoped lock: the constructor locks the object, and the destructor unlocks it when non-null.
 */
#include <gr/ContextObject.h>

namespace gr {

ContextObject::Lock::Lock(ContextObject* object, LockType type) : m_object(object) { m_object->lock(type); }

ContextObject::Lock::~Lock() {
    if (m_object)
        m_object->unlock();
}

} // namespace gr
