#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>

#include "support/AudioFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using audio::AudioReader;

namespace {

// "" when the bytes are the same, else where they first differ (not thousands of
// bytes of PCM in the failure message).
std::string difference(const std::string& expected, const std::string& actual) {
    const auto at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (at.first == expected.end() && at.second == actual.end())
        return "";
    return std::to_string(expected.size()) + " bytes expected, " + std::to_string(actual.size()) +
           " read; first difference at byte " + std::to_string(at.first - expected.begin());
}

// Counts the bytes read from the file: how much decoding the reads have cost.
class CountingFileStream : public io::FileInputStream {
public:
    using io::FileInputStream::FileInputStream;
    int read(void* data, int size) override {
        const int n = io::FileInputStream::read(data, size);
        bytesRead += n > 0 ? n : 0;
        return n;
    }
    long bytesRead = 0;
};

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

    static std::string make(const std::string& name, int channels, int rate, int frames,
                            const std::string& lameArgs = "") {
        const std::string mp3 = s_dir->file(name + ".mp3");
        EXPECT_TRUE(testsupport::encodeToneMp3(mp3, channels, rate, frames, lameArgs)) << "lame failed";
        return mp3;
    }

    // The whole sound, read front to back in pieces of the given size.
    static std::string straightDecode(const std::string& file, int piece = 4400) {
        io::FileInputStream in(file.c_str());
        AudioReader r(&in, io::FILEFORMAT_MP3);
        return straightDecode(r, piece);
    }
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

// Two instances of one streamed clip share its reader: each reads at its own
// cursor, and the two cost about one decode each, not a decode from the start
// at every turn. MPEG-1 and MPEG-2 streams, whose frames and bit reservoirs differ,
// and a short stream whose first frame is followed by a gap: libmpg123 passes it
// over as a false sync, and only the end of the stream lets the last frame through.
TEST_F(Mp3Files, InterleavedCursorsMatchTheStraightDecode) {
    const std::string frames = testsupport::TempDir::read(make("false-sync-source", 1, 44100, 4410, "-t"));
    const std::string first = testsupport::firstMp3Frames(frames, 1);
    const std::string second = testsupport::firstMp3Frames(frames, 2).substr(first.size());
    const std::pair<const char*, std::string> rows[] = {
        {"stereo", s_stereo},
        {"mono", s_mono},
        {"stereo 22 kHz", s_stereo22},
        {"false sync, then the last frame", s_dir->write("false-sync.mp3", first + std::string(50, '\0') + second)},
    };
    for (const auto& [name, file] : rows) {
        SCOPED_TRACE(name);
        const std::string reference = straightDecode(file);
        ASSERT_FALSE(reference.empty());

        CountingFileStream in(file.c_str());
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
            ASSERT_EQ("", difference(reference.substr(size_t(cursor), size_t(n)), std::string(buf.data(), size_t(n))))
                << "at " << cursor;
            cursor += n;
        }
        const long fileSize = long(testsupport::TempDir::read(file).size());
        EXPECT_LE(in.bytesRead, 2 * fileSize + 4096);
        // Backward and forward seeks into the middle; 8820 is frame 2205 of the
        // stereo sound and frame 4410 of the mono one.
        for (int offset : {17640, 4400, 8820, 13200}) {
            if (offset >= int(reference.size()))
                continue;
            const int n = r.readData(buf.data(), offset, piece);
            ASSERT_GT(n, 0);
            EXPECT_EQ("", difference(reference.substr(size_t(offset), size_t(n)), std::string(buf.data(), size_t(n))));
        }
    }
}

