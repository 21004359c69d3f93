/*
 * Checks that AudioReader reads WAV headers and raw PCM, using WAV files built in memory by
 * WavBuilder. It reports the fmt fields, finds the data chunk among the chunk layouts writers
 * produce, and returns PCM at any offset. It throws the exact exceptions and messages shown for
 * malformed or unsupported input. With an AudioConfiguration in place of a file format, the whole
 * stream is the data and the configuration gives its layout.
 */
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>

#include "AudioTestClips.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using audio::AudioReader;
using audiotest::messageOf;
using testsupport::WavBuilder;

namespace {

// Bundles the stream a test hands to AudioReader, built from the bytes and their length as an int.
struct Stream {
    explicit Stream(const std::string& bytes) : in(bytes.data(), int(bytes.size())) {}
    io::ByteArrayInputStream in;
};

// Sizes the buffer to count (none when count is negative) and trims it to what readData returned,
// so zero or negative returns give an empty string and comparisons see exactly the bytes
// delivered.
std::string readAll(AudioReader& r, int offset, int count) {
    std::string out(size_t(count > 0 ? count : 0), '\0');
    int n = r.readData(out.data(), offset, count);
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

// Every layout the mixer accepts, each at every supported rate.
struct Layout {
    int channels;
    int bits;
};
// Each layout is run at each rate: 4 layouts times 12 rates gives 48 cases.
class WavLayoutTest : public ::testing::TestWithParam<std::tuple<Layout, int>> {};

TEST_P(WavLayoutTest, HeaderFieldsAndDataRoundTrip) {
    const Layout layout = std::get<0>(GetParam());
    const int rate = std::get<1>(GetParam());
    std::string pcm;
    // Writes 301 sample frames, e.g. 301 * 2 * 16 / 8 = 1204 bytes for stereo 16-bit; the i * 7
    // pattern makes a read from the wrong place give different bytes.
    for (int i = 0; i < 301 * layout.channels * layout.bits / 8; ++i)
        pcm.push_back(char(i * 7));
    Stream s(WavBuilder().fmt(layout.channels, layout.bits, rate).data(pcm).bytes());
    AudioReader r(&s.in, io::FILEFORMAT_WAV);

    EXPECT_EQ(1, r.audioFormat());
    EXPECT_EQ(layout.channels, r.channels());
    EXPECT_EQ(layout.bits, r.bitsPerSample());
    EXPECT_EQ(rate, r.sampleRate());
    EXPECT_EQ(layout.channels * layout.bits / 8, r.blockAlign());
    // For stereo 16-bit at 44100 this is 44100 * 4 = 176400.
    EXPECT_EQ(rate * r.blockAlign(), r.byteRate());
    EXPECT_EQ(int(pcm.size()), r.dataSize());
    EXPECT_EQ(pcm, readAll(r, 0, r.dataSize()));
    // A read from offset 10 must start 10 bytes into the data, not at its start.
    EXPECT_EQ(pcm.substr(10, 20), readAll(r, 10, 20));
}

// The lambda names each case from its parameters, e.g. "2ch_16bit_44100".
INSTANTIATE_TEST_SUITE_P(AllLayouts, WavLayoutTest,
                         ::testing::Combine(::testing::Values(Layout{1, 8}, Layout{2, 8}, Layout{1, 16}, Layout{2, 16}),
                                            ::testing::Values(8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100,
                                                              48000, 64000, 88200, 96000)),
                         [](const ::testing::TestParamInfo<WavLayoutTest::ParamType>& param) {
                             const Layout layout = std::get<0>(param.param);
                             return std::to_string(layout.channels) + "ch_" + std::to_string(layout.bits) + "bit_" +
                                    std::to_string(std::get<1>(param.param));
                         });

// Where the data starts, and how much of it there is, for the chunk layouts writers produce.
struct ChunkCase {
    const char* name;
    std::string file;
    int dataOffset;
    int dataSize;
};

// Offsets count 12 RIFF bytes, then each chunk's 8-byte header and body. Canonical is 12 + 8 + 16
// + 8 = 44; a 26-byte LIST first gives 12 + 34 + 24 + 8 = 78. An odd chunk with no pad byte leaves
// data at 57, and with one at 58, so both must be read.
std::vector<ChunkCase> chunkCases() {
    // 8 stereo 16-bit frames, the 32 bytes every row expects as its data size.
    const std::string pcm = testsupport::rampPcm16(8, 2);
    std::vector<ChunkCase> rows;
    rows.push_back({"canonical", WavBuilder().fmt(2, 16, 22050).data(pcm).bytes(), 44, 32});
    rows.push_back({"fmt of 18 bytes", WavBuilder().fmtSized(2, 16, 22050, 18).data(pcm).bytes(), 46, 32});
    rows.push_back({"list chunk first",
                    WavBuilder().chunk("LIST", std::string(26, 'x')).fmt(2, 16, 22050).data(pcm).bytes(), 78, 32});
    rows.push_back(
        {"odd chunk, no pad byte", WavBuilder().fmt(2, 16, 22050).chunk("junk", "abcde").data(pcm).bytes(), 57, 32});
    rows.push_back({"odd chunk and its pad byte",
                    WavBuilder().fmt(2, 16, 22050).chunk("junk", std::string("abcde\0", 6), 5).data(pcm).bytes(), 58,
                    32});
    rows.push_back({"odd list chunk and its pad byte first",
                    WavBuilder().chunk("LIST", std::string("INFOa\0", 6), 5).fmt(2, 16, 22050).data(pcm).bytes(), 58,
                    32});
    rows.push_back({"1-byte unknown chunk before fmt",
                    WavBuilder().chunk("junk", "x").fmt(2, 16, 22050).data(pcm).bytes(), 53, 32});
    rows.push_back({"extensible layout, PCM", WavBuilder().fmtExtensible(2, 16, 22050).data(pcm).bytes(), 68, 32});
    // A fmt body of 300 bytes puts data at 12 + 8 + 300 + 8 = 328.
    rows.push_back({"fmt longer than 128 bytes", WavBuilder().fmtSized(2, 16, 22050, 300).data(pcm).bytes(),
                    12 + 8 + 300 + 8, 32});
    // A data size larger than the bytes present, either the streamed 0xFFFFFFFF or 1000, is
    // reported as the 32 bytes the file holds.
    rows.push_back(
        {"streamed size 0xFFFFFFFF", WavBuilder().fmt(2, 16, 22050).chunk("data", pcm, 0xFFFFFFFFu).bytes(), 44, 32});
    rows.push_back({"size beyond the file", WavBuilder().fmt(2, 16, 22050).chunk("data", pcm, 1000).bytes(), 44, 32});
    return rows;
}

TEST(WavChunks, DataOffsetAndSizeTable) {
    for (const ChunkCase& row : chunkCases()) {
        SCOPED_TRACE(row.name);
        Stream s(row.file);
        AudioReader r(&s.in, io::FILEFORMAT_WAV);
        EXPECT_EQ(row.dataSize, r.dataSize());
        EXPECT_EQ(1, r.audioFormat());
        EXPECT_EQ(16, r.bitsPerSample());
        EXPECT_EQ(2, r.channels());
        EXPECT_EQ(22050, r.sampleRate());
        const std::string data = readAll(r, 0, 64);
        // Asking for 64 bytes yields only dataSize bytes, so reads stop at the end of the data.
        EXPECT_EQ(row.file.substr(size_t(row.dataOffset), size_t(row.dataSize)), data);
    }
}

// With two fmt chunks, the fields of the second are the ones reported.
TEST(WavChunks, LaterFmtOverwritesEarlier) {
    Stream s(WavBuilder().fmt(1, 8, 8000).fmt(2, 16, 44100).data("abcd").bytes());
    AudioReader r(&s.in, io::FILEFORMAT_WAV);
    EXPECT_EQ(2, r.channels());
    EXPECT_EQ(44100, r.sampleRate());
}

struct ErrorCase {
    const char* name;
    std::string file;
    io::FileFormat format;
    std::string message;
    bool isIOException;
};

// Each row gives the exact message and which handler must catch it. isIOException is true for
// io::IOException and false for lang::Exception.
TEST(WavErrors, MessagesTable) {
    const std::vector<ErrorCase> rows = {
        {"ten bytes", std::string("RIFF\0\0\0\0WA", 10), io::FILEFORMAT_WAV,
         "Failed to read 12 bytes from ByteArrayInputStream", true},
        {"not RIFF", std::string("RIFX\0\0\0\0WAVE", 12), io::FILEFORMAT_WAV,
         "Only RIFF/WAVE sounds are currently supported", false},
        {"not WAVE", std::string("RIFF\0\0\0\0AVI ", 12), io::FILEFORMAT_WAV,
         "Only RIFF/WAVE sounds are currently supported", false},
        {"float samples", WavBuilder().fmt(1, 32, 8000, 3).data("abcd").bytes(), io::FILEFORMAT_WAV,
         "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3", false},
        {"extensible layout, float samples", WavBuilder().fmtExtensible(2, 32, 22050, 3).data("abcd").bytes(),
         io::FILEFORMAT_WAV, "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0xfffe", false},
        {"extensible layout without its sub-format", WavBuilder().fmtExtensible(2, 16, 22050, 1, 18).data("ab").bytes(),
         io::FILEFORMAT_WAV, "Failed to read 40 bytes from ByteArrayInputStream", true},
        {"data before fmt", WavBuilder().data("abcd").fmt(1, 8, 8000).bytes(), io::FILEFORMAT_WAV,
         "Missing fmt chunk before data chunk in wav file", false},
        {"cut chunk header", WavBuilder().fmt(1, 8, 8000).bytes() + "dat", io::FILEFORMAT_WAV,
         "Failed to read 8 bytes from ByteArrayInputStream", true},
        {"fmt too short for its fields", WavBuilder().fmtSized(1, 8, 8000, 10).data("ab").bytes(), io::FILEFORMAT_WAV,
         "Failed to read 16 bytes from ByteArrayInputStream", true},
        {"fmt cut by the end of file", WavBuilder().fmt(1, 8, 8000).bytes().substr(0, 30), io::FILEFORMAT_WAV,
         "Failed to read 16 bytes from ByteArrayInputStream", true},
        {"a PNG name", WavBuilder().fmt(1, 8, 8000).bytes(), io::FILEFORMAT_PNG,
         "Unsupported audio file format while reading ByteArrayInputStream", true},
        {"RIFF header only", std::string("RIFF\4\0\0\0WAVE", 12), io::FILEFORMAT_WAV,
         "Missing data chunk in wav file ByteArrayInputStream", true},
        {"no data chunk", WavBuilder().fmt(2, 16, 22050).bytes(), io::FILEFORMAT_WAV,
         "Missing data chunk in wav file ByteArrayInputStream", true},
        {"skipped chunk claims 4 GB", WavBuilder().fmt(2, 16, 22050).chunk("junk", "ab", 0xFFFFFFF0u).bytes(),
         io::FILEFORMAT_WAV, "Missing data chunk in wav file ByteArrayInputStream", true},
        {"24 bits", WavBuilder().fmt(2, 24, 22050).data("abcdef").bytes(), io::FILEFORMAT_WAV,
         "Unsupported WAV format in ByteArrayInputStream: 2 channels, 24 bits, 22050 samples per second", true},
        {"no channels", WavBuilder().fmt(0, 16, 22050).data("ab").bytes(), io::FILEFORMAT_WAV,
         "Unsupported WAV format in ByteArrayInputStream: 0 channels, 16 bits, 22050 samples per second", true},
        {"three channels", WavBuilder().fmt(3, 8, 22050).data("abc").bytes(), io::FILEFORMAT_WAV,
         "Unsupported WAV format in ByteArrayInputStream: 3 channels, 8 bits, 22050 samples per second", true},
        {"negative rate", WavBuilder().fmt(1, 16, -22050).data("ab").bytes(), io::FILEFORMAT_WAV,
         "Unsupported WAV format in ByteArrayInputStream: 1 channels, 16 bits, -22050 samples per second", true},
        {"rate 0", WavBuilder().fmt(1, 16, 0).data("ab").bytes(), io::FILEFORMAT_WAV,
         "Unsupported WAV format in ByteArrayInputStream: 1 channels, 16 bits, 0 samples per second", true},
    };
    // The handlers are tried in order: io::IOException first, then lang::Exception.
    for (const ErrorCase& row : rows) {
        SCOPED_TRACE(row.name);
        Stream s(row.file);
        try {
            // The rows with an extensible layout show that the format tag 0xfffe, not the
            // sub-format, goes in the non-PCM message. Without its sub-format, the extensible fmt
            // fails reading its 40 bytes. A skipped chunk that claims to run past the end of the
            // file is reported as a missing data chunk.
            AudioReader r(&s.in, row.format);
            ADD_FAILURE() << "no exception";
        } catch (const io::IOException& e) {
            EXPECT_TRUE(row.isIOException);
            EXPECT_EQ(row.message, messageOf(e));
        } catch (const lang::Exception& e) {
            EXPECT_FALSE(row.isIOException);
            EXPECT_EQ(row.message, messageOf(e));
        }
    }
}

// 50 mono 16-bit frames make 100 bytes of data.
TEST(WavData, ReadsAtOffsetsAndPastTheEnd) {
    const std::string pcm = testsupport::rampPcm16(50, 1);
    Stream s(WavBuilder().fmt(1, 16, 8000).data(pcm).bytes());
    AudioReader r(&s.in, io::FILEFORMAT_WAV);
    char buf[16];

    // Any order: every read seeks.
    EXPECT_EQ(pcm.substr(90, 10), readAll(r, 90, 10));
    EXPECT_EQ(pcm.substr(0, 10), readAll(r, 0, 10));
    // Only the 5 bytes left after offset 95 come back, though 100 were asked for.
    EXPECT_EQ(pcm.substr(95), readAll(r, 95, 100));
    // At or past the end, with a negative count or with a negative offset, readData returns 0.
    EXPECT_EQ(0, r.readData(buf, 100, 16));
    EXPECT_EQ(0, r.readData(buf, 5000, 16));
    EXPECT_EQ(0, r.readData(buf, 0, -4));
    EXPECT_EQ(0, r.readData(buf, -8, 16));
}

// Raw PCM has no header: the configuration gives the layout and the whole stream is the data.
TEST(RawPcm, LayoutFromConfiguration) {
    const std::string pcm(88200, '\x11');
    Stream s(pcm);
    AudioReader r(&s.in, audio::AudioConfiguration(2, 16, 22050));
    EXPECT_EQ(1, r.audioFormat());
    EXPECT_EQ(4, r.blockAlign());
    // 22050 frames per second times 4 bytes per frame is 88200.
    EXPECT_EQ(88200, r.byteRate());
    EXPECT_EQ(88200, r.dataSize());
    // Reading 200 bytes from 88100 gives only the last 100 bytes.
    EXPECT_EQ(pcm.substr(0, 100), readAll(r, 88100, 200));
}

} // namespace
