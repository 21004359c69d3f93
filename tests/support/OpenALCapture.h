#pragma once

#include "support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// OpenAL Soft's wave-file output as the sound device: every device the process
// opens writes exactly what it played, as 16-bit PCM in the given layout, to
// one capture file. OpenAL Soft reads its configuration once per process, so
// a process gets one layout: create the capture before the first OpenAL call
// (a test executable of its own, or one CTest entry per layout).
class OpenALCapture {
public:
    // Writes the configuration and points ALSOFT_CONF at it, with ALSOFT_DRIVERS=wave.
    OpenALCapture(int channels, int rate);

    OpenALCapture(const OpenALCapture&) = delete;
    OpenALCapture& operator=(const OpenALCapture&) = delete;

    struct Capture {
        int channels = 0;
        int rate = 0;
        int bits = 0;
        std::vector<int16_t> samples; // channels interleaved
    };

    // The capture of the device closed last, parsed; fails the test when the
    // file is missing or malformed. The sizes are written when the device closes.
    Capture read() const;

    // Whether the capture's device has closed: its sizes are written then. A
    // film's output closes on its decoder's thread, after the film's end.
    bool closed() const;

    // While blocked, the capture file can't be created, so opening a device fails.
    void block(bool blocked) const;

    const std::string& file() const { return m_file; }

private:
    TempDir m_dir;
    std::string m_file;
};

} // namespace testsupport
