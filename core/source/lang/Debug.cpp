#include <lang/Debug.h>

namespace lang {

void Debug::printf(const char*, ...) {}

} // namespace lang
