#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {

// A reference-counted object made by a render device.
class ContextObject : public lang::Object {
public:
    enum ClassId {
        CLASSID_PRIMITIVE = 0,
        CLASSID_SHADER = 1,
        CLASSID_TEXTURE = 2,
        CLASSID_PALETTE = 4,
        CLASSID_IMAGE = 5,
    };

    enum LockType {
        LOCK_WRITE = 2,
        LOCK_READWRITE = 3,
    };

    // Locks an object for the scope; keeps it alive until unlocked.
    class Lock {
    public:
        // object must not be null.
        Lock(ContextObject* object, LockType type);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        lang::Ptr<ContextObject> m_object;
    };

    explicit ContextObject(ClassId classId) : m_classId(classId) {}

    virtual void lock(LockType) {}
    virtual void unlock() {}
    virtual int locked() const { return 3; }

    ClassId classId() const { return m_classId; }

private:
    ClassId m_classId;
};

} // namespace gr
