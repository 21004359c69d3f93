#pragma once

// Checks an invariant of the code itself, in debug builds only: when cond is
// false the process reports the condition with its file and line
// (lang::Debug::report) and aborts, as Box2D's own checks do. Builds with NDEBUG (release and
// the optimised builds) compile the check out and never evaluate cond, so
// cond must have no effect the program needs. Bad input is never checked
// this way: it gets an exception.
#ifdef NDEBUG
#define LANG_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#else
#define LANG_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::lang::assertionFailed(#cond, __FILE__, __LINE__))
#endif

namespace lang {

// LANG_ASSERT's failure: reports and aborts.
[[noreturn]] void assertionFailed(const char* condition, const char* file, int line);

} // namespace lang
