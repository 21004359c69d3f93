/*
 * Checks how PathName reads a path: backslashes become slashes, "." and ".." steps are resolved,
 * and the result is split into drive, directory, base name and suffix, each held as a C string
 * member. Most cases are tables of rows run through gtest's parameterised suites and named by
 * RowName. The joining constructor, parent(), copying, the length limits and the refusal to climb
 * above "/" are checked the same way. The file ends with guessFileFormat, which picks a format
 * from the end of a file name.
 */
#include <io/FileFormat.h>
#include <io/IOException.h>
#include <io/PathName.h>

#include "support/RowName.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>

using io::PathName;

namespace {

// The five parts of a parsed path as expected texts; an empty string stands for an empty part.
struct Parts {
    std::string path, drive, dir, base, suffix;
};

// Copies the C string members into std::string so that EXPECT_EQ compares contents rather than
// pointers.
Parts partsOf(const PathName& p) { return {p.m_path, p.m_drv, p.m_dir, p.m_basename, p.m_suffix}; }

// Compares part by part, so a failure names the one part that differs.
void expectParts(const Parts& want, const PathName& p) {
    const Parts got = partsOf(p);
    EXPECT_EQ(want.path, got.path);
    EXPECT_EQ(want.drive, got.drive);
    EXPECT_EQ(want.dir, got.dir);
    EXPECT_EQ(want.base, got.base);
    EXPECT_EQ(want.suffix, got.suffix);
}

struct ParseRow {
    const char* name;
    std::string input;
    Parts parts;
};

class PathParse : public testing::TestWithParam<ParseRow> {};

// Each row's text goes through the one-text constructor, and all five parts are checked.
TEST_P(PathParse, NormalisesAndSplits) { expectParts(GetParam().parts, PathName(GetParam().input.c_str())); }

// The rows show the rules. A name ending in two dots ("x..") counts as a parent step, and one
// ending in a dot counts as a current step. Steps past the start stay as "../", but a path that
// already begins with ".." is left unresolved. A trailing ".." or "." is kept, with its last dot
// becoming the suffix. A double slash survives. The drive runs up to the colon wherever it stands.
// The suffix starts at the last dot, so ".hidden" has no base.
INSTANTIATE_TEST_SUITE_P(
    Table, PathParse,
    testing::Values(
        ParseRow{"Plain", "a/b/c.txt", {"a/b/c.txt", "", "a/b/", "c", ".txt"}},
        ParseRow{"Backslashes", "a\\b\\c.txt", {"a/b/c.txt", "", "a/b/", "c", ".txt"}},
        ParseRow{"ParentStep", "x/a/../b", {"x/b", "", "x/", "b", ""}},
        ParseRow{"ParentStepToTheTop", "a/../b", {"b", "", "", "b", ""}},
        ParseRow{"ParentStepUnderTheRoot", "/a/../b", {"/b", "", "/", "b", ""}},
        ParseRow{"TwoParentSteps", "a/b/../../c", {"c", "", "", "c", ""}},
        ParseRow{"ParentStepsAboveTheStart", "a/b/../../../c", {"../c", "", "../", "c", ""}},
        ParseRow{"LeadingParentStepStopsResolving", "../b/x/../y", {"../b/x/../y", "", "../b/x/../", "y", ""}},
        ParseRow{"CurrentStep", "a/./b", {"a/b", "", "a/", "b", ""}},
        ParseRow{"LeadingCurrentStep", "./b", {"b", "", "", "b", ""}},
        ParseRow{"CurrentThenParentStep", "x/a/b/./../c", {"x/a/c", "", "x/a/", "c", ""}},
        ParseRow{"NameEndingInADot", "a/x./b", {"a/b", "", "a/", "b", ""}},
        ParseRow{"NameEndingInTwoDots", "a/x../b", {"b", "", "", "b", ""}},
        ParseRow{"TrailingParentStep", "a/b/..", {"a/b/..", "", "a/b/", ".", "."}},
        ParseRow{"TrailingCurrentStep", "a/b/.", {"a/b/.", "", "a/b/", "", "."}},
        ParseRow{"DoubleSlash", "a//b", {"a//b", "", "a//", "b", ""}},
        ParseRow{"DriveAndTwoSuffixes", "c:/dir/file.tar.gz", {"c:/dir/file.tar.gz", "c:", "/dir/", "file.tar", ".gz"}},
        ParseRow{"ColonInAFolder", "dir/a:b/c", {"dir/a:b/c", "dir/a:", "b/", "c", ""}},
        ParseRow{"OnlyASuffix", ".hidden", {".hidden", "", "", "", ".hidden"}},
        ParseRow{"OnlyAFolder", "dir/", {"dir/", "", "dir/", "", ""}}, ParseRow{"Empty", "", {"", "", "", "", ""}}),
    testsupport::RowName());

struct JoinRow {
    const char* name;
    std::string dir, file, path;
};

class PathJoin : public testing::TestWithParam<JoinRow> {};

// For joins, only m_path is compared.
TEST_P(PathJoin, JoinsWithOneSeparatorAndNormalises) {
    EXPECT_EQ(GetParam().path, PathName(GetParam().dir.c_str(), GetParam().file.c_str()).m_path);
}

// One slash is dropped where the folder ends and the name starts with one, so "a" + "//b" still
// keeps a double slash. No slash is added after an empty folder, and an empty name leaves a
// trailing slash. Steps are resolved across the join, so "data/../x" + "../y" becomes "y".
INSTANTIATE_TEST_SUITE_P(Table, PathJoin,
                         testing::Values(JoinRow{"Plain", "a/b", "c.d", "a/b/c.d"},
                                         JoinRow{"FolderWithSlash", "a/b/", "c.d", "a/b/c.d"},
                                         JoinRow{"NameWithSlash", "a/b", "/c.d", "a/b/c.d"},
                                         JoinRow{"FolderWithBackslash", "a\\", "b", "a/b"},
                                         JoinRow{"NameWithTwoSlashes", "a", "//b", "a//b"},
                                         JoinRow{"ParentStepsInBoth", "data/../x", "../y", "y"},
                                         JoinRow{"FolderEndingInAParentStep", "a/b/c/../", "d", "a/b/d"},
                                         JoinRow{"EmptyName", "a", "", "a/"},
                                         JoinRow{"EmptyFolder", "", "/c.d", "/c.d"}),
                         testsupport::RowName());

struct ParentRow {
    const char* name;
    std::string path, parent, drive;
};

class PathParent : public testing::TestWithParam<ParentRow> {};

// The parent is checked for its path and for its drive, which must carry over.
TEST_P(PathParent, DropsTheLastComponent) {
    const PathName parent = PathName(GetParam().path.c_str()).parent();
    EXPECT_EQ(GetParam().parent, parent.m_path);
    EXPECT_EQ(GetParam().drive, parent.m_drv);
}

// parent() drops the last name and then one slash, so "a/b/" gives "a" and "a//b" gives "a/".
// "c:/x" keeps "c:" as both path and drive, while "/x" and a bare name give an empty path rather
// than "/".
INSTANTIATE_TEST_SUITE_P(Table, PathParent,
                         testing::Values(ParentRow{"File", "a/b/c.txt", "a/b", ""},
                                         ParentRow{"FolderWithSlash", "a/b/", "a", ""},
                                         ParentRow{"DoubleSlash", "a//b", "a/", ""},
                                         ParentRow{"Drive", "c:/x", "c:", "c:"},
                                         ParentRow{"UnderTheRoot", "/x", "", ""}, ParentRow{"BareName", "x", "", ""}),
                         testsupport::RowName());

// The part members point into a buffer inside the object, so a copy or an assignment has to point
// them into its own buffer; the range check on m_path shows it no longer points into source.
TEST(PathName, FilenameCopyAndAssignmentPointIntoTheirOwnBuffer) {
    const PathName source("dir/sub/file.tar.gz");
    // filename() gives the base name and the suffix together.
    EXPECT_STREQ("file.tar.gz", source.filename().c_str());
    PathName copy(source);
    PathName assigned;
    assigned = source;
    for (const PathName* p : {&copy, &assigned}) {
        expectParts({"dir/sub/file.tar.gz", "", "dir/sub/", "file.tar", ".gz"}, *p);
        EXPECT_TRUE(p->m_path >= reinterpret_cast<const char*>(p) &&
                    p->m_path < reinterpret_cast<const char*>(p) + sizeof(PathName));
    }
    // A default PathName has five empty parts.
    expectParts({"", "", "", "", ""}, PathName());
}

std::string letters(int n) { return std::string(n, 'x'); }

// Two limits throw different messages. 250 letters are refused up front. 249 letters pass that
// check, but their stored parts need 502 bytes of the 500-byte buffer. A joined text of 200 + "/"
// + 53 letters is refused by length and quotes both texts, while 200 + "/" + 52 only overflows the
// buffer.
TEST(PathName, LengthLimitsAndTheirMessages) {
    const std::string p250 = letters(250);
    EXPECT_EQ("Too long path name: \"" + p250 + "\"",
              thrownMessage<io::IOException>([&] { PathName p(p250.c_str()); }));

    const std::string p249 = letters(249);
    EXPECT_EQ("Path name buffer overflow, 502 bytes. Initial path name was \"" + p249 + "\".",
              thrownMessage<io::IOException>([&] { PathName p(p249.c_str()); }));

    // 1 + 254 for the path, 202 for the directory, then 53 for the base name.
    EXPECT_EQ("Path name buffer overflow, 510 bytes. Initial path name was \"" + letters(200) + "/" + letters(52) +
                  "\".",
              thrownMessage<io::IOException>([&] { PathName p(letters(200).c_str(), letters(52).c_str()); }));

    const std::string dir = letters(200);
    const std::string name = letters(53);
    EXPECT_EQ("Too long path name: \"" + dir + "\" and \"" + name + "\"",
              thrownMessage<io::IOException>([&] { PathName p(dir.c_str(), name.c_str()); }));
    // Refusals on either side of the join: the folder alone is too long, or the name is too long
    // even after an empty folder. A short name after an empty folder is accepted.
    EXPECT_THROW(PathName(letters(250).c_str(), ""), io::IOException);
    EXPECT_NO_THROW(PathName("", letters(2).c_str()));
    EXPECT_THROW(PathName("", letters(253).c_str()), io::IOException);

    // d/ + 241 letters + .txt fills the 500 bytes exactly; two more letters don't fit.
    EXPECT_EQ(247u, std::string(PathName(("d/" + letters(241) + ".txt").c_str()).m_path).size());
    // The same name with two more letters no longer fits, and neither does a 244-letter base with
    // a suffix and no folder.
    EXPECT_THROW(PathName(("d/" + letters(243) + ".txt").c_str()), io::IOException);
    EXPECT_THROW(PathName((letters(244) + ".txt").c_str()), io::IOException);
}

// dir and file feed the constructor; joined is the text the message must quote.
struct ClimbRow {
    const char* name;
    // An empty dir: the one-text form.
    std::string dir, file, joined;
};

class PathAboveTheRoot : public testing::TestWithParam<ClimbRow> {};

// A path that starts at "/" never turns into a relative one.
TEST_P(PathAboveTheRoot, IsRefused) {
    const ClimbRow& row = GetParam();
    EXPECT_EQ("Path name climbs above the root: \"" + row.joined + "\"", thrownMessage<io::IOException>([&] {
                  // An empty dir selects the one-text constructor, so the message quotes the text
                  // as given.
                  if (row.dir.empty())
                      PathName p(row.file.c_str());
                  else
                      PathName p(row.dir.c_str(), row.file.c_str());
              }));
}

// "/x../b" is refused as well, since a name ending in two dots is a parent step. From a folder,
// the message quotes folder and name joined with one slash, so "/" with "../x" gives "/../x".
INSTANTIATE_TEST_SUITE_P(Table, PathAboveTheRoot,
                         testing::Values(ClimbRow{"ParentStepOfTheRoot", "", "/../b", "/../b"},
                                         ClimbRow{"TwoStepsFromOneFolder", "", "/a/../../b", "/a/../../b"},
                                         ClimbRow{"NameEndingInTwoDots", "", "/x../b", "/x../b"},
                                         ClimbRow{"FromAFolder", "/data/kivo", "../../../tmp/x",
                                                  "/data/kivo/../../../tmp/x"},
                                         ClimbRow{"FromTheRoot", "/", "../x", "/../x"}),
                         testsupport::RowName());

// Exactly as many parent steps as names reach "/" and stop there. Only a relative path keeps an
// extra step, as "../".
TEST(PathName, ParentStepsDownToTheRootStayThere) {
    EXPECT_STREQ("/b", PathName("/a/../b").m_path);
    EXPECT_STREQ("/tmp/x", PathName("/data/kivo", "../../tmp/x").m_path);
    EXPECT_STREQ("../c", PathName("a/b/../../../c").m_path);
}

// A file name and the format expected for it.
struct FormatRow {
    const char* name;
    const char* file;
    io::FileFormat format;
};

class GuessFormat : public testing::TestWithParam<FormatRow> {};

// guessFileFormat takes a plain C string, not a PathName.
TEST_P(GuessFormat, ByTheLastThreeCharacters) { EXPECT_EQ(GetParam().format, io::guessFileFormat(GetParam().file)); }

// The check ignores case and looks only at the last three characters, so "abcbmp" is a bitmap and
// "a.jpeg" is none. Four-character names such as ".bmp" and "xpng" give FILEFORMAT_NONE, and so
// does the empty name.
INSTANTIATE_TEST_SUITE_P(
    Table, GuessFormat,
    testing::Values(FormatRow{"Bmp", "a.bmp", io::FILEFORMAT_BMP},
                    FormatRow{"UpperCaseBmp", "x.BMP", io::FILEFORMAT_BMP},
                    FormatRow{"OnlyASuffix", ".bmp", io::FILEFORMAT_NONE},
                    FormatRow{"MixedCaseMp3", "song.Mp3", io::FILEFORMAT_MP3},
                    FormatRow{"Hgr", "level.hgr", io::FILEFORMAT_HGR},
                    FormatRow{"FourLetterSuffix", "a.jpeg", io::FILEFORMAT_NONE},
                    FormatRow{"UpperCasePng", "texture.PNG", io::FILEFORMAT_PNG},
                    FormatRow{"LastThreeWithoutADot", "abcbmp", io::FILEFORMAT_BMP},
                    FormatRow{"FourCharactersWithoutADot", "xpng", io::FILEFORMAT_NONE},
                    FormatRow{"Wav", "s.wav", io::FILEFORMAT_WAV}, FormatRow{"Tga", "t.tga", io::FILEFORMAT_TGA},
                    FormatRow{"Pvr", "u.pvr", io::FILEFORMAT_PVR}, FormatRow{"Ntx", "v.ntx", io::FILEFORMAT_NTX},
                    FormatRow{"Tif", "w.tif", io::FILEFORMAT_TIF}, FormatRow{"Empty", "", io::FILEFORMAT_NONE}),
    testsupport::RowName());

} // namespace
