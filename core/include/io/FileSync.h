#pragma once

namespace io {

// Flushes what was written to an open file to the disk: fsync, unless a test
// replaced it. Writers whose file must survive a crash before they rename or
// use it (the atomic file writer, the key files) flush through here and
// nowhere else. Returns 0, or -1 with errno set.
int syncFile(int fd);

using SyncFunction = int (*)(int fd);

// Makes syncFile call sync instead (null puts fsync back); returns the
// function it called before. For tests that count the flushes; not for use
// while other threads write files.
SyncFunction setSyncFunction(SyncFunction sync);

} // namespace io
