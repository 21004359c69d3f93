// spritegen: draws the game's sprites from a text description, one PNG per
// sprite, for datapack to pack into sheets.
//
//   spritegen DESCRIPTION OUTDIR
//
// Lines (those starting with "#" are comments): "sprite NAME WIDTH HEIGHT" starts a transparent
// picture that becomes OUTDIR/NAME.png; the lines after it paint on it in
// order, each shape antialiased and laid over what is there:
//   rect X Y W H COLOR            frame X Y W H THICKNESS COLOR
//   circle CX CY R COLOR          ring CX CY R THICKNESS COLOR
//   line X0 Y0 X1 Y1 THICKNESS COLOR
//   poly COLOR X Y X Y X Y ...    (filled, even-odd)
//   gradient X Y W H TOPCOLOR BOTTOMCOLOR
//   speckle SEED COUNT COLOR      (single pixels where something is painted)
// Colours are #RRGGBB or #RRGGBBAA. Exit status 0, 1 on a bad line or a file
// that cannot be written, 2 on a usage error.
#include "datapack/PngFile.h"
#include "description/Description.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Color {
    double r = 0, g = 0, b = 0, a = 0;
};

// Samples per pixel side for the coverage of a shape's edge.
constexpr int SUBSAMPLES = 4;

class Canvas {
public:
    explicit Canvas(datapack::Rgba* image) : m_image(image) {}

    // Lays color over every pixel of the box, weighted by the share of the
    // pixel's samples that inside accepts.
    void paint(double x0, double y0, double x1, double y1, const Color& color,
               const std::function<bool(double, double)>& inside) {
        const int left = std::max(0, static_cast<int>(std::floor(x0)));
        const int top = std::max(0, static_cast<int>(std::floor(y0)));
        const int right = std::min(m_image->width, static_cast<int>(std::ceil(x1)));
        const int bottom = std::min(m_image->height, static_cast<int>(std::ceil(y1)));
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                int hits = 0;
                for (int sy = 0; sy < SUBSAMPLES; ++sy)
                    for (int sx = 0; sx < SUBSAMPLES; ++sx)
                        hits += inside(x + (sx + 0.5) / SUBSAMPLES, y + (sy + 0.5) / SUBSAMPLES);
                if (hits)
                    blend(x, y, color, static_cast<double>(hits) / (SUBSAMPLES * SUBSAMPLES));
            }
    }

    void blend(int x, int y, const Color& color, double coverage) {
        unsigned char* p = &m_image->pixels[(static_cast<size_t>(y) * m_image->width + x) * 4];
        const double a = color.a * coverage;
        const double below = p[3] / 255.0;
        const double out = a + below * (1 - a);
        if (out <= 0)
            return;
        const double src[3] = {color.r, color.g, color.b};
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<unsigned char>(std::lround((src[c] * a + p[c] / 255.0 * below * (1 - a)) / out * 255.0));
        p[3] = static_cast<unsigned char>(std::lround(out * 255.0));
    }

    bool painted(int x, int y) const {
        return m_image->pixels[(static_cast<size_t>(y) * m_image->width + x) * 4 + 3] != 0;
    }

    int width() const { return m_image->width; }
    int height() const { return m_image->height; }

private:
    datapack::Rgba* m_image;
};

using description::fail;
using description::number;

