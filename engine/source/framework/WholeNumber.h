#pragma once

namespace framework {

// Whether text is a base-10 whole number within [min, max] that ends where
// stop is (a terminator or a separator): digits after an optional '-', no
// blanks and no '+', as typed options and input scripts are read. Writes
// *value only when it is.
bool parseWholeNumber(const char* text, char stop, long min, long max, long* value);

// Whether text starts as typed numbers must: a digit, after an optional '-'
// (strtol and strtod would also skip blanks and take a '+').
bool startsAsNumber(const char* text);

} // namespace framework
