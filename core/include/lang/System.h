#pragma once

#include <cstdint>

namespace lang {

class System {
public:
    // Wall-clock time in microseconds since the Unix epoch. Any thread.
    static int64_t currentTimeMicros();
};

} // namespace lang
