#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A film for the tests: solid colours, one per picture, and optional sound.
struct FilmSpec {
    int width = 64;
    int height = 36;
    int fps = 30;
    // 0xRRGGBB, one per picture; none for sound alone.
    std::vector<std::uint32_t> colours;
    // 16-bit PCM, channels interleaved; a silent film when empty.
    std::string pcm;
    int channels = 2;
    int rate = 22050;
};

// Writes the film with the ffmpeg command line: VP8 pictures (colours come
// back within a few steps) and 16-bit PCM sound (the very samples) in
// Matroska. False when ffmpeg is missing or fails.
bool makeFilm(const std::string& path, const FilmSpec& film);

// Breaks the start code of every VP8 key frame in the file, which the
// decoder then refuses. False when the file holds none.
bool breakKeyFrames(const std::string& path);

} // namespace testsupport
