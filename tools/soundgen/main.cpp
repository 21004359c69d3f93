// soundgen: synthesises the game's sounds from a text description, one
// 16-bit mono WAV file at 22050 Hz per sound.
//
//   soundgen DESCRIPTION OUTDIR
//
// Lines (those starting with "#" are comments): "sound NAME SECONDS" starts a
// silent sound that becomes OUTDIR/NAME.wav; the lines after it add voices:
//   voice WAVE F0 F1 START LENGTH VOLUME DECAY
//   notes WAVE START BEAT VOLUME DECAY NOTE...
// WAVE is sine, square, triangle, saw or noise. A voice sweeps from F0 to F1
// Hz over LENGTH seconds (for noise they are the cut-off of its low-pass
// filter); a notes line plays one note per BEAT seconds, each a voice, a note
// being a name and octave (C4, F#5, Bb3) or "-" for a rest. VOLUME is 0 to
// 1; DECAY fades a voice by that factor per second (0 keeps it level). The
// sum is clipped to 16 bits. Exit status 0, 1 on a bad line or a file that
// cannot be written, 2 on a usage error.
#include "description/Description.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 22050;
// Every voice fades in and out over this long, so it starts and stops without a click.
constexpr double EDGE = 0.004;

using description::fail;
using description::number;

enum class Wave { SINE, SQUARE, TRIANGLE, SAW, NOISE };

Wave wave(std::istringstream& in) {
    std::string word;
    in >> word;
    if (word == "sine")
        return Wave::SINE;
    if (word == "square")
        return Wave::SQUARE;
    if (word == "triangle")
        return Wave::TRIANGLE;
    if (word == "saw")
        return Wave::SAW;
    if (word == "noise")
        return Wave::NOISE;
    fail("a wave is sine, square, triangle, saw or noise");
}

// The frequency of a note name such as A4 (440 Hz), C#5 or Bb3.
double noteFrequency(const std::string& note) {
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G')
        fail("\"" + note + "\" is not a note");
    int semitone = semitones[note[0] - 'A'];
    size_t i = 1;
    if (note[i] == '#' || note[i] == 'b')
        semitone += note[i++] == '#' ? 1 : -1;
    if (i + 1 != note.size() || note[i] < '0' || note[i] > '8')
        fail("\"" + note + "\" is not a note");
    const int midi = 12 * (note[i] - '0' + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

class Sound {
public:
    explicit Sound(double seconds) : m_samples(static_cast<size_t>(seconds * RATE), 0.0) {}

    void voice(Wave w, double f0, double f1, double start, double length, double volume, double decay) {
        const long first = std::lround(start * RATE);
        const long count = std::lround(length * RATE);
        double phase = 0, low = 0;
        for (long i = 0; i < count && first + i < static_cast<long>(m_samples.size()); ++i) {
            if (first + i < 0)
                continue;
            const double t = static_cast<double>(i) / RATE;
            const double f = f0 + (f1 - f0) * t / length;
            phase += f / RATE;
            phase -= std::floor(phase);
            double v = 0;
            switch (w) {
            case Wave::SINE:
                v = std::sin(2 * M_PI * phase);
                break;
            case Wave::SQUARE:
                v = phase < 0.5 ? 0.7 : -0.7;
                break;
            case Wave::TRIANGLE:
                v = 4 * std::fabs(phase - 0.5) - 1;
                break;
            case Wave::SAW:
                v = 2 * phase - 1;
                break;
            case Wave::NOISE: {
                m_seed = m_seed * 1664525u + 1013904223u;
                const double white = static_cast<double>(m_seed >> 8) / (1 << 23) - 1;
                // A one-pole low-pass: lower cut-offs rumble, higher ones hiss.
                const double k = 1 - std::exp(-2 * M_PI * f / RATE);
                low += k * (white - low);
                v = low * std::min(4.0, 1 / std::sqrt(k));
                break;
            }
            }
            const double edge = std::min({1.0, t / EDGE, (length - t) / EDGE});
            m_samples[first + i] += v * volume * edge * (decay > 0 ? std::exp(-decay * t) : 1.0);
        }
    }

    void write(const std::string& path) const {
        std::string pcm;
        for (double s : m_samples) {
            const int16_t v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767));
            pcm.push_back(static_cast<char>(v & 0xFF));
            pcm.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
        std::string file = "RIFF" + le(36 + static_cast<uint32_t>(pcm.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
                           le(1, 2) + le(RATE, 4) + le(RATE * 2, 4) + le(2, 2) + le(16, 2) + "data" +
                           le(static_cast<uint32_t>(pcm.size()), 4) + pcm;
        std::ofstream out(path, std::ios::binary);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        out.close();
        if (!out)
            fail("cannot write " + path);
    }

private:
    std::vector<double> m_samples;
    uint32_t m_seed = 22222;

    static std::string le(uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return s;
    }
};

void addLine(Sound& sound, const std::string& command, std::istringstream& in) {
    if (command == "voice") {
        const Wave w = wave(in);
        const double f0 = number(in), f1 = number(in), start = number(in), length = number(in);
        const double volume = number(in), decay = number(in);
        if (length <= 0)
            fail("a voice lasts longer than 0 seconds");
        sound.voice(w, f0, f1, start, length, volume, decay);
    } else if (command == "notes") {
        const Wave w = wave(in);
        double start = number(in);
        const double beat = number(in), volume = number(in), decay = number(in);
        if (beat <= 0)
            fail("a beat lasts longer than 0 seconds");
        for (std::string note; in >> note; start += beat)
            if (note != "-")
                sound.voice(w, noteFrequency(note), noteFrequency(note), start, beat, volume, decay);
    } else {
        fail("unknown line \"" + command + "\"");
    }
}

void generate(const std::string& description, const std::string& outDir) {
    std::vector<Sound> sounds;
    std::string name;
    auto finish = [&] {
        if (!sounds.empty())
            sounds.back().write(outDir + "/" + name + ".wav");
    };
    description::readLines(description, [&](const std::string& command, std::istringstream& in) {
        if (command == "sound") {
            finish();
            if (!(in >> name))
                fail("expected: sound NAME SECONDS");
            const double seconds = number(in);
            if (seconds <= 0 || seconds > 120)
                fail("a sound lasts more than 0 and at most 120 seconds");
            sounds.assign(1, Sound(seconds));
        } else if (sounds.empty()) {
            fail("\"" + command + "\" before the first sound");
        } else {
            addLine(sounds.back(), command, in);
        }
    });
    finish();
}

} // namespace

int main(int argc, char** argv) { return description::run("soundgen", argc, argv, generate); }