// Eight plays of one sound each keep a decoder; a ninth from the start takes
// the least recently used one back to the start, with none of the stream it
// had read ahead.
TEST_F(Mp3Files, ANinthPlayRestartsADecoderFromTheStart) {
    const std::string reference = straightDecode(s_stereo);
    io::FileInputStream in(s_stereo.c_str());
    AudioReader r(&in, io::FILEFORMAT_MP3);
    std::vector<char> buf(4400);
    for (int play = 0; play < 9; ++play) {
        const int n = r.readData(buf.data(), 0, int(buf.size()));
        ASSERT_EQ(int(buf.size()), n) << "play " << play;
        ASSERT_EQ("", difference(reference.substr(0, buf.size()), std::string(buf.data(), buf.size())))
            << "play " << play;
    }
}

// libmpg123 trims an encoder-tagged stream's delay and padding: a read that starts
// inside the trimmed last frame still gives the bytes of the straight decode.
TEST_F(Mp3Files, ReadsNearTheEndOfAGaplessStream) {
    const std::string reference = straightDecode(s_stereo);
    const int size = int(reference.size());
    const struct {
        const char* name;
        int offset;
    } rows[] = {
        {"last sample frame", size - 4},
        {"inside the last MPEG frame", size - 400},
        {"one MPEG frame from the end", size - 1152 * 4},
        {"the end", size},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        io::FileInputStream in(s_stereo.c_str());
        AudioReader r(&in, io::FILEFORMAT_MP3);
        std::vector<char> buf(8192);
        const int n = r.readData(buf.data(), row.offset, int(buf.size()));
        EXPECT_EQ("", difference(reference.substr(size_t(row.offset)), std::string(buf.data(), size_t(n > 0 ? n : 0))));
    }
}

