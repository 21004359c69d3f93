#include <lang/Thread.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Functor.h>
#include <lang/throwError.h>

#include <cxxabi.h>
#include <sched.h>
#include <unistd.h>

#include <memory>

namespace lang {

namespace {

// UBSan takes the handler's reference to glibc's forced-unwind exception,
// which has no object behind it, for a null reference.
__attribute__((no_sanitize("null"))) void* threadFunc(void* arg) {
    std::unique_ptr<Functor> func(static_cast<Functor*>(arg));
    try {
        (*func)();
    } catch (abi::__forced_unwind&) {
        // Cancellation and pthread_exit unwind as an exception that must go on.
        throw;
    } catch (...) {
        // Nothing may leave a worker thread: the call reports through its object.
    }
    return nullptr;
}

} // namespace

Thread::Thread(const Functor& func, bool join) : m_functor(new Functor(func)), m_thread(), m_join(join) {
    startThread();
}

Thread::~Thread() {
    if (m_join)
        pthread_join(m_thread, nullptr);
    else
        pthread_detach(m_thread);
}

void Thread::startThread() {
    if (pthread_create(&m_thread, nullptr, threadFunc, m_functor) != 0) {
        delete m_functor;
        m_functor = nullptr;
        throwError(Exception(Format("Creating thread failed")));
    }
    m_functor = nullptr;
}

int Thread::priority() {
    int policy = 0;
    sched_param param = {};
    pthread_getschedparam(m_thread, &policy, &param);
    return param.sched_priority;
}

void Thread::setPriority(int priority) {
    int policy = 0;
    sched_param param = {};
    pthread_getschedparam(m_thread, &policy, &param);
    param.sched_priority = priority;
    pthread_setschedparam(m_thread, policy, &param);
}

void Thread::sleep(unsigned int ms) {
    // usleep need not accept a second or more in one call.
    while (ms > 0) {
        unsigned int part = ms < 999 ? ms : 999;
        usleep(part * 1000);
        ms -= part;
    }
}

void Thread::yield() { sched_yield(); }

} // namespace lang
