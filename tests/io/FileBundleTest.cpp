/*
 * Tests for FileBundle, an index that maps file names to a slice (offset and size) of a larger
 * bundle file. FileInputStream consults it only while it is installed in the static sm_fileBundle.
 * BundleFiles writes real files in a temporary folder and parses an index naming them under base,
 * and the tests then open streams by those names. The BundleIndex table feeds parseIndex index
 * texts with odd separators, numbers and endings, and checks which entries result and when it
 * throws DataCorruptedException.
 */
#include <io/DataCorruptedException.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include "support/RowName.h"
#include "support/StreamText.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using io::FileBundle;
using io::FileInputStream;
using io::InputStream;
using testsupport::readString;

namespace {

// Installs a bundle for the stream constructors and uninstalls it again.
class Installed {
public:
    // Setting the static makes streams constructed from now on look names up in this bundle; the
    // destructor clears it so later tests open plain files.
    explicit Installed(FileBundle* bundle) { FileInputStream::sm_fileBundle = bundle; }
    ~Installed() { FileInputStream::sm_fileBundle = nullptr; }
};

class BundleFiles : public testing::Test {
protected:
    testsupport::TempDir dir;
    // base ends in a slash so index names join it directly; parseIndex prefixes it to the listed
    // names and bundle files.
    std::string base = dir.path() + "/";
    lang::Ptr<FileBundle> bundle = new FileBundle;

