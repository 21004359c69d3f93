/*
 * Runs a PulseAudio server as a child process, with its socket, log and state under a temporary
 * folder, and drives it through pactl and parec started as shell commands. The constructor starts
 * the server, points this process's sound clients at it through PULSE_SERVER, waits for it to
 * answer, then loads the two null sinks and keeps the film sink's module index for unload. Setup
 * problems are kept in m_failure rather than thrown, so a test checks failure() before anything
 * else. suspend and unload report through test expectations, and heardLoud records a sink's
 * monitor to a file and polls that file.
 */
#include "PulseServer.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace frameworktest {

namespace {

// What the file holds so far: nothing before it is made.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Binary mode, so the raw PCM that parec writes is read byte for byte.
    text << in.rdbuf();
    return text.str();
}

} // namespace

PulseServer::PulseServer() {
    const std::string socket = m_dir.file("native");
    // No configuration of the machine's, no autospawn, nothing realtime: the
    // server plays to no one, at the pace of the clock.
    m_server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                 "--realtime=no", "--high-priority=no", "--log-target=file:" + m_dir.file("log"), "-L",
                                 "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
        std::vector<std::string>{"HOME=" + m_dir.path(), "XDG_RUNTIME_DIR=" + m_dir.path(),
                                 "PULSE_RUNTIME_PATH=" + m_dir.file("run"), "PULSE_STATE_PATH=" + m_dir.file("state")});
    // Overwrites any PULSE_SERVER already set; pactl and parec, started through the shell, inherit
    // it.
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    // Polls "pactl info" until it exits with status 0 or PROMPT_SECONDS pass; the server's own log
    // then goes into the failure.
    if (!testsupport::waitUntil([this] { return pactl("info"); }, nullptr, testsupport::PROMPT_SECONDS)) {
        m_failure = "the sound server did not answer: " + contents(m_dir.file("log"));
        return;
    }
    std::string spare;
    // Each load-module prints the new module's index; the conditions short-circuit, so a failed
    // step skips the ones after it.
    if (!pactl("load-module module-null-sink sink_name=film", &m_filmModule) ||
        !pactl("load-module module-null-sink sink_name=spare", &spare) || !pactl("set-default-sink film"))
        m_failure = "the sound server took no sinks";
    // Keeps the bare index, e.g. "23\n" becomes "23"; with no newline, find gives npos and the
    // whole text stays.
    m_filmModule = m_filmModule.substr(0, m_filmModule.find('\n'));
}

PulseServer::~PulseServer() {
    // Cleared first, so clients made after this no longer look for the server's socket.
    unsetenv("PULSE_SERVER");
    m_server.reset();
}

bool PulseServer::pactl(const std::string& arguments, std::string* out) {
    // stderr goes to /dev/null, so only standard output is kept. The whole output is read before
    // pclose, whose status is 0 only when pactl exited 0, and out gets the text even when that
    // fails.
    FILE* pipe = popen(("pactl " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    std::array<char, 256> buffer;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        text.append(buffer.data(), n);
    const int status = pclose(pipe);
    if (out)
        *out = text;
    return status == 0;
}

void PulseServer::suspend(const std::string& sink, bool suspended) {
    EXPECT_TRUE(pactl("suspend-sink " + sink + (suspended ? " 1" : " 0")));
}

void PulseServer::unload(const std::string& sink) {
    // ASSERT in a void method returns at once, so for any other sink no module is unloaded.
    ASSERT_EQ("film", sink) << "only the film sink's module is known";
    EXPECT_TRUE(pactl("unload-module " + m_filmModule));
}

bool PulseServer::heardLoud(const std::string& sink) {
    const std::string file = m_dir.file(sink + ".raw");
    ChildProcess recorder(
        {"/bin/sh", "-c",
         "exec parec -d " + sink + ".monitor --raw --format=s16le --rate=22050 --channels=2 > '" + file + "'"});
    const bool loud = testsupport::waitUntil(
        [&] {
            // The whole file is read again on each poll; the i + 2 bound skips an odd last byte
            // left by a partial write.
            const std::string pcm = contents(file);
            for (size_t i = 0; i + 2 <= pcm.size(); i += 2) {
                std::int16_t sample;
                std::memcpy(&sample, pcm.data() + i, 2);
                // 16384 is half of full scale, 32768: a sample of 20000 counts as loud, but 16384
                // and -16384 do not.
                if (sample > 16384 || sample < -16384)
                    return true;
            }
            return false;
        },
        nullptr, testsupport::PROMPT_SECONDS);
    // parec is stopped and waited for before returning, so no recorder outlives the call.
    recorder.signal(SIGINT);
    recorder.wait();
    return loud;
}

} // namespace frameworktest
