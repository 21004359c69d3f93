/*
 * Builds audio test inputs in memory: WAV files chunk by chunk, 16-bit PCM ramps and tones,
 * truncated MP3 frame runs and ID3v2, ID3v1 and APE tags. It can also write a tone WAV and run the
 * lame command on it to get an MP3. All multi-byte WAV and APE fields go through putLE; the ID3v2
 * sizes are written big-endian.
 */
#include "support/AudioFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace testsupport {

namespace {

// Writes the low bytes bytes of v, least significant first, e.g. v = 0x1234, bytes = 2 gives 0x34,
// 0x12.
void putLE(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

// The 16-byte PCM "fmt " body: tag, channels, rate, byte rate, block align, bits. For 2 channels
// of 16 bits at 44100 Hz the byte rate is 176400 and the block align 4.
std::string fmtBody(int channels, int bits, int rate, int formatTag) {
    std::string b;
    putLE(b, uint32_t(formatTag), 2);
    putLE(b, uint32_t(channels), 2);
    putLE(b, uint32_t(rate), 4);
    putLE(b, uint32_t(rate * channels * bits / 8), 4);
    putLE(b, uint32_t(channels * bits / 8), 2);
    putLE(b, uint32_t(bits), 2);
    return b;
}

} // namespace

// Extends the 16-byte body with a size field of 22, the valid bits, a channel mask chosen by mono
// or not, and a 16-byte sub-format GUID whose first four bytes are subFormat, giving 40 bytes.
WavBuilder& WavBuilder::fmtExtensible(int channels, int bits, int rate, uint32_t subFormat, int bodySize) {
    std::string b = fmtBody(channels, bits, rate, 0xFFFE);
    putLE(b, 22, 2);
    putLE(b, uint32_t(bits), 2);
    putLE(b, channels == 1 ? 0x4 : 0x3, 4);
    putLE(b, subFormat, 4);
    b += std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    // resize pads with zeros or cuts the body short, so sizes below 40 make a truncated extensible
    // chunk.
    b.resize(size_t(bodySize), '\0');
    return chunk("fmt ", b);
}

WavBuilder& WavBuilder::fmt(int channels, int bits, int rate, int formatTag) {
    return chunk("fmt ", fmtBody(channels, bits, rate, formatTag));
}

WavBuilder& WavBuilder::fmtSized(int channels, int bits, int rate, int bodySize) {
    std::string body = fmtBody(channels, bits, rate, 1);
    body.resize(size_t(bodySize), '\0');
    return chunk("fmt ", body);
}

// Only the first four characters of id are used, and storedSize is written as given, whatever the
// body's real length.
WavBuilder& WavBuilder::chunk(const std::string& id, const std::string& body, uint32_t storedSize) {
    m_bytes += id.substr(0, 4);
    putLE(m_bytes, storedSize, 4);
    m_bytes += body;
    return *this;
}

WavBuilder& WavBuilder::chunk(const std::string& id, const std::string& body) {
    return chunk(id, body, uint32_t(body.size()));
}

WavBuilder& WavBuilder::data(const std::string& pcm) { return chunk("data", pcm); }

// The int16_t cast wraps values past 32767, e.g. frame 2, channel 1, step 1 gives 1002, stored as
// 0xEA, 0x03.
std::string rampPcm16(int frames, int channels, int step) {
    std::string s;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            putLE(s, uint32_t(uint16_t(int16_t(i * step + c * 1000))), 2);
    return s;
}

std::string tonePcm16(int frames, int channels, int rate, double hz) {
    std::string s;
    for (int i = 0; i < frames; ++i) {
        // The amplitude is 12000; the cast below gives every channel after the first half of it.
        const double v = std::sin(2.0 * M_PI * hz * i / rate) * 12000.0;
        for (int c = 0; c < channels; ++c)
            putLE(s, uint32_t(uint16_t(int16_t(c ? v / 2 : v))), 2);
    }
    return s;
}

std::string withDecodingError(const std::string& mp3) {
    // libmpg123 gives up its search for the next frame after 1024 bytes.
    return mp3.substr(0, mp3.size() / 2) + std::string(2000, '\0') + mp3.substr(mp3.size() / 2);
}

std::string firstMp3Frames(const std::string& mp3, int count) {
    static const int mpeg1Kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int mpeg2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int mpeg1Rates[4] = {44100, 48000, 32000, 0};
    size_t at = 0;
    // Walks frame headers from the start; it stops at a byte pair without the 11 sync bits or at a
    // bitrate or rate index that maps to 0.
    for (int i = 0; i < count && at + 4 <= mp3.size(); ++i) {
        const auto byte = [&](size_t k) { return unsigned(uint8_t(mp3[at + k])); };
        if (byte(0) != 0xFF || (byte(1) & 0xE0) != 0xE0)
            break;
        const unsigned version = (byte(1) >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int kbps = (version == 3 ? mpeg1Kbps : mpeg2Kbps)[byte(2) >> 4];
        const int rate = mpeg1Rates[(byte(2) >> 2) & 3] / (version == 3 ? 1 : version == 2 ? 2 : 4);
        if (kbps == 0 || rate == 0)
            break;
        // The frame length in bytes plus the padding bit, e.g. 128 kbps MPEG-1 at 44100 Hz: 144000
        // * 128 / 44100 = 417, or 418 padded.
        at += size_t((version == 3 ? 144000 : 72000) * kbps / rate + int((byte(2) >> 1) & 1));
    }
    // The last length read may run past the end of the data, hence the min.
    return mp3.substr(0, std::min(at, mp3.size()));
}

std::string id3v2Tag(const std::string& title) {
    // One text frame: an encoding byte, then the text.
    std::string frame = "TIT2";
    // The frame size counts the encoding byte, e.g. "abc" gives 4; the three zero bytes below are
    // two flag bytes and the encoding byte.
    const uint32_t textSize = uint32_t(title.size() + 1);
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(char((textSize >> shift) & 0xFF));
    frame += std::string(3, '\0') + title;
    // The tag's size, big-endian in four 7-bit bytes.
    std::string tag("ID3\x03\x00\x00", 6);
    // Seven bits per byte, e.g. a 300-byte frame gives 0, 0, 2, 44.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(char((frame.size() >> shift) & 0x7F));
    return tag + frame;
}

std::string id3v1Tag(const std::string& title) {
    const auto field = [](const std::string& text, size_t size) {
        std::string f = text.substr(0, size);
        f.resize(size, '\0');
        return f;
    };
    // Fields of 3 + 30 + 30 + 30 + 4 + 30 + 1 bytes, 128 in all; a longer title is cut to 30.
    return "TAG" + field(title, 30) + field("artist", 30) + field("album", 30) + "2010" + field("comment", 30) +
           std::string(1, '\x0C');
}

std::string apeTag(const std::string& title) {
    std::string item;
    putLE(item, uint32_t(title.size()), 4);
    putLE(item, 0, 4);
    item += std::string("Title\0", 6) + title;
    // Header and footer alike but for one flag; the size counts the items and the footer.
    const auto frame = [&](uint32_t flags) {
        std::string f = "APETAGEX";
        putLE(f, 2000, 4);
        // The footer is 32 bytes: 8 for the preamble, four 4-byte fields and 8 reserved.
        putLE(f, uint32_t(item.size() + 32), 4);
        putLE(f, 1, 4);
        putLE(f, flags, 4);
        return f + std::string(8, '\0');
    };
    const uint32_t hasHeader = 0x80000000u;
    const uint32_t isHeader = 0x20000000u;
    return frame(hasHeader | isHeader) + item + frame(hasHeader);
}

bool encodeMp3(const std::string& wavPath, const std::string& mp3Path, const std::string& extraArgs) {
    const std::string cmd = "lame --quiet " + extraArgs + " '" + wavPath + "' '" + mp3Path + "'";
    // std::system returns 0 only when the shell ran the command and it exited with 0.
    return std::system(cmd.c_str()) == 0;
}

bool encodeToneMp3(const std::string& mp3Path, int channels, int rate, int frames, const std::string& extraArgs) {
    const std::string wavPath = mp3Path + ".wav";
    const std::string wav = WavBuilder().fmt(channels, 16, rate).data(tonePcm16(frames, channels, rate, 440)).bytes();
    // The temporary stream is closed at the end of this statement, so the WAV is complete on disk
    // before lame reads it.
    std::ofstream(wavPath, std::ios::binary).write(wav.data(), std::streamsize(wav.size()));
    return encodeMp3(wavPath, mp3Path, extraArgs);
}

} // namespace testsupport
