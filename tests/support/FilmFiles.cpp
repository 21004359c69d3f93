#include "support/FilmFiles.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>

namespace testsupport {

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// A Matroska element of one byte of identity with an unsigned value in as
// few bytes as hold it; empty when the value needs more than bytes.
std::string element(unsigned char id, int value, size_t bytes) {
    std::string digits;
    for (unsigned v = static_cast<unsigned>(value); v != 0; v >>= 8)
        digits.insert(digits.begin(), char(v & 0xFF));
    if (digits.size() > bytes)
        return {};
    digits.insert(0, bytes - digits.size(), '\0');
    return std::string(1, char(id)) + char(0x80 | bytes) + digits;
}

size_t valueBytes(int value) {
    size_t n = 1;
    while (value >> (8 * n))
        ++n;
    return n;
}

} // namespace

bool makeFilm(const std::string& path, const FilmSpec& film) { return makeFilms({{path, film}}); }

bool makeFilms(const std::vector<FilmFile>& films) {
    std::string inputs;
    std::string outputs;
    int input = 0;
    for (const FilmFile& file : films) {
        const FilmSpec& film = file.spec;
        const std::string& path = file.path;
        std::string maps;
        if (!film.colours.empty()) {
            std::string pictures;
            std::uint32_t random = 1;
            for (std::uint32_t colour : film.colours)
                for (int i = 0; i < film.width * film.height; ++i) {
                    if (film.noise)
                        colour = random = random * 1664525u + 1013904223u;
                    pictures += {char(colour >> 16), char(colour >> 8), char(colour)};
                }
            writeFile(path + ".rgb", pictures);
            inputs += " -f rawvideo -pix_fmt rgb24 -s " + std::to_string(film.width) + "x" +
                      std::to_string(film.height) + " -r " + std::to_string(film.fps) + " -i '" + path + ".rgb'";
            maps += " -map " + std::to_string(input++) + ":v";
            maps += " -c:v " + film.pictureCodec + " -threads 1";
            // Near lossless, and every picture shown: no hidden reference pictures.
            if (film.pictureCodec == "libvpx")
                maps += " -crf 4 -qmin 0 -qmax 8 -b:v 2M -auto-alt-ref 0";
            // Through 4:4:4: libswscale's direct conversion from RGB to 4:2:0
            // gets the last colour samples of odd sizes wrong.
            std::string filters = "format=yuv444p,format=yuv420p";
            if (film.jumpSeconds != 0)
                filters += ",setpts='if(eq(N,0),PTS,PTS+" + std::to_string(film.jumpSeconds) + "/TB)'";
            // An input's offset does not reach the pictures' stamps: the encoder starts them at 0.
            if (film.soundLateSeconds < 0)
                filters += ",setpts=PTS+" + std::to_string(-film.soundLateSeconds) + "/TB";
            maps += " -vf \"" + filters + "\"";
        }
        if (!film.pcm.empty()) {
            writeFile(path + ".pcm", film.pcm);
            if (film.soundLateSeconds > 0)
                inputs += " -itsoffset " + std::to_string(film.soundLateSeconds);
            inputs += " -f s16le -ar " + std::to_string(film.rate) + " -ac " + std::to_string(film.channels) + " -i '" +
                      path + ".pcm'";
            maps += " -map " + std::to_string(input++) + ":a -c:a " + film.soundCodec;
        }
        if (film.startSeconds != 0)
            maps += " -output_ts_offset " + std::to_string(film.startSeconds);
        outputs += maps + " -f " + film.container + " '" + path + "'";
    }
    const std::string cmd = "ffmpeg -v error -y" + inputs + outputs;
    return std::system(cmd.c_str()) == 0;
}

bool breakKeyFrames(const std::string& path) {
    std::string bytes = TempDir::read(path);
    // A key frame's three bytes of frame tag are followed by 9d 01 2a.
    static const std::string startCode("\x9d\x01\x2a", 3);
    bool broken = false;
    for (size_t at = bytes.find(startCode); at != std::string::npos; at = bytes.find(startCode, at + 1)) {
        bytes[at] = 0;
        broken = true;
    }
    writeFile(path, bytes);
    return broken;
}

bool setHeaderSize(const std::string& path, int width, int height, int newWidth, int newHeight) {
    // PixelWidth (b0) and PixelHeight (ba) follow each other in the track's video settings.
    const std::string was = element(0xB0, width, valueBytes(width)) + element(0xBA, height, valueBytes(height));
    const std::string wanted = element(0xB0, newWidth, valueBytes(width));
    const std::string wantedHeight = element(0xBA, newHeight, valueBytes(height));
    std::string bytes = TempDir::read(path);
    const size_t at = bytes.find(was);
    if (at == std::string::npos || wanted.empty() || wantedHeight.empty())
        return false;
    bytes.replace(at, was.size(), wanted + wantedHeight);
    writeFile(path, bytes);
    return true;
}

} // namespace testsupport
