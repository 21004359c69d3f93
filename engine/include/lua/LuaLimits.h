#pragma once

#include <cstddef>

namespace lua {

// What one run of text from outside may take before it is stopped with a
// LuaException naming the chunk and the limit. The defaults leave room for
// every saved table the writer writes (LuaTable::write).
struct LuaLimits {
    // Script instructions, counted over everything the text runs.
    int instructions = 20000000;
    // Bytes of interpreter memory beyond what the interpreter held when the
    // run began, compiling included; also the most text read from a stream.
    size_t memory = 128u << 20;
    // Bytes allocated over the whole run, those freed again included: a text
    // that copies a string over and over holds little at any time, yet each
    // of its instructions may copy megabytes.
    size_t allocation = 384u << 20;
    // Processor time of this thread that the run may take, compiling and the
    // check of what it made included, in milliseconds, looked at before every
    // instruction (the thread's clock read at most every millisecond), every
    // few kilobytes compiled and every few hundred entries checked; 0 for no
    // limit. Only text that runs code needs one: one instruction may compare
    // megabytes, so a count alone does not bound its time. It is the thread's
    // own clock, which a busy machine does not stretch; sanitized builds
    // allow ten times as much (appliedMilliseconds).
    int milliseconds = 0;
    // Bytes one allocation may take while the text runs (not while it is
    // compiled); 0 for no limit. One instruction that grows a table rehashes
    // all of its keys at once, where no clock is looked at: keys that share
    // one chain of the larger table cost that step the square of their
    // number, which a table's size bounds.
    size_t block = 0;

    // The time limit as this build applies it and its messages state it.
    // The fuzz build applies a tenth of each limit.
    int appliedMilliseconds() const;
};

} // namespace lua
