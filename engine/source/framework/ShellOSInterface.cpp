/*
 * Forwards the game's requests to the shell and traces each one first. Resolution and orientation
 * changes go to the shell's render context, when there is one, and are then reported to the game
 * through AppCalls. Sleep permission goes to the shell's screen. Starting and stopping updates
 * keep a stopped flag and drive the shell's update loop.
 */
#include "ShellOSInterface.h"

#include "AppCalls.h"

#include <framework/Screen.h>
#include <framework/Shell.h>
#include <framework/Trace.h>

namespace framework {

// Does nothing with either argument.
void ShellOSInterface::loadShaders(const lang::String&, bool) {}

void ShellOSInterface::setResolution(int width, int height) {
    Trace::line("os setResolution %d %d", width, height);
    if (gr::Context* context = m_shell.context())
        context->reset(width, height);
    AppCalls::resolutionChanged();
}

void ShellOSInterface::setOrientation(gr::Context::OrientationType orientation) {
    gr::Context* context = m_shell.context();
    // Returning before the trace and the notification means a repeated request for the current
    // orientation reaches neither the log nor the game.
    if (context && context->orientation() == orientation)
        return;
    Trace::line("os setOrientation %d", orientation);
    if (context)
        context->setOrientation(orientation);
    AppCalls::orientationChanged();
}

void ShellOSInterface::allowSleep(bool allow) {
    Trace::line("os allowSleep %s", allow ? "true" : "false");
    m_shell.screen().allowSleep(allow);
}

void ShellOSInterface::startUpdate() {
    Trace::line("os startUpdate");
    // The flag clears even when the shell is not allowed to update now, so stopped() follows the
    // game's request rather than the loop's state.
    m_stopped = false;
    if (m_shell.updateAllowed())
        m_shell.startUpdate();
}

void ShellOSInterface::stopUpdate() {
    Trace::line("os stopUpdate");
    m_stopped = true;
    m_shell.stopUpdate();
}

} // namespace framework
