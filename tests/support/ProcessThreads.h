#pragma once

#include <cstddef>

namespace testsupport {

// The threads of this process now, the sanitizers' own included.
size_t threadsOfTheProcess();

} // namespace testsupport
