// The data packer and dumper as programs, and the packer's manifest checks.
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <datapack/Packer.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs a shell command; returns what it printed and its exit status.
std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    *status = pclose(p);
    return out;
}

} // namespace

TEST(DataTools, DumpPrintsBackWhatThePackerWrote) {
    testsupport::TempDir dir;
    int status = -1;
    run(std::string(DATAPACK) + " " + testsupport::testDataFile("game/pack.txt") + " " + dir.path(), &status);
    ASSERT_EQ(status, 0);
    const std::string dump = run("cd " + dir.path() + " && " + DATADUMP +
                                     " images/ui.dat fonts/tiny.dat images/buttons.dat localization/TEXTS_BASIC.dat",
                                 &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dump, testsupport::TempDir::read(testsupport::testDataFile("game/pack-dump.txt")));
}

TEST(DataTools, OlderLayoutNeedsItsKindNamed) {
    testsupport::TempDir dir;
    int status = -1;
    run(std::string(DATAPACK) + " --older " + testsupport::testDataFile("game/pack.txt") + " " + dir.path() +
            " 2>&1",
        &status);
    ASSERT_EQ(status, 0);
    const std::string guessed = run(std::string(DATADUMP) + " " + dir.file("images/ui.dat") + " 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(guessed,
              "datadump: Cannot tell what " + dir.file("images/ui.dat") + " holds: name its kind with --as\n");
    const std::string named = run(std::string(DATADUMP) + " --as sheet " + dir.file("images/ui.dat"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(named, "older layout\nimage ui.png\nsprite button 0 0 32 16 16 8\nsprite arrow 32 0 8 8 4 4\n"
                     "sprite frame 0 16 40 24 0 0\n");
}

TEST(DataTools, ManifestMistakesNameTheirLine) {
    const struct {
        const char* name;
        const char* manifest;
        const char* message;
    } rows[] = {
        {"unknown line", "sheets a.dat a.png\n", "1: unknown line \"sheets\""},
        {"sprite outside a sheet", "font f.dat f.png 1 1\nsprite a 0 0 1 1 0 0\n",
         "2: sprite outside a sheet"},
        {"missing words", "sheet a.dat a.png\nsprite a 0 0 1 1 0\n",
         "2: expected: sprite NAME X Y WIDTH HEIGHT PIVOTX PIVOTY"},
        {"name twice", "sheet a.dat a.png\nsprite a 0 0 1 1 0 0\nsprite a 1 1 1 1 0 0\n",
         "3: \"a\" is named twice"},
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
        {"open quote", "texts t.dat\nlanguage en\ntext A \"a\n", "3: unterminated quote"},
    };
    for (const auto& row : rows) {
        testsupport::TempDir dir;
        const std::string manifest = dir.write("m.txt", row.manifest);
        EXPECT_EQ(thrownMessage([&] { datapack::pack(manifest, dir.path(), {}); }), manifest + ":" + row.message)
            << row.name;
    }
}
