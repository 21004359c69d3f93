#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A RIFF/WAVE file in memory: "RIFF", "WAVE", then the chunks in the order added.
class WavBuilder {
public:
    // A 16-byte PCM "fmt " chunk (format tag 1 unless given).
    WavBuilder& fmt(int channels, int bits, int rate, int formatTag = 1);
    // A "fmt " chunk with a body of the given size: the PCM fields, then zeros.
    WavBuilder& fmtSized(int channels, int bits, int rate, int bodySize);
    // A "fmt " chunk in the extensible layout (format tag 0xFFFE), its samples
    // named by the sub-format GUID whose first field is subFormat (1 PCM, 3
    // float); a 40-byte body unless given.
    WavBuilder& fmtExtensible(int channels, int bits, int rate, uint32_t subFormat = 1, int bodySize = 40);
    // Any chunk, its stored size given apart from its body (they may disagree on purpose).
    WavBuilder& chunk(const std::string& id, const std::string& body, uint32_t storedSize);
    WavBuilder& chunk(const std::string& id, const std::string& body);
    WavBuilder& data(const std::string& pcm);

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes = std::string("RIFF\0\0\0\0WAVE", 12);
};

// count frames of 16-bit PCM, frame i holding (i * step + channel * 1000) per channel.
std::string rampPcm16(int frames, int channels, int step = 1);

// A sine tone as 16-bit PCM.
std::string tonePcm16(int frames, int channels, int rate, double hz);

// The MP3 with a decoding error at its middle: a run of bytes too long for
// the decoder to find the next frame in.
std::string withDecodingError(const std::string& mp3);

// The first count MPEG audio layer III frames of an untagged MP3 (frames found
// by their headers from its first byte); fewer when it has fewer.
std::string firstMp3Frames(const std::string& mp3, int count);

// The tags players put around MP3 frames, each naming the title: an ID3v2.3
// tag (goes before the frames), an ID3v1 tag (the last 128 bytes of a file) and
// an APEv2 tag with its header and footer (after the frames, before any ID3v1).
std::string id3v2Tag(const std::string& title);
std::string id3v1Tag(const std::string& title);
std::string apeTag(const std::string& title);

// Encodes a WAV file into an MP3 file with the lame command line encoder.
// Returns false when lame is missing or fails.
bool encodeMp3(const std::string& wavPath, const std::string& mp3Path, const std::string& extraArgs = "");

// An MP3 of a 440 Hz tone (tonePcm16), encoded by lame from a WAV written beside
// it as mp3Path + ".wav". Returns false when lame is missing or fails.
bool encodeToneMp3(const std::string& mp3Path, int channels, int rate, int frames, const std::string& extraArgs = "");

} // namespace testsupport
