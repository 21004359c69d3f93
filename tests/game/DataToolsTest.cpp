// The data tools as programs (packer, dumper, the generators and the bundle
// packer), and the packer's manifest checks.
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <datapack/Packer.h>
#include <datapack/PngFile.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs a shell command; returns what it printed and its exit status.
std::string run(const std::string& command, int* status) {
    // Only the command's standard output is captured; rows that check error text append 2>&1
    // themselves. If popen fails, the output is empty and *status keeps the value the caller set,
    // which is why callers start it at -1.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[256];
    // Reads in 256-byte pieces until fread returns 0 at the end of the output.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    *status = pclose(p);
    return out;
}

} // namespace

TEST(DataTools, DumpPrintsBackWhatThePackerWrote) {
    testsupport::TempDir dir;
    int status = -1;
    // DATAPACK, DATADUMP and the other tool names are used as the program path on each shell line;
    // the packer takes the manifest and an output folder.
    run(std::string(DATAPACK) + " " + testsupport::testDataFile("game/pack.txt") + " " + dir.path(), &status);
    ASSERT_EQ(status, 0);
    // Running the dumper from inside the output folder with relative names keeps the temporary
    // folder's path out of the command, so the output can match a fixed expected file.
    const std::string dump = run("cd " + dir.path() + " && " + DATADUMP +
                                     " images/ui.dat fonts/tiny.dat images/buttons.dat localization/TEXTS_BASIC.dat",
                                 &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dump, testsupport::TempDir::read(testsupport::testDataFile("game/pack-dump.txt")));
}

