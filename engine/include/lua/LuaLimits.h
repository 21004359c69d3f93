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
    // Processor time of this thread that the run may take, scanning,
    // compiling and the check of what it made included, in milliseconds; 0
    // for no limit. A backstop against the work that no count sees: keys
    // that share one hash chain of a table the text builds as it runs, or
    // one chain of the interpreter's table of strings, and the compiler's
    // lists of jumps. Text within the counted limits costs a small part of
    // it. It is the thread's own clock, looked at before every instruction
    // (read at most every millisecond), every few kilobytes compiled, every
    // thousand tokens scanned and every few hundred entries checked.
    // Sanitized builds, the fuzz build among them, run text several times
    // slower and allow ten times as much (appliedMilliseconds).
    int milliseconds = 0;
    // Bytes one allocation may take while the text runs (not while it is
    // compiled); 0 for no limit. One instruction that grows a table rehashes
    // all of its keys at once, where no clock is looked at: keys that share
    // one chain of the larger table cost that step the square of their
    // number, which a table's size bounds.
    size_t block = 0;
    // Bytes of strings that the text's instructions read whole: compares
    // of order (a < b reads the shorter string, each byte counted 16 times,
    // since strings of NUL bytes cost a call a byte), arithmetic and numeric for loops on strings (read
    // as numbers), and concatenations (copied, then looked up among the
    // strings the interpreter holds, which costs no allocation when the
    // result is one of them). Counted before each such instruction, by the
    // strings its operands hold, so that a loop over megabyte strings stops
    // after a few rounds on every machine. Equality costs nothing: the
    // interpreter keeps one copy of each string.
    size_t strings = 64u << 20;

    // The time limit as this build applies it and its messages state it.
    // The fuzz build applies a tenth of each counted limit, so that an input
    // at a limit costs the fuzzer little, but the whole clock: an ordinary
    // text costs the clock what it costs in any sanitized build.
    int appliedMilliseconds() const;
};

} // namespace lua
