/*
 * Prints a data file as text through one game::VexoFile. First comes the chunk table, whose first
 * recognised tag suggests a kind. Then that kind's reader runs and its records are printed one per
 * line. A kind passed by the caller overrides the guess; with neither, dump throws.
 */
#include "datadump/Dump.h"

#include <game/CompoFile.h>
#include <game/FontFile.h>
#include <game/SheetFile.h>
#include <game/TextGroupSet.h>
#include <game/VexoFile.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace datadump {

namespace {

// The chunk table and the kind of the first chunk the readers know.
Kind chunks(game::VexoFile& file, std::ostream& out) {
    // A false readHeader means the older layout with no chunk table, so the kind stays KIND_GUESS
    // and the caller has to name it.
    if (!file.readHeader()) {
        out << "older layout\n";
        return KIND_GUESS;
    }
    Kind kind = KIND_GUESS;
    int tag;
    int size;
    while (file.readChunkHeader(&tag, &size)) {
        out << "chunk " << game::VexoFile::tagName(tag).c_str() << ' ' << size << '\n';
        // Only the first recognised tag decides. An unknown tag before it is listed but leaves the
        // guess open: an unknown tag followed by TAG_FONT gives KIND_FONT.
        if (kind == KIND_GUESS)
            kind = tag == game::VexoFile::TAG_SPRT   ? KIND_SHEET
                   : tag == game::VexoFile::TAG_FONT ? KIND_FONT
                   : tag == game::VexoFile::TAG_COMP ? KIND_COMPOSITES
                   : tag == game::VexoFile::TAG_TEXT ? KIND_TEXTS
                                                     : KIND_GUESS;
        // Skipping each body keeps the next readChunkHeader at a chunk boundary.
        file.skip(size);
    }
    return kind;
}

// Between double quotes, with \" \\ and \n as a manifest writes them.
std::string quoted(const lang::String& text) {
    std::string q = "\"";
    for (int i = 0; i < text.length(); ++i) {
        const char c = text[i];
        // A quote or backslash gets a leading backslash, and a newline becomes the two characters
        // \n, so each text stays on one output line.
        if (c == '"' || c == '\\')
            q += '\\';
        q += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return q + "\"";
}

void sheet(game::VexoFile& file, std::ostream& out) {
    for (const game::SheetFile::Chunk& chunk : game::SheetFile::read(file).chunks) {
        out << "image " << chunk.image.c_str() << '\n';
        for (const game::SheetFile::Record& r : chunk.sprites)
            out << "sprite " << r.name.c_str() << ' ' << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height << ' '
                << r.pivotX << ' ' << r.pivotY << '\n';
    }
}

void font(game::VexoFile& file, std::ostream& out) {
    const game::FontFile font = game::FontFile::read(file);
    // A file without a font prints "no font" instead of failing.
    if (!font.found) {
        out << "no font\n";
        return;
    }
    out << "image " << font.image.c_str() << "\nleading " << font.leading << "\ntracking " << font.tracking << '\n';
    for (const game::FontFile::Glyph& g : font.glyphs)
        out << "glyph " << g.code << ' ' << g.x << ' ' << g.y << ' ' << g.width << ' ' << g.height << ' ' << g.baseline
            << '\n';
}

void composites(game::VexoFile& file, std::ostream& out) {
    for (const game::CompoFile::Composite& c : game::CompoFile::read(file).composites) {
        out << "composite " << c.name.c_str() << '\n';
        for (const game::CompoFile::Part& p : c.parts)
            out << "part " << p.sprite.c_str() << ' ' << p.x << ' ' << p.y << '\n';
    }
}

void texts(game::VexoFile& file, std::ostream& out) {
    const lang::Array<lang::String> codes = game::TextGroupSet::readLocaleCodes(file);
    for (int i = 0; i < codes.size(); ++i) {
        out << "language " << codes[i].c_str() << '\n';
        const lang::Ptr<game::TextGroup> group = game::TextGroupSet::readTextGroup(file, i);
        // A language without a text group is reported and the loop goes on to the next language.
        if (!group) {
            out << "no texts\n";
            continue;
        }
        // By id: the table's own order says nothing.
        std::vector<std::pair<std::string, std::string>> sorted;
        for (lang::HashtableIterator<lang::String, lang::String> it(group->getTexts()); it.valid(); it.next())
            sorted.emplace_back(it.key().c_str(), quoted(it.value()));
        // Pairs sort by id first; ids are keys of one table, so no two tie.
        std::sort(sorted.begin(), sorted.end());
        for (const auto& text : sorted)
            out << "text " << text.first << ' ' << text.second << '\n';
    }
}

} // namespace

std::string dump(const std::string& fileName, Kind kind) {
    game::VexoFile file(fileName.c_str());
    std::ostringstream out;
    const Kind found = chunks(file, out);
    // A named kind wins even when the chunks suggest another.
    if (kind == KIND_GUESS)
        kind = found;
    switch (kind) {
    case KIND_SHEET:
        sheet(file, out);
        break;
    case KIND_FONT:
        font(file, out);
        break;
    case KIND_COMPOSITES:
        composites(file, out);
        break;
    case KIND_TEXTS:
        texts(file, out);
        break;
    // Reached when neither the caller nor the chunks gave a kind; the chunk table printed so far
    // is dropped along with out.
    case KIND_GUESS:
        lang::throwError(
            lang::Exception(lang::Format("Cannot tell what {0} holds: name its kind with --as", fileName.c_str())));
    }
    return out.str();
}

} // namespace datadump
