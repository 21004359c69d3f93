/*
 * Builds game data files from a text manifest. pack reads the manifest line by line, splits each
 * line into words and hands them to a Packer, which keeps one file under way. A sheet, font,
 * composites or texts line finishes the previous file and starts a new one. The lines that follow
 * add records to that file, and finish writes it below the output folder. A sheet may list loose
 * PNGs, which finishSheet packs into one image, and a font may take its glyphs and image from the
 * built-in pixel font.
 */
#include "datapack/Packer.h"

#include "datapack/PixelFont.h"
#include "datapack/PngFile.h"

#include <lang/Exception.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace datapack {

namespace {

namespace fs = std::filesystem;

// Loose images go left to right in rows no wider than this, one pixel apart;
// a tile takes a column more on each side.
constexpr int PACK_WIDTH = 1024;
// The built-in font's largest dot, pixels: its image then takes 1536 x 1232.
constexpr int MAX_DOT = 16;

// One manifest line: the file name and 1-based number for error messages, and its words.
struct Line {
    std::string file;
    int number = 0;
    std::vector<std::string> words;
};

// Every error names its place, as in sheets.txt:12: unknown line "spirte".
[[noreturn]] void fail(const Line& line, const std::string& problem) {
    lang::throwError(lang::Exception(
        lang::Format("{0}:{1,#}: {2}", line.file.c_str(), static_cast<double>(line.number), problem.c_str())));
}

// Words apart by white space; "quoted words" may hold spaces and the escapes
// \" \\ \n; # outside quotes starts a comment.
std::vector<std::string> words(const Line& line, const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string word;
            for (++i;; ++i) {
                if (i >= text.size())
                    fail(line, "unterminated quote");
                if (text[i] == '"')
                    break;
                if (text[i] == '\\') {
                    if (++i >= text.size())
                        fail(line, "unterminated quote");
                    word += text[i] == 'n' ? '\n' : text[i];
                } else {
                    word += text[i];
                }
            }
            ++i;
            out.push_back(word);
        } else {
            // A bare word ends at white space, # or a quote, so ab"c d" yields ab and then c d as
            // a second word; npos means the word runs to the end of the line.
            const size_t end = text.find_first_of(" \t\r#\"", i);
            out.push_back(text.substr(i, end - i));
            i = end == std::string::npos ? text.size() : end;
        }
    }
    return out;
}

