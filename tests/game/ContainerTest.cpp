// The container as every reader sees it: the same contents written cleanly,
// in the older layout and with each deliberate fault.
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <datapack/VexoWriter.h>
#include <game/CompoFile.h>
#include <game/FontFile.h>
#include <game/SheetFile.h>
#include <game/TextGroupSet.h>
#include <game/VexoFile.h>
#include <io/IOException.h>
#include <lang/Hashtable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <sstream>
#include <vector>

using datapack::WriteOptions;

namespace {

// One kind of file: its contents written with options, and what its reader
// reads back, as text.
struct Kind {
    const char* name;
    std::function<std::string(const WriteOptions&)> write;
    std::function<std::string(const std::string& file)> read;
    bool hasOlderLayout;
};

// One chunk for tiles.png with two sprite records; the second carries negative x and pivotY
// values.
std::string sheetBytes(const WriteOptions& o) {
    game::SheetFile sheet;
    sheet.chunks.push_back({"tiles.png", {{"a", 1, 2, 3, 4, 5, 6}, {"b", -1, 0, 16, 8, 0, -3}}});
    return datapack::writeSheet(sheet, o);
}

// Opens the file at the given path and turns what the reader got into one string, so two reads can
// be compared with a single EXPECT_EQ; any exception from the reader passes through to the caller.
std::string readSheet(const std::string& file) {
    game::VexoFile f(file.c_str());
    std::ostringstream s;
    // Each chunk prints as its image name and a colon, then each sprite prints as name x y width
    // height pivotX pivotY followed by a semicolon.
    for (const game::SheetFile::Chunk& c : game::SheetFile::read(f).chunks) {
        s << c.image.c_str() << ':';
        for (const game::SheetFile::Record& r : c.sprites)
            s << ' ' << r.name.c_str() << ' ' << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height << ' '
              << r.pivotX << ' ' << r.pivotY << ';';
    }
    return s.str();
}

std::string fontBytes(const WriteOptions& o) {
    game::FontFile font;
    font.found = true;
    font.image = "font.png";
    font.leading = 12;
    font.tracking = -1;
    // Glyph codes 65 and 0xFFFF; tracking is negative.
    font.glyphs = {{65, 0, 0, 5, 10, 8}, {0xFFFF, 6, 0, 4, 9, 7}};
    return datapack::writeFont(font, o);
}

std::string readFont(const std::string& file) {
    game::VexoFile f(file.c_str());
    const game::FontFile font = game::FontFile::read(f);
    std::ostringstream s;
    // found streams as 0 or 1, so a read that loses it differs from the clean string.
    s << font.found << ' ' << font.image.c_str() << ' ' << font.leading << ' ' << font.tracking << ':';
    for (const game::FontFile::Glyph& g : font.glyphs)
        s << ' ' << g.code << ' ' << g.x << ' ' << g.y << ' ' << g.width << ' ' << g.height << ' ' << g.baseline << ';';
    return s.str();
}

std::string compoBytes(const WriteOptions& o) {
    game::CompoFile compos;
    // Two composites: the first has two parts, one of them with a negative y, and the second has
    // one part.
    compos.composites = {{"house", {{"wall", 0, 0}, {"roof", 3, -4}}}, {"tree", {{"trunk", 1, 2}}}};
    return datapack::writeComposites(compos, o);
}

std::string readCompos(const std::string& file) {
    game::VexoFile f(file.c_str());
    std::ostringstream s;
    for (const game::CompoFile::Composite& c : game::CompoFile::read(f).composites) {
        s << c.name.c_str() << ':';
        for (const game::CompoFile::Part& p : c.parts)
            s << ' ' << p.sprite.c_str() << ' ' << p.x << ' ' << p.y << ';';
    }
    return s.str();
}

std::string textBytes(const WriteOptions& o) {
    datapack::TextTable t;
    t.languages = {"en_EN", "fi_FI"};
    t.ids = {"HELLO", "BYE"};
    t.texts = {{"Hello", "Bye"}, {"Hei", "Hei hei"}};
    return datapack::writeTexts(t, o);
}

std::string readTexts(const std::string& file) {
    // TextGroupSet takes the file path itself rather than a VexoFile; locale codes are loaded
    // before the group ALL, and getTextGroup is called only after both.
    lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet(file.c_str());
    set->loadLocaleCodes();
    set->loadTextGroup("ALL");
    std::ostringstream s;
    for (int i = 0; i < set->getLocaleCodes().size(); ++i) {
        const lang::String& code = set->getLocaleCodes()[i];
        std::vector<std::string> texts;
        for (lang::HashtableIterator<lang::String, lang::String> it(set->getTextGroup(code)->getTexts()); it.valid();
             it.next())
            texts.push_back(std::string(it.key().c_str()) + "=" + it.value().c_str());
        // Pairs are sorted so that two reads with equal contents give equal strings, whatever
        // order the Hashtable iterates in.
        std::sort(texts.begin(), texts.end());
        s << code.c_str() << ':';
        for (const std::string& t : texts)
            s << ' ' << t << ';';
    }
    return s.str();
}

// Composites is the one kind without an older layout, so its rows are judged by
// withoutOlderLayout.
const Kind KINDS[] = {
    {"sheet", sheetBytes, readSheet, true},
    {"font", fontBytes, readFont, true},
    {"composites", compoBytes, readCompos, false},
    {"texts", textBytes, readTexts, true},
};

// SAME means the read matches the read of the clean file; the other two name which IOException
// message the read must throw.
enum Outcome { SAME, MALFORMED, END_OF_FILE };

struct Case {
    const char* name;
    WriteOptions options;
    Outcome outcome;
    // For composites, which have no older layout.
    Outcome withoutOlderLayout;
};

// Starts from default options and applies one change, which lets CASES stay a const array built
// from expressions.
WriteOptions with(std::function<void(WriteOptions&)> f) {
    WriteOptions o;
    f(o);
    return o;
}

// Every case runs against all four kinds, giving 36 parameterised tests.
const Case CASES[] = {
    {"UnknownChunkFirst", with([](WriteOptions& o) { o.unknownChunkFirst = true; }), SAME, SAME},
    {"BodyLengthOneShort", with([](WriteOptions& o) { o.bodyLengthDelta = -1; }), SAME, SAME},
    {"BodyLengthOneLong", with([](WriteOptions& o) { o.bodyLengthDelta = 1; }), MALFORMED, MALFORMED},
    {"BodyLengthNegative", with([](WriteOptions& o) { o.bodyLengthDelta = INT_MIN / 2; }), MALFORMED, MALFORMED},
    {"NegativeChunkSize", with([](WriteOptions& o) { o.negativeChunkSize = true; }), MALFORMED, MALFORMED},
    // Not skipped by its size: the chunk inside it is read.
    {"ChunkVersion2", with([](WriteOptions& o) { o.chunkVersion = 2; }), SAME, SAME},
    // The last chunk's size now reaches past the data.
    {"Truncated", with([](WriteOptions& o) {
         // BodyLengthOneShort on its own reads as SAME, so the MALFORMED expected here comes from
         // cutting the file.
         o.truncate = 1;
         o.bodyLengthDelta = -1;
     }),
     MALFORMED, MALFORMED},
    {"OlderLayout", with([](WriteOptions& o) { o.older = true; }), SAME, MALFORMED},
    {"OlderLayoutTruncated", with([](WriteOptions& o) {
         // This time the body length is left unchanged: kinds with an older layout report end of
         // file, and composites report a malformed file.
         o.older = true;
         o.truncate = 1;
     }),
     END_OF_FILE, MALFORMED},
};

// Points into the static KINDS and CASES arrays, which outlive every test.
struct Row {
    const Kind* kind;
    const Case* c;
};

// Kind-major order: all nine cases of sheet, then those of font, composites and texts.
std::vector<Row> rows() {
    std::vector<Row> r;
    for (const Kind& k : KINDS)
        for (const Case& c : CASES)
            r.push_back({&k, &c});
    return r;
}

// Lets gtest print a failing parameter as its kind and case names instead of the raw pointer
// bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.kind->name << " " << row.c->name; }

class Container : public ::testing::TestWithParam<Row> {
protected:
    testsupport::TempDir m_dir;
};

} // namespace

