#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

#include <pthread.h>

namespace lang {

// A recursive lock: the holder may lock again and must unlock as often.
// It must be unlocked when the last copy goes; copies share the one lock.
class Mutex {
public:
    Mutex();

    void lock();
    void unlock();
    // True when the lock was taken, also when the caller already held it.
    bool tryLock();

    class MutexImpl : public Object {
    public:
        MutexImpl();
        ~MutexImpl() override;
        MutexImpl(const MutexImpl&) = delete;
        MutexImpl& operator=(const MutexImpl&) = delete;

        pthread_mutex_t m_mutex;
    };

private:
    Ptr<MutexImpl> m_impl;
};

} // namespace lang
