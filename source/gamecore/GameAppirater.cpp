/*
 * Forwards the app's launch and return to the foreground to the RatingPrompt set by setPrompt.
 * With none set, or after it is cleared with null, these calls only log.
 */
#include <gamecore/GameAppirater.h>

#include <gamecore/RatingPrompt.h>

#include <lang/Debug.h>

namespace gamecore {

namespace {

RatingPrompt* s_prompt = nullptr;

} // namespace

void GameAppirater::setPrompt(RatingPrompt* prompt) { s_prompt = prompt; }

void GameAppirater::appStarted() {
    lang::Debug::printf("Notifying Appirater of app launch\n");
    if (s_prompt)
        s_prompt->appLaunched();
}

void GameAppirater::appBecameActive() {
    lang::Debug::printf("Notifying Appirater of focus gain.\n");
    if (s_prompt)
        s_prompt->appEnteredForeground(true);
}

} // namespace gamecore
