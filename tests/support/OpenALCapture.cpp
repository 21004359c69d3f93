/*
 * Sends OpenAL Soft's output to a WAV file in a temporary folder by writing a configuration file
 * and pointing the environment at it. Because of this, the constructor must run before the library
 * reads its settings. closed checks whether the RIFF size field has been finalised. read walks the
 * RIFF chunks, takes the layout from the fmt chunk, and copies the samples out of the first data
 * chunk. block puts a directory in place of the capture file so that opening a device fails.
 */
#include "support/OpenALCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Little-endian: bytes 10 00 00 00 give 16.
uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

int le16(const std::string& b, size_t at) { return int(uint8_t(b[at])) | int(uint8_t(b[at + 1])) << 8; }

} // namespace

OpenALCapture::OpenALCapture(int channels, int rate) : m_file(m_dir.file("capture.wav")) {
    // Same rate and channels as the output, 16-bit, no dither and no limiter:
    // the capture of a 16-bit stream is then bit-exact.
    const std::string config = "[general]\n"
                               "drivers = wave\n"
                               "channels = " +
                               std::string(channels == 1 ? "mono" : "stereo") +
                               "\n"
                               "frequency = " +
                               std::to_string(rate) +
                               "\n"
                               "sample-type = int16\n"
                               "dither = false\n"
                               "output-limiter = false\n"
                               "[wave]\n"
                               "file = " +
                               m_file + "\n";
    const std::string path = m_dir.write("alsoft.conf", config);
    setenv("ALSOFT_CONF", path.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

bool OpenALCapture::closed() const {
    std::ifstream in(m_file, std::ios::binary);
    std::string b(8, '\0');
    if (!in.read(&b[0], 8) || b.compare(0, 4, "RIFF") != 0)
        return false;
    in.seekg(0, std::ios::end);
    // The RIFF size field counts everything after its first 8 bytes, so it equals the file length
    // minus 8 only once the device has written the final sizes. A missing file fails the read
    // above and gives false.
    return size_t(in.tellg()) == le32(b, 4) + 8;
}

OpenALCapture::Capture OpenALCapture::read() const {
    Capture capture;
    const std::string b = TempDir::read(m_file);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << m_file << " is no RIFF/WAVE file";
        return capture;
    }
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const size_t size = le32(b, at + 4);
        const size_t body = at + 8;
        if (body + size > b.size()) {
            ADD_FAILURE() << "chunk " << id << " runs past the end of " << m_file;
            return capture;
        }
        // Field offsets within fmt: the tag at 0, channels at 2, sample rate at 4, bits per sample
        // at 14.
        if (id == "fmt " && size >= 16) {
            // WAVE_FORMAT_EXTENSIBLE (0xFFFE) with PCM inside, or plain PCM.
            const int tag = le16(b, body);
            EXPECT_TRUE(tag == 1 || tag == 0xFFFE) << "format tag " << tag;
            capture.channels = le16(b, body + 2);
            capture.rate = int(le32(b, body + 4));
            capture.bits = le16(b, body + 14);
        } else if (id == "data") {
            // The fmt chunk must come before data; otherwise bits is still 0 and the capture is
            // rejected.
            if (capture.bits != 16) {
                ADD_FAILURE() << capture.bits << "-bit capture, expected 16";
                return capture;
            }
            // An odd trailing byte is dropped.
            capture.samples.resize(size / 2);
            memcpy(capture.samples.data(), b.data() + body, capture.samples.size() * 2);
            return capture;
        }
        // Chunks are padded to even length: a 17-byte chunk at 12 puts the next one at 12 + 8 + 17
        // + 1 = 38.
        at = body + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk in " << m_file;
    return capture;
}

void OpenALCapture::block(bool blocked) const {
    if (blocked) {
        unlink(m_file.c_str());
        // A directory with the file's name makes opening the file for writing fail. rmdir later
        // removes it as long as nothing was put inside.
        mkdir(m_file.c_str(), 0700);
    } else {
        rmdir(m_file.c_str());
    }
}

} // namespace testsupport