TEST_P(Container, ReadsAsTheCaseSays) {
    const Kind& kind = *GetParam().kind;
    const Case& c = *GetParam().c;
    // The clean file is written with default options and serves as the reference; both files sit
    // in the fixture's temporary folder under different names.
    const std::string clean = m_dir.write("clean.dat", kind.write(WriteOptions()));
    const std::string file = m_dir.write("case.dat", kind.write(c.options));
    switch (kind.hasOlderLayout ? c.outcome : c.withoutOlderLayout) {
    case SAME:
        EXPECT_EQ(kind.read(file), kind.read(clean));
        break;
    case MALFORMED:
        // The message ends with the path exactly as it was passed to the reader.
        EXPECT_EQ(thrownMessage<io::IOException>([&] { kind.read(file); }), "Malformed VEXO file: " + file);
        break;
    case END_OF_FILE:
        EXPECT_EQ(thrownMessage<io::IOException>([&] { kind.read(file); }), "Unexpected end of file in " + file + ".");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, Container, ::testing::ValuesIn(rows()), [](const ::testing::TestParamInfo<Row>& p) {
    return std::string(p.param.kind->name) + "_" + p.param.c->name;
});

TEST(ContainerFile, MissingFileIsTheStreamsError) {
    testsupport::TempDir dir;
    const std::string missing = dir.file("missing.dat");
    // The constructor itself opens the file, so the exception comes from building the VexoFile.
    EXPECT_EQ(thrownMessage<io::IOException>([&] { game::VexoFile f(missing.c_str()); }), "Failed to open " + missing);
}

TEST(ContainerFile, ImageNameIsResolvedBesideTheDataFile) {
    const struct {
        const char* file;
        const char* image;
        const char* path;
    } rows[] = {{"data/images/sheet.dat", "tiles.png", "data/images/tiles.png"},
                {"sheet.dat", "tiles.png", "tiles.png"},
                {"data/images/sheet.dat", "/tiles.png", "data/images/tiles.png"},
                {"data/images/sheet.dat", "../shared/tiles.png", "data/shared/tiles.png"}};
    // Paths resolve against the data file's folder: a leading slash is still taken as beside it,
    // and .. is folded, so data/images plus ../shared/tiles.png gives data/shared/tiles.png.
    for (const auto& row : rows) {
        game::VexoFile f(row.file, "", 0);
        EXPECT_STREQ(f.pathBeside(row.image).c_str(), row.path) << row.file << " " << row.image;
    }
}
