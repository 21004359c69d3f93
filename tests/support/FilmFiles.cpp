#include "support/FilmFiles.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>

namespace testsupport {

bool makeFilm(const std::string& path, const FilmSpec& film) {
    std::string inputs;
    std::string codecs;
    if (!film.colours.empty()) {
        std::string pictures;
        for (std::uint32_t colour : film.colours)
            for (int i = 0; i < film.width * film.height; ++i)
                pictures += {char(colour >> 16), char(colour >> 8), char(colour)};
        std::ofstream(path + ".rgb", std::ios::binary).write(pictures.data(), std::streamsize(pictures.size()));
        inputs += " -f rawvideo -pix_fmt rgb24 -s " + std::to_string(film.width) + "x" + std::to_string(film.height) +
                  " -r " + std::to_string(film.fps) + " -i '" + path + ".rgb'";
        // Near lossless, and every picture shown: no hidden reference pictures.
        codecs += " -c:v libvpx -crf 4 -qmin 0 -qmax 8 -b:v 2M -auto-alt-ref 0 -threads 1";
    }
    if (!film.pcm.empty()) {
        std::ofstream(path + ".pcm", std::ios::binary).write(film.pcm.data(), std::streamsize(film.pcm.size()));
        inputs += " -f s16le -ar " + std::to_string(film.rate) + " -ac " + std::to_string(film.channels) + " -i '" +
                  path + ".pcm'";
        codecs += " -c:a pcm_s16le";
    }
    const std::string cmd = "ffmpeg -v error -y" + inputs + codecs + " -f matroska '" + path + "'";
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
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return broken;
}

} // namespace testsupport
