#include "AppDataPath.h"

#include <io/PathName.h>

#include <cstring>

namespace io {

namespace {

bool hasParentStep(const char* path) {
    for (const char* p = path; (p = std::strstr(p, "..")) != nullptr; p += 2) {
        const bool starts = p == path || p[-1] == '/';
        const bool ends = p[2] == 0 || p[2] == '/';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

lang::String joinBelowRoot(const lang::String& root, const lang::String& name,
                           void (*refuse)(const lang::String& path)) {
    const PathName joined(root, name);
    // Normalising keeps ".." only where it climbs above its start (or ends the
    // path); the root itself may hold any.
    const PathName top(root, lang::String());
    const size_t topLen = std::strlen(top.m_path);
    const lang::String path(joined.m_path);
    if (std::strncmp(joined.m_path, top.m_path, topLen) != 0 || hasParentStep(joined.m_path + topLen))
        refuse(path);
    return path;
}

} // namespace io