int number(const Line& line, const std::string& word, long min, long max) {
    int v;
    if (!parseNumber(word, min, max, &v))
        fail(line, "\"" + word + "\" is not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return v;
}

// Coordinates, sizes, pivots, leading and tracking must fit -32768 to 32767.
int int16(const Line& line, const std::string& word) { return number(line, word, -32768, 32767); }

// A name relative to a folder that stays inside it.
void checkRelative(const Line& line, const std::string& path) {
    const fs::path p(path);
    bool climbs = p.empty() || p.is_absolute();
    // Any ".." component refuses the path, even one like a/../b that stays inside.
    for (const fs::path& part : p)
        climbs = climbs || part == "..";
    if (climbs)
        fail(line, "\"" + path + "\" must be a relative path without \"..\"");
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check lets a failed flush show in the stream state.
    out.close();
    if (!out)
        lang::throwError(lang::Exception(lang::Format("Cannot write {0}", path.string().c_str())));
}

class Packer {
public:
    Packer(const std::string& manifest, const std::string& outDir, const WriteOptions& options)
        : m_base(fs::path(manifest).parent_path()), m_outDir(outDir), m_options(options) {}

    void line(const Line& l) {
        const std::string& kind = l.words[0];
        if (kind == "sheet" || kind == "font" || kind == "composites" || kind == "texts") {
            start(l);
        } else if (kind == "sprite") {
            expect(l, SHEET, 8, "sprite NAME X Y WIDTH HEIGHT PIVOTX PIVOTY");
            sprite(l);
        } else if (kind == "png") {
            const bool tile = l.words.size() == 6 && l.words[5] == "tile";
            expect(l, SHEET, tile ? 6 : 5, "png NAME FILE PIVOTX PIVOTY [tile]");
            loose(l, tile);
        } else if (kind == "glyph") {
            expect(l, FONT, 7, "glyph CODE X Y WIDTH HEIGHT BASELINE");
            glyph(l);
        } else if (kind == "composite") {
            expect(l, COMPOSITES, 2, "composite NAME");
            composite(l);
        } else if (kind == "part") {
            expect(l, COMPOSITES, 4, "part SPRITE X Y");
            part(l);
        } else if (kind == "language") {
            expect(l, TEXTS, 2, "language CODE");
            language(l);
        } else if (kind == "text") {
            // One word per language declared so far: with two languages, a text line is text ID A
            // B.
            expect(l, TEXTS, 2 + m_texts.languages.size(), "text ID and one TEXT for each language");
            text(l);
        } else {
            fail(l, "unknown line \"" + kind + "\"");
        }
    }

    // Writes the file under way, if any.
    void finish() {
        switch (m_kind) {
        case SHEET:
            finishSheet();
            break;
        case FONT:
            finishFont();
            break;
        case COMPOSITES:
            writeFile(dataPath(), writeComposites(m_compos, m_options));
            break;
        case TEXTS:
            // The readers refuse texts before any ids.
            if (!m_texts.languages.empty() && m_texts.ids.empty())
                fail(m_start, "a text set with languages needs a text line");
            writeFile(dataPath(), writeTexts(m_texts, m_options));
            break;
        case NONE:
            break;
        }
        // Reset so that finish called from start and finish called at the end of pack never write
        // the same file twice.
        m_kind = NONE;
    }

private:
    enum Kind { NONE, SHEET, FONT, COMPOSITES, TEXTS };

    struct Loose {
        Line line;
        // Index of the sprite's placeholder record in m_sheet.sprites, which finishSheet fills in.
        size_t record;
        std::string source;
        // Drawn side by side with itself: each edge column is copied beyond
        // the other edge, where the texture filter of a seam looks.
        bool tile;
    };

    // Fails unless the line belongs to the file under way and has its words.
    void expect(const Line& l, Kind kind, size_t words, const char* usage) const {
        // Indexed by the Kind the line needs, so a glyph line while a sheet is under way reads
        // "glyph outside a font".
        const char* const owners[] = {"", "sheet", "font", "composite set", "text set"};
        if (m_kind != kind)
            fail(l, l.words[0] + " outside a " + owners[kind]);
        if (l.words.size() != words)
            fail(l, std::string("expected: ") + usage);
    }

    // m_names is cleared by start, so names must be unique within one file. Sprite and loose-image
    // names, glyph codes, composite names and text ids all go through it.
    void unique(const Line& l, const std::string& name) {
        if (!m_names.insert(name).second)
            fail(l, "\"" + name + "\" is named twice");
    }

    void start(const Line& l) {
        finish();
        const std::string& kind = l.words[0];
        // Word counts: sheet 3, font 5 (or 6 or 7 with builtin), composites and texts 2.
        const size_t want = kind == "sheet" ? 3 : kind == "font" ? 5 : 2;
        const bool builtin = kind == "font" && (l.words.size() == 6 || l.words.size() == 7) && l.words[5] == "builtin";
        if (l.words.size() != want && !builtin)
            fail(l, kind == "sheet"  ? "expected: sheet FILE IMAGE"
                    : kind == "font" ? "expected: font FILE IMAGE LEADING TRACKING [builtin [DOT]]"
                                     : "expected: " + kind + " FILE");
        checkRelative(l, l.words[1]);
        // dataPath and imagePath read their names from the kept start line when the file is
        // finished.
        m_start = l;
        m_names.clear();
        m_loose.clear();
        if (kind == "sheet") {
            checkRelative(l, l.words[2]);
            m_kind = SHEET;
            m_sheet = game::SheetFile::Chunk();
            m_sheet.image = l.words[2].c_str();
        } else if (kind == "font") {
            checkRelative(l, l.words[2]);
            m_kind = FONT;
            m_font = game::FontFile();
            m_font.found = true;
            m_font.image = l.words[2].c_str();
            m_font.leading = int16(l, l.words[3]);
            m_font.tracking = int16(l, l.words[4]);
            m_builtin = builtin;
            // Without a DOT word the dot is 1 pixel; a given DOT must lie from 1 to MAX_DOT.
            m_dot = builtin && l.words.size() == 7 ? number(l, l.words[6], 1, MAX_DOT) : 1;
        } else if (kind == "composites") {
            m_kind = COMPOSITES;
            m_compos = game::CompoFile();
        } else {
            m_kind = TEXTS;
            m_texts = TextTable();
        }
    }

    void sprite(const Line& l) {
        unique(l, l.words[1]);
        const std::vector<std::string>& w = l.words;
        m_sheet.sprites.push_back({w[1].c_str(), int16(l, w[2]), int16(l, w[3]), int16(l, w[4]), int16(l, w[5]),
                                   int16(l, w[6]), int16(l, w[7])});
    }

    void loose(const Line& l, bool tile) {
        unique(l, l.words[1]);
        // The placeholder keeps zero position and size until finishSheet reads the PNG; the pivots
        // are checked now.
        m_loose.push_back({l, m_sheet.sprites.size(), l.words[2], tile});
        m_sheet.sprites.push_back({l.words[1].c_str(), 0, 0, 0, 0, int16(l, l.words[3]), int16(l, l.words[4])});
    }

    void glyph(const Line& l) {
        // A built-in font takes every glyph from the pixel font, so listed glyphs are refused.
        if (m_builtin)
            fail(l, "glyph in a font of the built-in pixel font");
        const std::vector<std::string>& w = l.words;
        const int code = number(l, w[1], 0, 65535);
        // Duplicates are compared as decimal, so U+41 and 65 clash.
        unique(l, std::to_string(code));
        m_font.glyphs.push_back({code, int16(l, w[2]), int16(l, w[3]), int16(l, w[4]), int16(l, w[5]), int16(l, w[6])});
    }

    void composite(const Line& l) {
        unique(l, l.words[1]);
        m_compos.composites.push_back({l.words[1].c_str(), {}});
    }

    void part(const Line& l) {
        if (m_compos.composites.empty())
            fail(l, "part before any composite");
        m_compos.composites.back().parts.push_back({l.words[1].c_str(), int16(l, l.words[2]), int16(l, l.words[3])});
    }

    void language(const Line& l) {
        // All languages must come before the first text, because each text line carries one word
        // per language.
        if (!m_texts.ids.empty())
            fail(l, "language after the first text");
        for (const lang::String& code : m_texts.languages)
            if (code == l.words[1].c_str())
                fail(l, "\"" + l.words[1] + "\" is named twice");
        m_texts.languages.push_back(l.words[1].c_str());
        // texts keeps one column per language, parallel to languages.
        m_texts.texts.emplace_back();
    }

    void text(const Line& l) {
        unique(l, l.words[1]);
        m_texts.ids.push_back(l.words[1].c_str());
        for (size_t i = 0; i < m_texts.languages.size(); ++i)
            m_texts.texts[i].push_back(l.words[i + 2].c_str());
    }

    // FILE from the start line, below the output folder.
    fs::path dataPath() const { return fs::path(m_outDir) / m_start.words[1]; }

    // The image named in the start line, beside the data file.
    fs::path imagePath() const { return dataPath().parent_path() / m_start.words[2]; }

    void finishSheet() {
        if (!m_loose.empty()) {
            std::vector<Rgba> images;
            int x = 0, y = 0, rowHeight = 0, width = 0, height = 0;
            for (const Loose& loose : m_loose) {
                images.push_back(readImage((m_base / loose.source).string()));
                const Rgba& image = images.back();
                const int margin = loose.tile ? 1 : 0;
                // A new row starts when the image and its tile margins would pass PACK_WIDTH,
                // unless the row is empty. For example, at x=900 a 200-wide image wraps, and y
                // grows by the row's tallest image plus 1.
                if (x > 0 && x + image.width + 2 * margin > PACK_WIDTH) {
                    x = 0;
                    y += rowHeight + 1;
                    rowHeight = 0;
                }
                // Keeps every y and height within the 16-bit range the sprite fields are read in.
                if (y + image.height > 32767)
                    fail(loose.line, "the packed image grows taller than 32767 pixels");
                game::SheetFile::Record& r = m_sheet.sprites[loose.record];
                // A tile's record starts one column in, leaving room for the copied edge columns.
                r.x = x + margin;
                r.y = y;
                r.width = image.width;
                r.height = image.height;
                // Advances past both margins and a one-pixel gap: a 30-wide tile at x=0 gets r.x=1
                // and moves x to 33.
                x += image.width + 2 * margin + 1;
                rowHeight = std::max(rowHeight, image.height);
                // The sheet's width includes a tile's right margin column.
                width = std::max(width, r.x + image.width + margin);
                height = std::max(height, r.y + image.height);
            }
            Rgba sheet(width, height);
            for (size_t i = 0; i < m_loose.size(); ++i) {
                const game::SheetFile::Record& r = m_sheet.sprites[m_loose[i].record];
                const int w = images[i].width;
                for (int row = 0; row < images[i].height; ++row) {
                    const unsigned char* from = &images[i].pixels[static_cast<size_t>(row) * w * 4];
                    // Rows are copied 4 bytes per pixel into the sprite's place in the sheet.
                    unsigned char* to = &sheet.pixels[(static_cast<size_t>(r.y + row) * width + r.x) * 4];
                    std::memcpy(to, from, static_cast<size_t>(w) * 4);
                    if (m_loose[i].tile) {
                        // The left margin pixel gets the image's last column and the right margin
                        // pixel its first, so a filter at the seam samples the opposite edge, as
                        // when the image repeats.
                        std::memcpy(to - 4, from + (w - 1) * 4, 4);
                        std::memcpy(to + w * 4, from, 4);
                    }
                }
            }
            premultiplyAlpha(&sheet);
            fs::create_directories(imagePath().parent_path());
            // An image is written only for a sheet with loose images.
            writePng(imagePath().string(), sheet);
        }
        game::SheetFile file;
        file.chunks.push_back(m_sheet);
        writeFile(dataPath(), writeSheet(file, m_options));
    }

    void finishFont() {
        if (m_builtin) {
            Rgba image;
            // The pixel font's glyphs replace any in m_font, and its image is drawn at m_dot
            // pixels per dot.
            const game::FontFile pixelFont = rasterisePixelFont(&image, m_dot);
            m_font.glyphs = pixelFont.glyphs;
            premultiplyAlpha(&image);
            fs::create_directories(imagePath().parent_path());
            writePng(imagePath().string(), image);
        }
        writeFile(dataPath(), writeFont(m_font, m_options));
    }

    fs::path m_base;
    std::string m_outDir;
    WriteOptions m_options;
    Kind m_kind = NONE;
    Line m_start;
    std::set<std::string> m_names;
    game::SheetFile::Chunk m_sheet;
    std::vector<Loose> m_loose;
    game::FontFile m_font;
    bool m_builtin = false;
    // The side in pixels of a dot of the built-in font.
    int m_dot = 1;
    game::CompoFile m_compos;
    TextTable m_texts;
};

} // namespace

bool parseNumber(const std::string& word, long min, long max, int* value) {
    // A U+ prefix reads hexadecimal, so U+41 gives 65; anything else reads decimal.
    const bool hex = word.compare(0, 2, "U+") == 0;
    const char* start = word.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(start, &end, hex ? 16 : 10);
    // Refuses an empty number ("U+" alone included), trailing characters, an overflow reported
    // through errno, or a value outside min to max.
    if (*start == 0 || *end != 0 || errno != 0 || v < min || v > max)
        return false;
    *value = static_cast<int>(v);
    return true;
}

void pack(const std::string& manifest, const std::string& outDir, const WriteOptions& options) {
    std::ifstream in(manifest);
    if (!in)
        lang::throwError(lang::Exception(lang::Format("Cannot read {0}", manifest.c_str())));
    Packer packer(manifest, outDir, options);
    Line line;
    line.file = manifest;
    for (std::string text; std::getline(in, text);) {
        // Blank and comment lines are counted too, so error numbers match the file.
        ++line.number;
        line.words = words(line, text);
        if (!line.words.empty())
            packer.line(line);
    }
    // The last file of the manifest is written only here.
    packer.finish();
}

} // namespace datapack
