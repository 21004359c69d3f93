#include <net/Cancellation.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace net {

Cancellation::Cancellation() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_cancelled(false) {
    if (m_fd < 0)
        lang::throwError(lang::Exception(lang::Format("Creating a cancellation failed")));
}

Cancellation::~Cancellation() { close(m_fd); }

void Cancellation::cancel() {
    m_cancelled = true;
    // The counter is never read back, so the descriptor stays readable.
    const uint64_t one = 1;
    ssize_t written = write(m_fd, &one, sizeof one);
    (void)written;
}

} // namespace net
