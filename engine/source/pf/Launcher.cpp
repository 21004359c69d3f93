/*
 * Forwards opening a URL to the implementation it owns.
 */
#include <pf/Launcher.h>

#include "LauncherImpl.h"

namespace pf {

Launcher::Launcher() : m_impl(new LauncherImpl) {}

Launcher::~Launcher() = default;

bool Launcher::openURL(const lang::String& url) { return m_impl->openURL(url); }

} // namespace pf
