/*
 * Decides when to ask the user to rate the app, keeping its counts in a small properties file.
 * Each launch and each return to the foreground goes through countUse(). That call loads the
 * state, starting it over when the version differs from the settings', and adds one use. If the
 * prompt is due, it asks through the Platform, and it always saves the result. The platform and
 * clock are injected. systemPlatform() shows a three-button alert and opens links, and read or
 * write errors never reach the caller.
 */
#include <gamecore/RatingPrompt.h>

#include <game/openURL.h>
#include <gamecrypt/UnreadableFiles.h>
#include <io/AtomicFileOutputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PropertyParser.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/System.h>
#include <pf/PlatformHost.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace gamecore {

namespace {

// Three days, 259200 seconds, after the first use of this version.
int64_t const SECONDS_BEFORE_PROMPT = 3 * 86400;
int const USES_BEFORE_PROMPT = 20;
// One day after the user chose "Remind me later".
int64_t const SECONDS_BEFORE_REMINDING = 86400;
// No state file of this component is larger; anything else is not its own.
int const MAX_STATE_SIZE = 4096;
// Counting stops here, long after the question was due.
int64_t const USES_LIMIT = 1000000000;

// A missing, unparsable, negative or too large value reads as 0: "-5" gives 0 and "12.7" gives 12.
int64_t number(const io::PropertyParser& properties, const char* key) {
    const char* text = properties.getString(key);
    int error = 0;
    double value = text ? lang::String::scanDouble(text, nullptr, &error) : 0;
    return error || !(value >= 0 && value < 9.0e15) ? 0 : static_cast<int64_t>(value);
}

// A flag of the state file; a value that is no boolean word counts as absent
// (not set), as a count that is no number does.
bool flag(const io::PropertyParser& properties, const char* key) {
    if (!properties.hasKey(key))
        return false;
    // getBoolean() throws io::IOException on a word that is no boolean.
    try {
        return properties.getBoolean(key);
    } catch (const io::IOException&) {
        return false;
    }
}

class SystemPlatform final : public RatingPrompt::Platform {
public:
    RatingPrompt::Answer ask(const lang::String& title, const lang::String& message, const lang::String& cancelButton,
                             const lang::String& rateButton, const lang::String& laterButton) override {
        // The button order matches the answer order by index; any other index the alert returns,
        // such as a negative one, counts as no answer.
        const char* const buttons[] = {cancelButton.c_str(), rateButton.c_str(), laterButton.c_str()};
        const RatingPrompt::Answer answers[] = {RatingPrompt::ANSWER_DECLINE, RatingPrompt::ANSWER_RATE,
                                                RatingPrompt::ANSWER_REMIND_LATER};
        const int pressed = pf::PlatformHost::get().runAlert(title, message, buttons, 3);
        return pressed >= 0 && pressed < 3 ? answers[pressed] : RatingPrompt::ANSWER_NONE;
    }

    void openUrl(const lang::String& url) override { game::openURL(url); }
};

} // namespace

RatingPrompt::Platform& RatingPrompt::systemPlatform() {
    // Created on first use and shared by every caller.
    static SystemPlatform platform;
    return platform;
}

// Microseconds to whole seconds, truncated.
int64_t RatingPrompt::systemClock() { return lang::System::currentTimeMicros() / 1000000; }

RatingPrompt::RatingPrompt(const lang::String& stateFile, const Settings& settings, Platform* platform, Clock clock)
    : m_stateFile(stateFile), m_settings(settings), m_platform(platform), m_clock(clock) {}

void RatingPrompt::appLaunched() { countUse(true); }

// A foreground return always counts as a use, even when asking is not allowed then.
void RatingPrompt::appEnteredForeground(bool canPrompt) { countUse(canPrompt); }

RatingPrompt::State RatingPrompt::load(int64_t now) const {
    State state;
    try {
        io::FileInputStream in(m_stateFile);
        // A file larger than the limit is not parsed, and its state keeps the defaults.
        int size = in.available();
        if (size <= MAX_STATE_SIZE) {
            lang::String text;
            char buffer[MAX_STATE_SIZE];
            // The count actually read sets the text's length, so a short read gives a shorter
            // text.
            text.assign(buffer, static_cast<unsigned>(in.read(buffer, size)));
            io::PropertyParser properties(text, m_stateFile);
            const char* version = properties.getString("version");
            state.version = version ? version : "";
            state.firstUse = number(properties, "firstuse");
            // Capped so that the count fits an int.
            state.uses = static_cast<int>(std::min<int64_t>(number(properties, "uses"), USES_LIMIT));
            state.declined = flag(properties, "declined");
            state.rated = flag(properties, "rated");
            state.remindAt = number(properties, "remindat");
        }
    } catch (const lang::Exception& e) {
        // Missing or damaged: the counts start again. Something in its place
        // that is no file (a folder, a pipe, a device) goes aside with a
        // word, since a save may not replace it.
        struct stat info;
        // Only a path that exists and is not a regular file is set aside; a missing file is not.
        if (::stat(m_stateFile.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            gamecrypt::UnreadableFiles().keepAside(m_stateFile, e.getMessage().format());
    }
    // A state of another version starts over, with its first use set to now.
    if (!(state.version == m_settings.version)) {
        state = State();
        state.version = m_settings.version;
        state.firstUse = now;
    }
    return state;
}

void RatingPrompt::save(const State& state) const {
    char numbers[160];
    std::snprintf(numbers, sizeof(numbers), "firstuse = %lld\nuses = %d\ndeclined = %s\nrated = %s\nremindat = %lld\n",
                  static_cast<long long>(state.firstUse), state.uses, state.declined ? "true" : "false",
                  state.rated ? "true" : "false", static_cast<long long>(state.remindAt));
    lang::String text = lang::String("version = ") + state.version + "\n" + numbers;
    try {
        // Written atomically and then committed, so a failed save is only logged and the previous
        // file is left as it was.
        io::AtomicFileOutputStream out(m_stateFile);
        out.write(text.c_str(), text.length());
        out.commit();
    } catch (const lang::Exception&) {
        lang::Debug::printf("Rating prompt state not saved\n");
    }
}

void RatingPrompt::countUse(bool canPrompt) {
    int64_t now = m_clock();
    State state = load(now);
    ++state.uses;
    // For example: a first use four days ago, 21 uses after this increment, never declined or
    // rated, and no reminder set make the prompt due. The uses must exceed 20, so the 21st use is
    // the first that can ask.
    bool due = canPrompt && m_platform && !state.declined && !state.rated &&
               now - state.firstUse >= SECONDS_BEFORE_PROMPT && state.uses > USES_BEFORE_PROMPT &&
               (state.remindAt == 0 || now - state.remindAt >= SECONDS_BEFORE_REMINDING);
    if (due) {
        switch (m_platform->ask("If you like " + m_settings.displayName + ", please rate it.", "", "No, Thanks",
                                "Rate Now", "Remind me later")) {
        case ANSWER_DECLINE:
            state.declined = true;
            break;
        case ANSWER_RATE:
            state.rated = true;
            // The review link is the settings' address followed by the store id.
            m_platform->openUrl(m_settings.reviewAddress + m_settings.storeId);
            break;
        case ANSWER_REMIND_LATER:
            // The one-day wait is counted from this moment.
            state.remindAt = now;
            break;
        case ANSWER_NONE:
            break;
        }
    }
    // Saved on every call, so the use count grows even when nothing is asked.
    save(state);
}

} // namespace gamecore
