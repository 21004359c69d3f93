/*
 * Program name and version strings; the name prefixes Debug::report lines and user folder paths.
 */
#include <lang/Application.h>

namespace lang {

const char* const Application::NAME = "kivo";
const char* const Application::VERSION = "1.1.1";

} // namespace lang
