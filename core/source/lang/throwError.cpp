/*
 * Offers a plain function that throws an OutOfMemoryException through throwError.
 */
#include <lang/throwError.h>

#include <lang/OutOfMemoryException.h>

namespace lang {

void throw_OutOfMemoryException() { throwError(OutOfMemoryException()); }

} // namespace lang
