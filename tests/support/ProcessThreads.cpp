/*
 * Counts the process's threads as the entries of /proc/self/task, one per thread.
 */
#include "support/ProcessThreads.h"

#include <filesystem>
#include <iterator>

namespace testsupport {

size_t threadsOfTheProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

} // namespace testsupport
