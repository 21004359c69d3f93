#pragma once

#include <lang/String.h>

namespace io {

// The normalised join of root and name. A join that leaves root through ".."
// is handed to refuse, which throws: names may come from a server.
lang::String joinBelowRoot(const lang::String& root, const lang::String& name,
                           void (*refuse)(const lang::String& path));

} // namespace io
