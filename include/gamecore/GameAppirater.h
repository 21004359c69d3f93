#pragma once

namespace gamecore {

class RatingPrompt;

// The game's calls to the rating prompt. Main thread only.
class GameAppirater {
public:
    // The prompt told from now on; null tells nothing. Not owned: it must stay
    // until it is replaced.
    static void setPrompt(RatingPrompt* prompt);

    static void appStarted();
    // Prompting allowed.
    static void appBecameActive();
};

} // namespace gamecore
