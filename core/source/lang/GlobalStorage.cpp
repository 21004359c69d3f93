/*
 * Defines the single process-wide GlobalStorage with its four pointers null; entries such as
 * m_langGlobals are created on first use.
 */
#include <lang/GlobalStorage.h>

namespace lang {

GlobalStorage GlobalStorage::sm_instance = {nullptr, nullptr, nullptr, nullptr};

} // namespace lang
