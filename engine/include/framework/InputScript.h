#pragma once

#include <lang/String.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace framework {

class Shell;

// A text script of timed input for tests and demos: one command per line,
// "FRAME COMMAND ARGS...", words apart by blanks, '#' to the end of a line a
// comment. FRAME counts frame periods since the launch (Shell::framePeriods),
// in order from line to line. Commands are parsed when the script is read
// (every error names its line) and run when their frame comes. The shell's
// own commands (touch, tilt, key, activate, deactivate) are known from the
// start, and so are those of the platform services (alert, notify, badge);
// others may be added with addCommand.
class InputScript {
public:
    // One line: its number in the file, its frame and its words, the command first.
    struct Line {
        int number = 0;
        long frame = 0;
        std::vector<std::string> words;

        // Throws lang::Exception naming the line unless there are count words after the command.
        void expectArguments(size_t count) const;
        // Argument i (from 0, after the command) as a finite number, a whole
        // number from min to max, or one of the given words (its index); each
        // throws lang::Exception naming the line when it is not one.
        float numberAt(size_t i) const;
        long wholeAt(size_t i, long min, long max) const;
        int wordAt(size_t i, std::initializer_list<const char*> words) const;
        // Throws lang::Exception with the line's number before message.
        [[noreturn]] void fail(const char* message) const;
    };

    using Action = std::function<void(Shell& shell)>;
    // Checks a line's arguments and returns what it does; throws lang::Exception for a bad line.
    using Parser = std::function<Action(const Line& line)>;

    InputScript();

    // Makes name a command; a later one of the same name replaces the earlier.
    void addCommand(const std::string& name, Parser parser);

    // Reads and parses a file. Throws io::IOException when it cannot be read
    // and lang::Exception for a bad line; either way nothing is kept.
    void load(const lang::String& path);
    // Parses text as load does.
    void parse(const std::string& text);

    // Runs, in order, the commands whose frame has come.
    void runUntil(long frame, Shell& shell);
    bool finished() const { return m_next == m_commands.size(); }

private:
    struct Command {
        long frame;
        Action action;
    };

    std::map<std::string, Parser> m_parsers;
    std::vector<Command> m_commands;
    size_t m_next = 0;
};

} // namespace framework