// A stream whose channel count or rate changes part way (concatenated encodings)
// is decoded in the layout of its first frame, libmpg123 converting the rest.
TEST_F(Mp3Files, LaterLayoutsAreConvertedToTheFirst) {
    struct Part {
        int channels;
        int rate;
    };
    struct Row {
        const char* name;
        std::vector<Part> parts;
    };
    const Row rows[] = {
        {"mono, stereo, mono", {{1, 44100}, {2, 44100}, {1, 44100}}},
        {"stereo, mono", {{2, 44100}, {1, 44100}}},
        {"44.1 kHz, 48 kHz", {{1, 44100}, {1, 48000}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Part first = row.parts.front();
        std::string joined;
        std::string firstDecode;
        // Sample frames the whole stream should give in the first layout.
        double expectedFrames = 0;
        for (size_t i = 0; i < row.parts.size(); ++i) {
            const Part part = row.parts[i];
            // Untagged, so that the first part's length tag does not end the stream.
            const std::string mp3 = make("part" + std::to_string(i), part.channels, part.rate, part.rate / 4, "-t");
            const std::string decoded = straightDecode(mp3);
            if (i == 0)
                firstDecode = decoded;
            expectedFrames += double(decoded.size()) / (2 * part.channels) * first.rate / part.rate;
            joined += testsupport::TempDir::read(mp3);
        }
        const std::string file = s_dir->write("joined.mp3", joined);

        io::FileInputStream in(file.c_str());
        AudioReader r(&in, io::FILEFORMAT_MP3);
        EXPECT_EQ(first.channels, r.channels());
        EXPECT_EQ(first.rate, r.sampleRate());
        const std::string all = straightDecode(r, 4096);
        EXPECT_EQ("", difference(firstDecode, all.substr(0, firstDecode.size())));
        // Resampling may round each converted part by a sample frame.
        EXPECT_NEAR(expectedFrames, double(all.size()) / (2 * first.channels), double(row.parts.size()));
        // Any read, wherever it starts, is part of that one decode.
        for (int offset : {int(all.size()) - 8192, 4096, int(firstDecode.size()) + 2048}) {
            std::vector<char> buf(4096);
            const int n = r.readData(buf.data(), offset, int(buf.size()));
            const std::string got(buf.data(), size_t(n > 0 ? n : 0));
            EXPECT_EQ("", difference(all.substr(size_t(offset), buf.size()), got)) << "at " << offset;
        }
    }
}

// Encoded files joined byte for byte, each with its encoder's tag, as a player
// would receive them: the whole stream decodes in the first part's layout, no
// part of any later one lost.
TEST_F(Mp3Files, JoinedTaggedFilesDecodeWhole) {
    struct Row {
        const char* name;
        std::vector<int> channels;
    };
    const Row rows[] = {
        {"mono, stereo", {1, 2}},
        {"mono, stereo, mono", {1, 2, 1}},
        {"stereo, mono", {2, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string joined;
        size_t expectedFrames = 0;
        for (size_t i = 0; i < row.channels.size(); ++i) {
            const std::string mp3 = make("tagged" + std::to_string(i), row.channels[i], 44100, 22050 + 11025 * int(i));
            expectedFrames += straightDecode(mp3).size() / size_t(2 * row.channels[i]);
            joined += testsupport::TempDir::read(mp3);
        }
        const std::string file = s_dir->write("joined-tagged.mp3", joined);
        io::FileInputStream in(file.c_str());
        AudioReader r(&in, io::FILEFORMAT_MP3);
        EXPECT_EQ(row.channels.front(), r.channels());
        // The later parts' encoder delay and padding are not trimmed: up to
        // three MPEG frames of 1152 samples each.
        const size_t frames = straightDecode(r, 4096).size() / size_t(2 * row.channels.front());
        EXPECT_GE(frames, expectedFrames);
        EXPECT_LE(frames, expectedFrames + 3 * 1152 * (row.channels.size() - 1));
    }
}

// The smallest stream: a single frame, which the probe finds without the
// header of a next frame to confirm it, whichever tags stand around it. Read
// again after a read past its end, it gives the same sound.
TEST_F(Mp3Files, OneFrameDecodesWhateverItsTags) {
    const std::string untagged = make("one-frame-source", 2, 44100, 4410, "-t");
    const std::string one = testsupport::firstMp3Frames(testsupport::TempDir::read(untagged), 1);
    ASSERT_GT(one.size(), 100u);
    const std::string title = "one frame";
    const std::pair<const char*, std::string> rows[] = {
        {"no tag", one},
        {"ID3v2 before", testsupport::id3v2Tag(title) + one},
        {"ID3v1 after", one + testsupport::id3v1Tag(title)},
        {"APE after", one + testsupport::apeTag(title)},
        {"APE and ID3v1 after", one + testsupport::apeTag(title) + testsupport::id3v1Tag(title)},
    };
    std::string reference;
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        io::ByteArrayInputStream in(bytes.data(), int(bytes.size()));
        AudioReader r(&in, io::FILEFORMAT_MP3);
        EXPECT_EQ(2, r.channels());
        const std::string sound = straightDecode(r, 4096);
        EXPECT_EQ(1152u * 4, sound.size());
        if (reference.empty())
            reference = sound;
        EXPECT_EQ("", difference(reference, sound));
        std::vector<char> buf(8192);
        EXPECT_EQ(0, r.readData(buf.data(), 100000, 64));
        const int n = r.readData(buf.data(), 15, int(buf.size()));
        EXPECT_EQ("", difference(reference.substr(15), std::string(buf.data(), size_t(std::max(n, 0)))));
    }
}

// A frame that fails to decode is skipped and the sound goes on: its length
// never depends on how much each read asks for. Untagged, as the MPEG
// compliance streams are.
TEST_F(Mp3Files, ReadSizesGiveTheSameSound) {
    const std::string untagged = make("untagged", 2, 44100, 44100, "-t");
    const std::string clean = testsupport::TempDir::read(untagged);
    const size_t cleanLength = straightDecode(untagged).size();
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"clean", clean},
        {"decoding error mid-stream", testsupport::withDecodingError(clean)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        const std::string file = s_dir->write("read-sizes.mp3", row.second);
        const std::string by4096 = straightDecode(file, 4096);
        EXPECT_EQ("", difference(by4096, straightDecode(file, 4608)));
        // At most the two frames around the error are lost.
        EXPECT_GE(by4096.size(), cleanLength - 2 * 1152 * 4);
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
