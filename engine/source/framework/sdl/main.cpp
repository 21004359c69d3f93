/*
 * Starts the shell with the command line and a factory that yields a HeadlessScreen when the
 * options ask for headless mode, and an SdlScreen otherwise.
 */
#include "SdlScreen.h"

#include <framework/HeadlessScreen.h>
#include <framework/ShellMain.h>
#include <framework/ShellOptions.h>

namespace {

std::unique_ptr<framework::Screen> createScreen(const framework::ShellOptions& options) {
    if (options.headless)
        return std::make_unique<framework::HeadlessScreen>();
    return std::make_unique<framework::SdlScreen>();
}

} // namespace

int main(int argc, char** argv) { return framework::shellMain(argc, argv, createScreen); }