TEST(DataTools, OlderLayoutNeedsItsKindNamed) {
    testsupport::TempDir dir;
    int status = -1;
    run(std::string(DATAPACK) + " --older " + testsupport::testDataFile("game/pack.txt") + " " + dir.path() + " 2>&1",
        &status);
    ASSERT_EQ(status, 0);
    // Without --as, a file in the older layout cannot be identified: the dumper fails and prints
    // the reason, which 2>&1 merges into the captured text.
    const std::string guessed = run(std::string(DATADUMP) + " " + dir.file("images/ui.dat") + " 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(guessed, "datadump: Cannot tell what " + dir.file("images/ui.dat") + " holds: name its kind with --as\n");
    // Named as a sheet, the same file dumps, and its first line marks the older layout.
    const std::string named = run(std::string(DATADUMP) + " --as sheet " + dir.file("images/ui.dat"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(named, "older layout\nimage ui.png\nsprite button 0 0 32 16 16 8\nsprite arrow 32 0 8 8 4 4\n"
                     "sprite frame 0 16 40 24 0 0\n");
}

// Each message follows the manifest path and a colon and starts with the 1-based line number; for
// example, 65 and U+41 are the same glyph code, so the second is reported as a repeat of "65".
TEST(DataTools, ManifestMistakesNameTheirLine) {
    const struct {
        const char* name;
        const char* manifest;
        const char* message;
    } rows[] = {
        {"unknown line", "sheets a.dat a.png\n", "1: unknown line \"sheets\""},
        {"sprite outside a sheet", "font f.dat f.png 1 1\nsprite a 0 0 1 1 0 0\n", "2: sprite outside a sheet"},
        {"missing words", "sheet a.dat a.png\nsprite a 0 0 1 1 0\n",
         "2: expected: sprite NAME X Y WIDTH HEIGHT PIVOTX PIVOTY"},
        {"name twice", "sheet a.dat a.png\nsprite a 0 0 1 1 0 0\nsprite a 1 1 1 1 0 0\n", "3: \"a\" is named twice"},
        {"glyph code twice", "font f.dat f.png 1 1\nglyph 65 0 0 1 1 0\nglyph U+41 0 0 1 1 0\n",
         "3: \"65\" is named twice"},
        {"value past 16 bits", "sheet a.dat a.png\nsprite a 40000 0 1 1 0 0\n",
         "2: \"40000\" is not a whole number from -32768 to 32767"},
        {"not a number", "sheet a.dat a.png\nsprite a 1.5 0 1 1 0 0\n",
         "2: \"1.5\" is not a whole number from -32768 to 32767"},
        {"file leaves the output folder", "texts ../t.dat\n", "1: \"../t.dat\" must be a relative path without \"..\""},
        {"absolute image", "sheet a.dat /etc/a.png\n", "1: \"/etc/a.png\" must be a relative path without \"..\""},
        {"texts per language", "texts t.dat\nlanguage en\nlanguage fi\ntext A a\n",
         "4: expected: text ID and one TEXT for each language"},
        {"language after texts", "texts t.dat\nlanguage en\ntext A a\nlanguage fi\n",
         "4: language after the first text"},
        {"languages without texts", "texts t.dat\nlanguage en\n", "1: a text set with languages needs a text line"},
        {"part before a composite", "composites c.dat\npart a 0 0\n", "2: part before any composite"},
        {"glyph in the built-in font", "font f.dat f.png 1 1 builtin\nglyph 1 0 0 1 1 0\n",
         "2: glyph in a font of the built-in pixel font"},
        {"built-in dot past its largest", "font f.dat f.png 1 1 builtin 17\n",
         "1: \"17\" is not a whole number from 1 to 16"},
        {"built-in dot of no size", "font f.dat f.png 1 1 builtin 0\n", "1: \"0\" is not a whole number from 1 to 16"},
        {"open quote", "texts t.dat\nlanguage en\ntext A \"a\n", "3: unterminated quote"},
    };
    for (const auto& row : rows) {
        testsupport::TempDir dir;
        const std::string manifest = dir.write("m.txt", row.manifest);
        // The packer runs inside this process with default options, so its exception text is
        // checked directly.
        EXPECT_EQ(thrownMessage([&] { datapack::pack(manifest, dir.path(), {}); }), manifest + ":" + row.message)
            << row.name;
    }
}

TEST(DataTools, GeneratorsDrawAndSynthesiseTheirDescriptions) {
    testsupport::TempDir dir;
    int status = -1;
    // A 4 x 2 sprite with a 2 x 2 rectangle at the origin in colour #ff000080: red 255 at alpha
    // 0x80, which is 128.
    const std::string sprites = dir.write("s.txt", "# a comment\n\nsprite dot 4 2\nrect 0 0 2 2 #ff000080\n");
    run(std::string(SPRITEGEN) + " " + sprites + " " + dir.path(), &status);
    ASSERT_EQ(status, 0);
    const datapack::Rgba dot = datapack::readImage(dir.file("dot.png"));
    ASSERT_EQ(dot.width, 4);
    ASSERT_EQ(dot.height, 2);
    EXPECT_EQ(dot.pixels[0], 255);
    EXPECT_EQ(dot.pixels[3], 128);
    // Byte 2 * 4 + 3 is the alpha of pixel x 2, y 0, just right of the rectangle, so it must stay
    // transparent.
    EXPECT_EQ(dot.pixels[2 * 4 + 3], 0) << "painted outside its rectangle";

    const std::string sounds = dir.write("w.txt", "sound beep 0.5\nvoice sine 440 440 0 0.5 0.5 0\n");
    run(std::string(SOUNDGEN) + " " + sounds + " " + dir.path(), &status);
    ASSERT_EQ(status, 0);
    const std::string wav = testsupport::TempDir::read(dir.file("beep.wav"));
    // Half a second at 22050 frames per second is 11025 mono 16-bit frames, which makes 22050
    // bytes of samples after the 44-byte WAV header.
    ASSERT_EQ(wav.size(), 44u + 22050 / 2 * 2);
    EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(static_cast<unsigned char>(wav[22]), 1) << "channels";
    // In the standard WAV header, byte 22 is the channel count, bytes 24 and 25 are the low half
    // of the little-endian sample rate, and byte 34 is the bits per sample.
    EXPECT_EQ(static_cast<unsigned char>(wav[24]) | static_cast<unsigned char>(wav[25]) << 8, 22050);
    EXPECT_EQ(static_cast<unsigned char>(wav[34]), 16) << "bits";
}

TEST(DataTools, GeneratorsRefuseALineAndNameIt) {
    const struct {
        const char* name;
        const char* tool;
        const char* description;
        const char* message;
    } rows[] = {
        {"sprite line with a word too many", SPRITEGEN, "sprite a 2 2\nrect 0 0 1 1 #ffffff more\n",
         ":2: \"more\" is one word too many"},
        {"sprite header with a word too many", SPRITEGEN, "sprite a 2 2 2\n", ":1: \"2\" is one word too many"},
        {"sprite number", SPRITEGEN, "sprite a 2 x\n", ":1: \"x\" is not a number"},
        {"sprite shape first", SPRITEGEN, "rect 0 0 1 1 #ffffff\n", ":1: \"rect\" before the first sprite"},
        {"sound line with a word too many", SOUNDGEN, "sound a 1\nvoice sine 1 1 0 1 1 0 0\n",
         ":2: \"0\" is one word too many"},
        {"sound number", SOUNDGEN, "sound a inf\n", ":1: \"inf\" is not a number"},
        {"sound unknown line", SOUNDGEN, "sound a 1\ntone 1\n", ":2: unknown line \"tone\""},
    };
    // Each description gets a fresh folder; the message is searched for as a substring after the
    // description's path, since the tool may print more around it, and the exit code must be
    // exactly 1.
    for (const auto& row : rows) {
        testsupport::TempDir dir;
        const std::string description = dir.write("d.txt", row.description);
        int status = -1;
        const std::string said = run(std::string(row.tool) + " " + description + " " + dir.path() + " 2>&1", &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << row.name;
        EXPECT_NE(said.find(description + row.message), std::string::npos) << row.name << ": " << said;
    }
}

TEST(DataTools, BundlepackJoinsFilesTheGameReadsBack) {
    testsupport::TempDir source, data;
    source.write("a.lua", "first");
    source.write("b.lua", "second file");
    int status = -1;
    run(std::string(BUNDLEPACK) + " " + source.path() + " " + data.path() + " bundle.dat bundleIndex.idx a.lua b.lua",
        &status);
    ASSERT_EQ(status, 0);
    // Each index line is bundle,name,offset,length: first is 5 bytes at offset 0, and second file
    // is 11 bytes starting right after it at 5.
    EXPECT_EQ(testsupport::TempDir::read(data.file("bundleIndex.idx")),
              "bundle.dat,a.lua,0,5\nbundle.dat,b.lua,5,11\n");
    lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
    bundle->parseIndex(lang::String(data.file("bundleIndex.idx").c_str()), lang::String(data.path().c_str()));
    // sm_fileBundle is a static member, so it is set back to nullptr after the read, leaving no
    // bundle installed for later tests.
    io::FileInputStream::sm_fileBundle = bundle;
    io::FileInputStream in(lang::String(data.file("b.lua").c_str()));
    char text[11] = {};
    // got, not the buffer size, bounds the compared string, so a short read shows up as a
    // mismatch.
    const int got = in.read(text, sizeof text);
    io::FileInputStream::sm_fileBundle = nullptr;
    EXPECT_EQ(std::string(text, got), "second file");
}

TEST(DataTools, BundlepackRefusesNamesTheIndexCannotHold) {
    const struct {
        const char* name;
        const char* bundle;
        const char* file;
    } rows[] = {
        {"comma in a listed name", "bundle.dat", "a,b.lua"},
        {"comma in the bundle's name", "bun,dle.dat", "a.lua"},
    };
    for (const auto& row : rows) {
        testsupport::TempDir source, data;
        source.write(row.file, "x");
        int status = -1;
        // Single quotes keep the shell from changing the names, so the comma reaches the packer,
        // whose comma-separated index could not hold it.
        const std::string said = run(std::string(BUNDLEPACK) + " " + source.path() + " " + data.path() + " '" +
                                         row.bundle + "' idx '" + row.file + "' 2>&1",
                                     &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << row.name << ": " << said;
        EXPECT_NE(said.find("holds no comma or line break"), std::string::npos) << row.name << ": " << said;
    }
}

// The engine draws images with alpha through the blend that takes
// premultiplied colour: no pixel of a sheet or font image that the sample
// game's bundle carries is brighter than it is opaque.
TEST(DataTools, EveryImageOfTheSampleGameHoldsPremultipliedColour) {
    const std::string data = std::string(KIVO_DATA_DIR) + "/data_ipad";
    lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
    bundle->parseIndex(lang::String((data + "/bundleIndex.idx").c_str()), lang::String(data.c_str()));
    io::FileInputStream::sm_fileBundle = bundle;
    std::ifstream index(data + "/bundleIndex.idx");
    int images = 0;
    long edges = 0;
    for (std::string line; std::getline(index, line);) {
        // The name is the second field, between the first and second comma, as in
        // bundle.dat,a.lua,0,5.
        const size_t from = line.find(',') + 1;
        const std::string name = line.substr(from, line.find(',', from) - from);
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0)
            continue;
        ++images;
        const datapack::Rgba image = datapack::readImage(data + "/" + name);
        long brighter = 0;
        // Pixels are four bytes, RGBA; a colour channel above the alpha cannot be premultiplied
        // colour.
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            const unsigned char a = image.pixels[i + 3];
            // edges is summed over all images, while brighter is checked image by image.
            edges += a > 0 && a < 255;
            brighter += image.pixels[i] > a || image.pixels[i + 1] > a || image.pixels[i + 2] > a;
        }
        EXPECT_EQ(brighter, 0) << name;
    }
    io::FileInputStream::sm_fileBundle = nullptr;
    EXPECT_EQ(images, 8) << "six sheets and two fonts";
    EXPECT_GT(edges, 1000) << "half-covered pixels, which premultiplying changes";
}

// Premultiplied colour rounds to the nearest value: truncated, a dark pixel
// half covered turns black and the edges of every sprite darken.
TEST(DataTools, PremultiplyingRoundsEachChannelToTheNearestValue) {
    struct Row {
        const char* name;
        unsigned char before[4];
        unsigned char after[4];
    };
    const Row rows[] = {
        {"Transparent", {255, 254, 1, 0}, {0, 0, 0, 0}},
        {"AlphaOneRoundsUp", {0, 1, 254, 1}, {0, 0, 1, 1}},
        {"AlphaOneAtTheHalf", {255, 128, 127, 1}, {1, 1, 0, 1}},
        {"DarkHalfCovered", {1, 1, 1, 128}, {1, 1, 1, 128}},
        {"BrightHalfCovered", {0, 254, 255, 128}, {0, 127, 128, 128}},
        {"AlmostOpaque", {1, 254, 255, 254}, {1, 253, 254, 254}},
        {"Opaque", {1, 254, 255, 255}, {1, 254, 255, 255}},
    };
    // A one-row image with one pixel for each row of the table.
    datapack::Rgba image(static_cast<int>(std::size(rows)), 1);
    for (size_t i = 0; i < std::size(rows); ++i)
        std::copy(rows[i].before, rows[i].before + 4, &image.pixels[i * 4]);
    // Examples of the rounding: 254 * 128 / 255 is 127.498, giving 127; 1 * 128 / 255 is 0.502,
    // giving 1 where truncation would give 0; 127 * 1 / 255 is 0.498, giving 0.
    datapack::premultiplyAlpha(&image);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const unsigned char* made = &image.pixels[i * 4];
        // Compared as int vectors so that a failure prints numbers rather than characters.
        EXPECT_EQ(std::vector<int>(rows[i].after, rows[i].after + 4), std::vector<int>(made, made + 4)) << rows[i].name;
    }
}
