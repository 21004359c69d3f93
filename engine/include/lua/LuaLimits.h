#pragma once

#include <cstddef>

namespace lua {

// What one run of text from outside may take before it is stopped with a
// LuaException naming the chunk and the limit. The defaults leave room for a
// saved table or a level file of several megabytes, and stop a hostile text
// within about a second.
struct LuaLimits {
    // Script instructions, counted over everything the text runs.
    int instructions = 20000000;
    // Bytes of interpreter memory beyond what the interpreter held when the
    // run began, compiling included; also the most text read from a stream.
    size_t memory = 64u << 20;
    // Bytes allocated over the whole run, those freed again included: a text
    // that copies a string over and over holds little at any time, yet each
    // of its instructions may copy megabytes.
    size_t allocation = 128u << 20;
    // Wall-clock time of the run once compiled, looked at every few
    // instructions: one instruction may compare megabytes, so a count alone
    // does not bound the time. Sanitized builds allow ten times as long.
    int milliseconds = 1000;
};

} // namespace lua
