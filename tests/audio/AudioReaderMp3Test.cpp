#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>

#include "support/AudioFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using audio::AudioReader;

namespace {

// MP3 files made once per run from generated tones.
class Mp3Files : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        s_stereo = make("stereo", 2, 44100, 44100);
        s_mono = make("mono", 1, 22050, 11025);
        s_stereo22 = make("stereo22", 2, 22050, 22050);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    static std::string make(const std::string& name, int channels, int rate, int frames) {
        const std::string wav = s_dir->write(name + ".wav", testsupport::WavBuilder()
                                                              .fmt(channels, 16, rate)
                                                              .data(testsupport::tonePcm16(frames, channels, rate, 440))
                                                              .bytes());
        const std::string mp3 = s_dir->file(name + ".mp3");
        EXPECT_TRUE(testsupport::encodeMp3(wav, mp3)) << "lame failed";
        return mp3;
    }

    // The whole sound, read front to back in pieces of the given size.
    static std::string straightDecode(AudioReader& r, int piece) {
        std::string all;
        std::vector<char> buf(static_cast<size_t>(piece));
        for (;;) {
            const int n = r.readData(buf.data(), int(all.size()), piece);
            if (n <= 0)
                return all;
            all.append(buf.data(), size_t(n));
        }
    }

    static testsupport::TempDir* s_dir;
    static std::string s_stereo;
    static std::string s_mono;
    static std::string s_stereo22;
};

testsupport::TempDir* Mp3Files::s_dir = nullptr;
std::string Mp3Files::s_stereo;
std::string Mp3Files::s_mono;
std::string Mp3Files::s_stereo22;

TEST_F(Mp3Files, ProbeReportsTheDecoderFormat) {
    io::FileInputStream in(s_stereo.c_str());
    AudioReader r(&in, io::FILEFORMAT_MP3);
    EXPECT_EQ(2, r.channels());
    EXPECT_EQ(44100, r.sampleRate());
    EXPECT_EQ(16, r.bitsPerSample());
    EXPECT_EQ(-1, r.dataSize());
    EXPECT_EQ(0, r.byteRate());
    EXPECT_EQ(0, r.blockAlign());
    EXPECT_EQ(0, r.audioFormat());
}

TEST_F(Mp3Files, SequentialDecodeRepeatsAfterRewind) {
    io::FileInputStream in(s_stereo.c_str());
    AudioReader r(&in, io::FILEFORMAT_MP3);
    const std::string first = straightDecode(r, 4096);
    // About one second of stereo 16-bit sound, and not silence.
    EXPECT_GT(first.size(), size_t(44100 * 4 * 9 / 10));
    EXPECT_NE(std::string(first.size(), '\0'), first);
    // Reading at 0 after the end starts the sound over.
    EXPECT_EQ(first, straightDecode(r, 4096));
}

// Two instances of one streamed clip share its reader: each read seeks to its own
// cursor. MPEG-1 and MPEG-2 streams, whose frames and bit reservoirs differ.
TEST_F(Mp3Files, InterleavedCursorsMatchTheStraightDecode) {
    for (const std::string* file : {&s_stereo, &s_mono, &s_stereo22}) {
        SCOPED_TRACE(*file);
        std::string reference;
        {
            io::FileInputStream in(file->c_str());
            AudioReader r(&in, io::FILEFORMAT_MP3);
            reference = straightDecode(r, 4400);
        }
        ASSERT_FALSE(reference.empty());

        io::FileInputStream in(file->c_str());
        AudioReader r(&in, io::FILEFORMAT_MP3);
        // Whole sample frames, as the mixer asks for them.
        const int piece = 4400;
        int cursorA = 0;
        int cursorB = 0;
        int steps = 0;
        std::vector<char> buf(piece);
        while (cursorA < int(reference.size()) || cursorB < int(reference.size())) {
            // B starts late and falls behind, so each turn seeks back or forth.
            int& cursor = (steps % 2 == 0 || steps < 6) ? cursorA : cursorB;
            ++steps;
            if (cursor >= int(reference.size()))
                continue;
            const int n = r.readData(buf.data(), cursor, piece);
            ASSERT_GT(n, 0) << "at " << cursor;
            ASSERT_EQ(reference.substr(size_t(cursor), size_t(n)), std::string(buf.data(), size_t(n)))
                << "at " << cursor;
            cursor += n;
        }
        // Backward and forward seeks into the middle; 8820 is frame 2205 of the
        // stereo sound and frame 4410 of the mono one.
        for (int offset : {17640, 4400, 8820, 13200}) {
            const int n = r.readData(buf.data(), offset, piece);
            ASSERT_GT(n, 0);
            EXPECT_EQ(reference.substr(size_t(offset), size_t(n)), std::string(buf.data(), size_t(n)));
        }
    }
}

TEST_F(Mp3Files, ReadersShareTheLibrary) {
    // The second reader outlives the first: the library must stay set up for it.
    auto in1 = std::make_unique<io::FileInputStream>(s_mono.c_str());
    auto first = std::make_unique<AudioReader>(in1.get(), io::FILEFORMAT_MP3);
    io::FileInputStream in2(s_mono.c_str());
    AudioReader second(&in2, io::FILEFORMAT_MP3);
    first.reset();
    char buf[1024];
    EXPECT_GT(second.readData(buf, 0, sizeof(buf)), 0);
}

TEST_F(Mp3Files, BrokenFilesFailWhileProbing) {
    const std::string good = testsupport::TempDir::read(s_mono);
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"empty", ""},
        {"noise", std::string(5000, '\x5a')},
        {"cut inside its first frame", good.substr(0, 3)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        io::ByteArrayInputStream in(row.second.data(), int(row.second.size()));
        try {
            AudioReader r(&in, io::FILEFORMAT_MP3);
            ADD_FAILURE() << "no exception";
        } catch (const io::IOException& e) {
            EXPECT_STREQ("Failed to read MP3 header while reading ByteArrayInputStream",
                         e.getMessage().format().c_str());
        }
    }
    // A failed probe gives the library back: a good file still decodes afterwards.
    io::FileInputStream in(s_mono.c_str());
    AudioReader r(&in, io::FILEFORMAT_MP3);
    char buf[512];
    EXPECT_GT(r.readData(buf, 0, sizeof(buf)), 0);
}

} // namespace
