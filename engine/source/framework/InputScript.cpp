/*
 * Reads a text script of input events, each tagged with a frame, and plays them into a Shell. load
 * reads a file of at most a megabyte and passes the text to parse. parse splits each line into a
 * frame, a command word and its arguments, then calls the command's parser from m_parsers and
 * stores the Action it returns. runUntil runs the stored actions whose frame has come, in file
 * order. A failed parse throws and leaves the previous command list untouched, because m_commands
 * is replaced only after every line has parsed.
 */
#include <framework/InputScript.h>

#include "WholeNumber.h"

#include <framework/App.h>
#include <framework/Shell.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <pf/LocalNotification.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace framework {

namespace {

// A script is typed by hand or written by a test: a megabyte is far beyond either.
constexpr std::streamoff MAX_SCRIPT_BYTES = 1 << 20;

// Line form: frame touch down|move|up|cancel id x y, with the id at least 1; for example "5 touch
// down 1 100 200" begins touch 1 at (100, 200) on frame 5.
InputScript::Action touch(const InputScript::Line& line) {
    line.expectArguments(4);
    static const TouchController::Phase phases[] = {TouchController::PHASE_BEGAN, TouchController::PHASE_MOVED,
                                                    TouchController::PHASE_ENDED, TouchController::PHASE_CANCELLED};
    // wordAt returns the position of the matched word, and that position picks the phase at the
    // same index.
    const TouchController::Phase phase = phases[line.wordAt(0, {"down", "move", "up", "cancel"})];
    const TouchPoint point = {static_cast<std::uintptr_t>(line.wholeAt(1, 1, 0x7fffffff)), line.numberAt(2),
                              line.numberAt(3)};
    // The point is captured by value, so its address stays valid for the call the action makes.
    return [phase, point](Shell& shell) { shell.touches(phase, &point, 1); };
}

InputScript::Action tilt(const InputScript::Line& line) {
    line.expectArguments(3);
    const math::float3 raw(line.numberAt(0), line.numberAt(1), line.numberAt(2));
    return [raw](Shell& shell) { shell.setTilt(raw); };
}

InputScript::Action key(const InputScript::Line& line) {
    line.expectArguments(2);
    const bool down = line.wordAt(0, {"down", "up"}) == 0;
    for (int k = App::KEY_NONE + 1; k < App::KEY_COUNT; ++k) {
        const App::KeyType keyType = static_cast<App::KeyType>(k);
        // words[2] is the key name, coming after the command and the direction; it is compared
        // with the toString name of each key from KEY_NONE+1 up to KEY_COUNT.
        if (line.words[2] == App::toString(keyType))
            return [keyType, down](Shell& shell) { shell.key(keyType, down); };
    }
    line.fail("no key of that name");
}

InputScript::Action wheel(const InputScript::Line& line) {
    line.expectArguments(1);
    // Far more steps than a wheel turns between two frames.
    const int delta = static_cast<int>(line.wholeAt(0, -1000, 1000));
    return [delta](Shell& shell) { shell.wheel(delta); };
}

InputScript::Action activation(const InputScript::Line& line) {
    line.expectArguments(0);
    // One parser serves both activate and deactivate; any command word other than activate maps to
    // resignActive.
    if (line.words[0] == "activate")
        return [](Shell& shell) { shell.becomeActive(); };
    return [](Shell& shell) { shell.resignActive(); };
}

InputScript::Action alert(const InputScript::Line& line) {
    line.expectArguments(1);
    // No alert has more than three buttons.
    const int button = static_cast<int>(line.wholeAt(0, 0, 2));
    return [button](Shell& shell) { shell.answerAlert(button); };
}

InputScript::Action notify(const InputScript::Line& line) {
    // The event name is optional: "notify" alone sends a notification with an empty userInfo, and
    // "notify x" sets eventName to x.
    if (line.words.size() > 2)
        line.fail("takes at most an event name");
    const bool named = line.words.size() == 2;
    const lang::String eventName(named ? line.words[1].c_str() : "");
    return [named, eventName](Shell& shell) {
        pf::LocalNotification notification;
        if (named)
            notification.userInfo[lang::String("eventName")] = eventName;
        shell.receiveLocalNotification(notification);
    };
}

InputScript::Action badge(const InputScript::Line& line) {
    line.expectArguments(1);
    const int number = static_cast<int>(line.wholeAt(0, 0, 0x7fffffff));
    return [number](Shell& shell) { shell.setBadge(number); };
}

} // namespace

