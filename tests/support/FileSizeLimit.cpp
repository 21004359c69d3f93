#include "support/FileSizeLimit.h"

#include <csignal>
#include <stdexcept>

namespace testsupport {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    // The signal would end the process; ignored, the write fails with EFBIG.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        throw std::runtime_error("getrlimit failed");
    limit = m_old;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

} // namespace testsupport
