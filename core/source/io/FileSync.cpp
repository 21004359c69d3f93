/*
 * syncFile calls a replaceable function, which is fsync by default. setSyncFunction swaps it,
 * treats null as fsync and returns the previous function.
 */
#include <io/FileSync.h>

#include <unistd.h>

namespace io {

namespace {

SyncFunction syncFunction = ::fsync;

} // namespace

int syncFile(int fd) { return syncFunction(fd); }

SyncFunction setSyncFunction(SyncFunction sync) {
    SyncFunction before = syncFunction;
    syncFunction = sync ? sync : ::fsync;
    return before;
}

} // namespace io
