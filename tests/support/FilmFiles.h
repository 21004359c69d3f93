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
    // Pictures of random pixels instead, one for each colour: they compress
    // to about their size.
    bool noise = false;
    // The pictures after the first are stamped this many seconds later.
    double jumpSeconds = 0;
    // Every stamp begins this many seconds late.
    double startSeconds = 0;
    // The sound's stamps begin this many seconds after the pictures' (before them when negative).
    double soundLateSeconds = 0;
    // 16-bit PCM, channels interleaved; a silent film when empty.
    std::string pcm;
    int channels = 2;
    int rate = 22050;
    // The encoders and the container, as the ffmpeg command line names them.
    std::string pictureCodec = "libvpx";
    std::string soundCodec = "pcm_s16le";
    std::string container = "matroska";
};

struct FilmFile {
    std::string path;
    FilmSpec spec;
};

// Writes the film with the ffmpeg command line: by default VP8 pictures
// (colours come back within a few steps) and 16-bit PCM sound (the very
// samples) in Matroska. False when ffmpeg is missing or fails.
bool makeFilm(const std::string& path, const FilmSpec& film);
// The same for many films in one run of ffmpeg, which takes much of a second to start.
bool makeFilms(const std::vector<FilmFile>& films);

// Breaks the start code of every VP8 key frame in the file, which the
// decoder then refuses. False when the file holds none.
bool breakKeyFrames(const std::string& path);

// Changes the picture size that a Matroska file's header states from
// width x height to the other size, each number written in as many bytes as
// before. False when the header holds no such size or the new one does not fit.
bool setHeaderSize(const std::string& path, int width, int height, int newWidth, int newHeight);

} // namespace testsupport
