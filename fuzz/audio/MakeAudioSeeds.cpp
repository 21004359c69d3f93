// Writes the seed files of the audio fuzz targets: WAV files from the test
// builders, MP3 files through lame. Run from the build as
//   make_audio_seeds <fuzz/corpus folder>
#include "support/AudioFiles.h"
#include "support/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using testsupport::WavBuilder;

namespace {

struct Seed {
    std::string name;
    std::string bytes;
};

void writeSeeds(const std::filesystem::path& folder, const std::vector<Seed>& seeds) {
    std::filesystem::create_directories(folder);
    for (const Seed& seed : seeds) {
        std::ofstream((folder / seed.name).string(), std::ios::binary)
            .write(seed.bytes.data(), std::streamsize(seed.bytes.size()));
        std::printf("%s/%s: %zu bytes\n", folder.string().c_str(), seed.name.c_str(), seed.bytes.size());
    }
}

std::vector<Seed> wavSeeds() {
    const std::string pcm = testsupport::rampPcm16(16, 2);
    return {
        {"mono-8bit", WavBuilder().fmt(1, 8, 8000).data("\x80\x90\xa0\x70").bytes()},
        {"stereo-16bit", WavBuilder().fmt(2, 16, 44100).data(pcm).bytes()},
        {"fmt-18-bytes", WavBuilder().fmtSized(2, 16, 22050, 18).data(pcm).bytes()},
        {"odd-list-padded",
         WavBuilder().chunk("LIST", std::string("INFOa\0", 6), 5).fmt(2, 16, 22050).data(pcm).bytes()},
        {"odd-chunk-unpadded", WavBuilder().fmt(2, 16, 22050).chunk("junk", "abcde").data(pcm).bytes()},
        {"streamed-size", WavBuilder().fmt(2, 16, 22050).chunk("data", pcm, 0xFFFFFFFFu).bytes()},
        {"extensible-pcm", WavBuilder().fmtExtensible(2, 16, 44100).data(pcm).bytes()},
    };
}

// Small MP3s of the kinds the reader meets: MPEG-1 and MPEG-2, with and without
// the encoder's gapless tag, streams whose layout changes part way, one with a
// decoding error, and a lone frame followed by the tags players add.
std::vector<Seed> mp3Seeds() {
    testsupport::TempDir dir;
    auto encode = [&](const std::string& name, int channels, int rate, const std::string& lameArgs) {
        const std::string path = dir.file(name + ".mp3");
        if (!testsupport::encodeToneMp3(path, channels, rate, rate / 10, lameArgs))
            std::fprintf(stderr, "lame failed for %s\n", name.c_str());
        return testsupport::TempDir::read(path);
    };
    const std::string mono = encode("mono", 1, 44100, "-t");
    const std::string stereo = encode("stereo", 2, 44100, "-t");
    return {
        {"stereo-tagged", encode("stereo-tagged", 2, 44100, "")},
        {"mono-22k", encode("mono-22k", 1, 22050, "")},
        {"mono-then-stereo", mono + stereo},
        {"44k-then-48k", mono + encode("mono-48k", 1, 48000, "-t")},
        {"decoding-error", testsupport::withDecodingError(stereo)},
        {"one-frame-then-tags",
         testsupport::firstMp3Frames(stereo, 1) + testsupport::apeTag("seed") + testsupport::id3v1Tag("seed")},
    };
}

// The seek target's reads: offsets and counts (see Mp3SeekFuzz.cpp) that go
// forwards, back to the start, into the middle and past the end.
std::string seekReads() {
    const int reads[8][2] = {{0, 4096},   {4096, 4096},  {0, 1024},    {8192, 2048},
                             {1024, 512}, {12288, 4096}, {100000, 64}, {0, 64}};
    std::string header;
    for (const auto& read : reads) {
        header.push_back(char(read[0] & 0xFF));
        header.push_back(char(read[0] >> 8 & 0xFF));
        header.push_back(char(read[0] >> 16 & 0xFF));
        header.push_back(char(read[1] / 64 - 1));
    }
    return header;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <fuzz/corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    writeSeeds(corpus / "wav_header", wavSeeds());
    const std::vector<Seed> mp3 = mp3Seeds();
    writeSeeds(corpus / "mp3_probe", mp3);
    std::vector<Seed> seek;
    for (const Seed& seed : mp3)
        seek.push_back({seed.name, seekReads() + seed.bytes});
    writeSeeds(corpus / "mp3_seek", seek);
    return 0;
}