void InputScript::Line::expectArguments(size_t count) const {
    // words holds the command followed by its arguments, hence count + 1.
    if (words.size() != count + 1)
        lang::throwError(lang::Exception(lang::Format("Input script line {0,#}: {1} takes {2,#} arguments", number,
                                                      words[0].c_str(), static_cast<double>(count))));
}

float InputScript::Line::numberAt(size_t i) const {
    const std::string& text = words.at(i + 1);
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // strtof must consume the whole word, so "1.5x" fails; inf, nan and values that overflow to
    // infinity are rejected by isfinite.
    if (text.empty() || *end || !std::isfinite(value))
        fail("not a number");
    return value;
}

long InputScript::Line::wholeAt(size_t i, long min, long max) const {
    long value = 0;
    // A malformed word and one outside min..max fail in the same way, through parseWholeNumber
    // returning false.
    if (!parseWholeNumber(words.at(i + 1).c_str(), 0, min, max, &value))
        fail("not a whole number in range");
    return value;
}

int InputScript::Line::wordAt(size_t i, std::initializer_list<const char*> choices) const {
    int index = 0;
    for (const char* choice : choices) {
        if (words.at(i + 1) == choice)
            return index;
        ++index;
    }
    fail("unknown word");
}

void InputScript::Line::fail(const char* message) const {
    std::string text;
    // The message repeats the command and its arguments joined by single spaces, without the frame
    // and without any comment.
    for (const std::string& w : words)
        text += (text.empty() ? "" : " ") + w;
    lang::throwError(lang::Exception(lang::Format("Input script line {0,#}: {1}: {2}", number, message, text.c_str())));
}

InputScript::InputScript() {
    addCommand("touch", touch);
    addCommand("tilt", tilt);
    addCommand("key", key);
    addCommand("wheel", wheel);
    addCommand("activate", activation);
    addCommand("deactivate", activation);
    addCommand("alert", alert);
    addCommand("notify", notify);
    addCommand("badge", badge);
}

void InputScript::addCommand(const std::string& name, Parser parser) { m_parsers[name] = std::move(parser); }

void InputScript::load(const lang::String& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        lang::throwError(io::IOException(lang::Format("Cannot read the input script {0}", path)));
    std::string text;
    char buf[4096];
    // The last short read leaves the stream failed but still sets gcount, so the loop also takes
    // that tail; the size is checked after each chunk, so an oversized file stops at most 4096
    // bytes past the limit.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        if (static_cast<std::streamoff>(text.size()) > MAX_SCRIPT_BYTES)
            lang::throwError(io::IOException(lang::Format("The input script {0} is over a megabyte", path)));
    }
    // Only bad marks a read error here: the final short read sets failbit and eofbit as a normal
    // end of file.
    if (in.bad())
        lang::throwError(io::IOException(lang::Format("Cannot read the input script {0}", path)));
    parse(text);
}

void InputScript::parse(const std::string& text) {
    std::vector<Command> commands;
    std::istringstream lines(text);
    std::string raw;
    Line line;
    long lastFrame = 0;
    while (std::getline(lines, raw)) {
        ++line.number;
        // Everything from # onward is a comment; a line left blank is skipped but still counted,
        // so later error messages keep the right line number.
        raw = raw.substr(0, raw.find('#'));
        std::istringstream wordsIn(raw);
        std::vector<std::string> words;
        for (std::string w; wordsIn >> w;)
            words.push_back(w);
        if (words.empty())
            continue;
        line.words.assign(words.begin() + 1, words.end());
        if (line.words.empty())
            lang::throwError(lang::Exception(lang::Format("Input script line {0,#}: no command", line.number)));
        // Frames run from 0 to 0x7fffffff and may not go down: lines at 3, 3, 7 pass and keep
        // their file order, while 3 followed by 2 fails.
        if (!parseWholeNumber(words[0].c_str(), 0, 0, 0x7fffffff, &line.frame))
            line.fail("the frame is not a whole number");
        if (line.frame < lastFrame)
            line.fail("the frame comes before the frame of an earlier line");
        lastFrame = line.frame;
        const auto parser = m_parsers.find(line.words[0]);
        if (parser == m_parsers.end())
            line.fail("unknown command");
        // The parser runs now, so argument errors show up when the script loads, not when its
        // frame comes.
        commands.push_back(Command{line.frame, parser->second(line)});
    }
    m_commands = std::move(commands);
    m_next = 0;
}

void InputScript::runUntil(long frame, Shell& shell) {
    // Commands are in frame order, so one pass from m_next runs every due command once: a frame of
    // 10 runs all commands up to and including frame 10.
    while (m_next < m_commands.size() && m_commands[m_next].frame <= frame)
        m_commands[m_next++].action(shell);
}

} // namespace framework
