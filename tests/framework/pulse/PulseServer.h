#pragma once

#include "ChildProcess.h"

#include "support/TempDir.h"

#include <memory>
#include <string>

namespace frameworktest {

// A PulseAudio sound server of the test's own, as a user's desktop runs one:
// its socket and state in a temporary folder, never the user's, with two
// sinks that play to no one, "film" (the default) and "spare". While it
// lives, this process's sound clients (OpenAL Soft's PulseAudio back end,
// pactl) reach it alone.
class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Empty once the server answers with both sinks; else what went wrong.
    const std::string& failure() const { return m_failure; }

    // As a sound settings panel or pasuspender does: the sink stops playing.
    void suspend(const std::string& sink, bool suspended);
    // As unplugging a device does: the sink is gone, the streams on it end.
    void unload(const std::string& sink);

    // Records what the sink plays until loud() finds a sample louder than
    // half of full scale, or PROMPT_SECONDS have passed.
    bool heardLoud(const std::string& sink);

private:
    testsupport::TempDir m_dir;
    std::unique_ptr<ChildProcess> m_server;
    std::string m_failure;
    std::string m_filmModule;

    // pactl's standard output, or the failure.
    bool pactl(const std::string& arguments, std::string* out = nullptr);
};

} // namespace frameworktest