    void parse(const std::string& index) {
        bundle->parseIndex(dir.write("bundleIndex.idx", index).c_str(), base.c_str());
    }
};

TEST_F(BundleFiles, ListedNameReadsExactlyItsSliceAndUnlistedTheFile) {
    const std::string slice = "hello slice";
    dir.write("data.pak", "<<<<" + slice + ">>>>" + "neighbour");
    // Each record is bundle file, listed name, offset, size: here bytes 4..14 of data.pak, which
    // is "hello slice".
    parse("data.pak,levels/one.lua,4,11\n");
    const std::string name = base + "levels/one.lua";
    // A plain file with the same name also exists, so reading the slice proves the bundle is used
    // ahead of the file.
    dir.write("levels/one.lua", "the plain file");

    Installed installed(bundle);
    FileInputStream in(name.c_str());
    EXPECT_EQ(name, in.toString().c_str());
    // available counts only the slice, 11 bytes, not the rest of data.pak.
    EXPECT_EQ(11, in.available());
    EXPECT_EQ(slice, readString(in, 100));
    EXPECT_EQ("", readString(in, 100));
    EXPECT_EQ(0, in.available());
    EXPECT_EQ(0, in.skip(5));

    EXPECT_TRUE(in.seek(0, InputStream::SEEKMODE_BEGIN));
    EXPECT_EQ("hell", readString(in, 4));
    EXPECT_EQ(7, in.available());
    EXPECT_EQ(7, in.skip(100));
    // Seek ends are the slice's: 3 from its end is slice offset 8, which reads "ice".
    EXPECT_TRUE(in.seek(-3, InputStream::SEEKMODE_END));
    EXPECT_EQ(3, in.available());
    EXPECT_EQ("ice", readString(in, 100));
    EXPECT_TRUE(in.seek(11, InputStream::SEEKMODE_BEGIN));
    EXPECT_EQ(0, in.available());
    EXPECT_TRUE(in.seek(5, InputStream::SEEKMODE_BEGIN));
    // 5 from the start plus 2 is slice offset 7, leaving 4 bytes.
    EXPECT_TRUE(in.seek(2, InputStream::SEEKMODE_CURRENT));
    EXPECT_EQ(4, in.available());

    // Outside the slice: refused, nothing moves.
    EXPECT_FALSE(in.seek(-8, InputStream::SEEKMODE_CURRENT));
    EXPECT_FALSE(in.seek(1, InputStream::SEEKMODE_END));
    EXPECT_FALSE(in.seek(12, InputStream::SEEKMODE_BEGIN));
    // An unknown mode is refused like an out-of-range seek.
    EXPECT_FALSE(in.seek(0, static_cast<InputStream::SeekMode>(3)));
    EXPECT_EQ(4, in.available());
    EXPECT_EQ("lice", readString(in, 100));

    // Other spellings of the name are not in the bundle: they open files of their own.
    EXPECT_THROW(FileInputStream((base + "levels/One.lua").c_str()), io::IOException);
    EXPECT_THROW(FileInputStream((base + "levels\\one.lua").c_str()), io::IOException);
}

TEST_F(BundleFiles, WithoutAnInstalledBundleTheListedNameIsAPlainFile) {
    dir.write("data.pak", "<<<<slice>>>>");
    dir.write("one.lua", "the plain file");
    parse("data.pak,one.lua,4,5");
    // Parsed but not installed, the name opens the plain file.
    FileInputStream in((base + "one.lua").c_str());
    EXPECT_EQ("the plain file", readString(in, 100));
}

TEST_F(BundleFiles, SliceAtOffsetZeroAndStreamsOpenedBeforeInstalling) {
    dir.write("data.pak", "first|second");
    dir.write("b.txt", "plain b");
    parse("data.pak,a.txt,0,5\ndata.pak,b.txt,6,6\n");
    // This stream opens before the bundle is installed, so it keeps the plain b.txt.
    FileInputStream before((base + "b.txt").c_str());
    Installed installed(bundle);
    FileInputStream a((base + "a.txt").c_str());
    EXPECT_EQ("first", readString(a, 100));
    FileInputStream b((base + "b.txt").c_str());
    EXPECT_EQ("second", readString(b, 100));
    EXPECT_EQ("plain b", readString(before, 100)) << "a stream keeps what it opened";
}

TEST_F(BundleFiles, MissingBundleFileFailsWithTheRequestedNameShortened) {
    const std::string listed = std::string(150, 'L') + ".lua";
    parse("gone.pak," + listed + ",0,10");
    Installed installed(bundle);
    const std::string name = base + listed;
    // The failure names the requested file, not the missing gone.pak; names over 128 bytes show as
    // "... " and their last 124 bytes.
    EXPECT_EQ("Failed to open ... " + name.substr(name.size() - 124),
              thrownMessage<io::IOException>([&] { FileInputStream in(name.c_str()); }));
}

TEST_F(BundleFiles, ReleasingTheInstalledBundleUninstallsIt) {
    // The static does not keep the bundle alive: once the fixture drops the only Ptr, the static
    // reads null.
    FileInputStream::sm_fileBundle = bundle;
    bundle = nullptr;
    EXPECT_EQ(nullptr, FileInputStream::sm_fileBundle);
}

TEST_F(BundleFiles, UnlistedNamesAreNotFound) {
    EXPECT_FALSE(bundle->containsFile("x"));
    EXPECT_EQ("File not found in bundle", thrownMessage<lang::Exception>([&] { bundle->getBundle("x"); }));
    // An entry is added directly, without an index file; other names still miss.
    bundle->addFile("a", "b.pak", 1, 2);
    EXPECT_FALSE(bundle->containsFile("x"));
    EXPECT_EQ("File not found in bundle", thrownMessage<lang::Exception>([&] { bundle->getOffset("x"); }));
    EXPECT_EQ("File not found in bundle", thrownMessage<lang::Exception>([&] { bundle->getSize("x"); }));
    EXPECT_STREQ("b.pak", bundle->getBundle("a").c_str());
}

TEST_F(BundleFiles, MissingIndexFileThrowsAndAddsNothing) {
    EXPECT_THROW(bundle->parseIndex((base + "none.idx").c_str(), base.c_str()), io::IOException);
    // A failed parse leaves no entries, not even an empty name.
    EXPECT_FALSE(bundle->containsFile(""));
}

TEST_F(BundleFiles, ParsingLeavesTheProcessWideTokenizerAlone) {
    char other[] = "one two three";
    // strtok keeps its position in process-wide state; the parse in between must not disturb it,
    // so the next call still returns "two".
    ASSERT_STREQ("one", std::strtok(other, " "));
    parse("a.pak,b.txt,1,2\n");
    EXPECT_STREQ("two", std::strtok(nullptr, " "));
}

struct Entry {
    std::string name; // relative to the base folder
    std::string bundle;
    int offset;
    int size;
};

struct IndexRow {
    const char* name;
    std::string index;
    std::vector<Entry> entries;
    // corrupted means parseIndex throws; entries are still checked afterwards, since records read
    // before the throw stay.
    bool corrupted;
};

class BundleIndex : public testing::TestWithParam<IndexRow> {};

TEST_P(BundleIndex, YieldsEntries) {
    testsupport::TempDir dir;
    const std::string base = dir.path() + "/";
    lang::Ptr<FileBundle> bundle = new FileBundle;
    const IndexRow& r = GetParam();
    const std::string index = dir.write("bundleIndex.idx", r.index);
    if (r.corrupted) {
        EXPECT_EQ("FileBundle corrupted",
                  thrownMessage<io::DataCorruptedException>([&] { bundle->parseIndex(index.c_str(), base.c_str()); }));
    } else {
        bundle->parseIndex(index.c_str(), base.c_str());
    }
    for (const Entry& e : r.entries) {
        const lang::String key((base + e.name).c_str());
        ASSERT_TRUE(bundle->containsFile(key)) << e.name;
        // The bundle file name comes back with the base prefixed, like the listed name.
        EXPECT_EQ(base + e.bundle, bundle->getBundle(key).c_str());
        EXPECT_EQ(e.offset, bundle->getOffset(key));
        EXPECT_EQ(e.size, bundle->getSize(key));
    }
    // Rows with no entries also check that x.txt was not added.
    if (r.entries.empty()) {
        EXPECT_FALSE(bundle->containsFile((base + "x.txt").c_str()));
    }
}

// The entry most rows expect: x.txt in b.pak at offset 1, size 2.
const Entry X{"x.txt", "b.pak", 1, 2};

INSTANTIATE_TEST_SUITE_P(
    Table, BundleIndex,
    testing::Values(
        IndexRow{"OneRecord", "b.pak,x.txt,1,2", {X}, false},
        IndexRow{"TrailingNewline", "b.pak,x.txt,1,2\n", {X}, false},
        IndexRow{"NewlinesBetweenFields", "b.pak\nx.txt\n1\n2\n", {X}, false},
        IndexRow{"EmptyFieldsSkipped", "\n\nb.pak,,x.txt,,1\n\n2,,\n", {X}, false},
        IndexRow{"CarriageReturn", "b.pak,x.txt,1,2\r\n", {X}, false},
        IndexRow{"TwoRecords", "b.pak,x.txt,1,2,c.pak,y.txt,3,4", {X, {"y.txt", "c.pak", 3, 4}}, false},
        IndexRow{"LaterRecordWins", "a.pak,x.txt,5,6\nb.pak,x.txt,1,2\n", {X}, false},
        IndexRow{"NamesAreCaseSensitive", "b.pak,X.txt,3,4\nb.pak,x.txt,1,2", {X, {"X.txt", "b.pak", 3, 4}}, false},
        IndexRow{"BackslashesNormalised", "b.pak,sub\\.\\y.txt,1,2", {{"sub/y.txt", "b.pak", 1, 2}}, false},
        IndexRow{"ParentStepNormalised", "b.pak,sub/../y.txt,1,2", {{"y.txt", "b.pak", 1, 2}}, false},
        IndexRow{"BadNumbers", "b.pak,x.txt,abc,99999999999", {{"x.txt", "b.pak", 0, 2147483647}}, false},
        IndexRow{"EndsAtAZeroByte", std::string("b.pak,x.txt,1,2\0c.pak,y.txt,3,4", 31), {X}, false},
        IndexRow{"Empty", "", {}, true}, IndexRow{"OnlySeparators", ",\n,,\n", {}, true},
        IndexRow{"CutRecord", "b.pak,x.txt,1,2,c.pak", {X}, true},
        IndexRow{"BlankLineWithCarriageReturns", "b.pak,x.txt,1,2\r\n\r\n", {X}, true},
        IndexRow{"NegativeOffset", "b.pak,x.txt,-1,2", {}, true},
        IndexRow{"NegativeSize", "b.pak,x.txt,1,-2", {}, true}),
    testsupport::RowName());

} // namespace
