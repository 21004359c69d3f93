#pragma once

// What keeps a target's inputs quick without changing what they run.

#include <io/FileSync.h>

namespace fuzzsupport {

// The target's files are scratch, gone after the run: flushing each input's
// writes to the disk would make the disk, not the code, set the pace. The
// writers still call the flush at the same places. Targets call it at the
// start of every input, so that a replay of one input does the same.
inline void skipDiskFlushes() {
    io::setSyncFunction([](int) { return 0; });
}

} // namespace fuzzsupport