Color color(std::istringstream& in) {
    std::string word;
    if (!(in >> word) || word[0] != '#' || (word.size() != 7 && word.size() != 9) ||
        word.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        fail("a colour #RRGGBB or #RRGGBBAA is expected");
    const unsigned long v = std::strtoul(word.c_str() + 1, nullptr, 16);
    const unsigned long rgba = word.size() == 7 ? (v << 8) | 0xFF : v;
    return {((rgba >> 24) & 0xFF) / 255.0, ((rgba >> 16) & 0xFF) / 255.0, ((rgba >> 8) & 0xFF) / 255.0,
            (rgba & 0xFF) / 255.0};
}

double distanceToSegment(double px, double py, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

void draw(Canvas& canvas, const std::string& command, std::istringstream& in) {
    if (command == "rect") {
        const double x = number(in), y = number(in), w = number(in), h = number(in);
        canvas.paint(x, y, x + w, y + h, color(in), [](double, double) { return true; });
    } else if (command == "frame") {
        const double x = number(in), y = number(in), w = number(in), h = number(in), t = number(in);
        canvas.paint(x, y, x + w, y + h, color(in), [=](double px, double py) {
            return px < x + t || px > x + w - t || py < y + t || py > y + h - t;
        });
    } else if (command == "circle" || command == "ring") {
        const double cx = number(in), cy = number(in), r = number(in);
        const double inner = command == "ring" ? r - number(in) : -1;
        canvas.paint(cx - r, cy - r, cx + r, cy + r, color(in), [=](double px, double py) {
            const double d = std::hypot(px - cx, py - cy);
            return d <= r && d >= inner;
        });
    } else if (command == "line") {
        const double x0 = number(in), y0 = number(in), x1 = number(in), y1 = number(in), t = number(in) / 2;
        canvas.paint(std::min(x0, x1) - t, std::min(y0, y1) - t, std::max(x0, x1) + t, std::max(y0, y1) + t, color(in),
                     [=](double px, double py) { return distanceToSegment(px, py, x0, y0, x1, y1) <= t; });
    } else if (command == "poly") {
        const Color c = color(in);
        std::vector<double> xs, ys;
        while (in >> std::ws, !in.eof()) {
            xs.push_back(number(in));
            ys.push_back(number(in));
        }
        if (xs.size() < 3)
            fail("a polygon needs three corners");
        canvas.paint(*std::min_element(xs.begin(), xs.end()), *std::min_element(ys.begin(), ys.end()),
                     *std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end()), c,
                     [&](double px, double py) {
                         bool inside = false;
                         for (size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++)
                             if ((ys[i] > py) != (ys[j] > py) &&
                                 px < (xs[j] - xs[i]) * (py - ys[i]) / (ys[j] - ys[i]) + xs[i])
                                 inside = !inside;
                         return inside;
                     });
    } else if (command == "gradient") {
        const double x = number(in), y = number(in), w = number(in), h = number(in);
        const Color top = color(in), bottom = color(in);
        for (int row = 0; row < static_cast<int>(h); ++row) {
            const double t = h > 1 ? row / (h - 1) : 0;
            const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                          top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
            canvas.paint(x, y + row, x + w, y + row + 1, c, [](double, double) { return true; });
        }
    } else if (command == "speckle") {
        unsigned seed = static_cast<unsigned>(number(in));
        const int count = static_cast<int>(number(in));
        const Color c = color(in);
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int x = static_cast<int>((seed >> 8) % static_cast<unsigned>(canvas.width()));
            seed = seed * 1103515245u + 12345u;
            const int y = static_cast<int>((seed >> 8) % static_cast<unsigned>(canvas.height()));
            if (canvas.painted(x, y))
                canvas.blend(x, y, c, 1.0);
        }
    } else {
        fail("unknown line \"" + command + "\"");
    }
}

void generate(const std::string& description, const std::string& outDir) {
    datapack::Rgba image;
    std::string name;
    Canvas canvas(&image);
    auto finish = [&] {
        if (!name.empty())
            datapack::writePng(outDir + "/" + name + ".png", image);
    };
    description::readLines(description, [&](const std::string& command, std::istringstream& in) {
        if (command == "sprite") {
            finish();
            if (!(in >> name))
                fail("expected: sprite NAME WIDTH HEIGHT");
            const int w = static_cast<int>(number(in)), h = static_cast<int>(number(in));
            if (w < 1 || h < 1 || w > 2048 || h > 2048)
                fail("a sprite is 1 to 2048 pixels wide and high");
            image = datapack::Rgba(w, h);
        } else if (name.empty()) {
            fail("\"" + command + "\" before the first sprite");
        } else {
            draw(canvas, command, in);
        }
    });
    finish();
}

} // namespace

int main(int argc, char** argv) { return description::run("spritegen", argc, argv, generate); }
