#pragma once

#include <string>
#include <sys/types.h>

namespace testsupport {

// The temporary that a writer of the file at path (io::AtomicFileOutputStream)
// in the process writer leaves when that process dies before its commit,
// holding contents: a real writer of this process makes it, and it is kept
// under the other pid. Returns its path.
std::string abandonedTemporary(const std::string& path, pid_t writer, const std::string& contents);

} // namespace testsupport
