#pragma once

#include <lang/String.h>

#include <string>

namespace pf {

// The title of an HTML page as a script reads document.title: the text of
// the first <title> element, its character references decoded and its white
// space collapsed and trimmed; empty without one. Never throws for any bytes.
lang::String htmlTitle(const std::string& page);

} // namespace pf
