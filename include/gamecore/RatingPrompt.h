#pragma once

#include <lang/String.h>

#include <cstdint>

namespace gamecore {

// Asks the player, after enough use, to rate the application in the store.
// It counts uses from the first launch of each version and asks once at
// least three days (259200 s) have passed since the first use and more than
// 20 uses were counted, unless the player declined or rated this version, and
// not sooner than one day (86400 s) after "Remind me later". Its counts live
// in a state file; a state file that cannot be read starts the counts afresh
// (something in its place that is no file is kept aside, with a line on
// standard error), and one that cannot be written loses the latest count
// without a word.
// Main thread only.
class RatingPrompt {
public:
    enum Answer {
        ANSWER_DECLINE,
        ANSWER_RATE,
        ANSWER_REMIND_LATER,
        // No question could be shown: it is asked again at the next use.
        ANSWER_NONE,
    };

    // What the prompt needs of the platform: a modal question and the store.
    class Platform {
    public:
        virtual ~Platform() {}
        // Shows the question with its buttons and waits for one.
        virtual Answer ask(const lang::String& title, const lang::String& message, const lang::String& cancelButton,
                           const lang::String& rateButton, const lang::String& laterButton) = 0;
        virtual void openUrl(const lang::String& url) = 0;
    };

    // The question as an alert of the application shell (pf::PlatformHost),
    // the store through the URL launcher (game::openURL).
    static Platform& systemPlatform();

    struct Settings {
        // The name the question shows.
        lang::String displayName;
        // A new version counts afresh.
        lang::String version;
        // The store's review page is the address followed by the identifier.
        lang::String reviewAddress;
        lang::String storeId;
    };

    // Seconds since the Unix epoch.
    using Clock = int64_t (*)();
    static int64_t systemClock();

    // Without a platform the prompt counts but never asks. The platform is
    // not owned and must outlive the prompt.
    RatingPrompt(const lang::String& stateFile, const Settings& settings, Platform* platform,
                 Clock clock = systemClock);

    // Each counts a use and asks when it is time (the foreground only when
    // prompting is allowed).
    void appLaunched();
    void appEnteredForeground(bool canPrompt);

private:
    struct State {
        lang::String version;
        int64_t firstUse = 0;
        int uses = 0;
        bool declined = false;
        bool rated = false;
        // When "Remind me later" was chosen; 0 when it was not.
        int64_t remindAt = 0;
    };

    lang::String m_stateFile;
    Settings m_settings;
    Platform* m_platform;
    Clock m_clock;

    State load(int64_t now) const;
    void save(const State& state) const;
    void countUse(bool canPrompt);
};

} // namespace gamecore
