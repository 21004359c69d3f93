/*
 * Checks that GameFlurry's static calls reach whichever analytics client is installed, and that
 * events are formatted as a name plus braced key=value parameters. It also checks that
 * JsonLinesAnalytics writes one JSON object per call to a file. The JSON tests install the file
 * client with setClient and remove it before the client is destroyed. The parameterised rows put
 * something other than a regular file at the log's path. They expect it renamed aside, reported on
 * stderr and replaced by a fresh file, with any link target left as it was.
 */
#include <gamecore/GameFlurry.h>
#include <gamecore/JsonLinesAnalytics.h>

#include "game_core/RecordingAnalytics.h"
#include "support/RowName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using gamecore::GameFlurry;
using gamecore::JsonLinesAnalytics;

using testsupport::TempDir;

namespace {

// The recorder takes the calls while it lives. A call with no parameters records the bare name,
// but an empty Parameters table still records " {}", so the two overloads can be told apart.
TEST(GameFlurry, PassesEventsToTheInstalledClient) {
    RecordingAnalytics recorder;
    GameFlurry::startSession("ABCDEFGHIJ0123456789");
    GameFlurry::logEvent("Level won");
    GameFlurry::logEvent("Loading gamelogic failed", "Reason", "syntax");
    GameFlurry::Parameters parameters;
    GameFlurry::logEvent("Empty", parameters);
    GameFlurry::endSession();
    EXPECT_EQ((std::vector<std::string>{"ABCDEFGHIJ0123456789", "no reports on close", "no reports on pause"}),
              recorder.sessions);
    EXPECT_EQ((std::vector<std::string>{"Level won", "Loading gamelogic failed {Reason=syntax}", "Empty {}"}),
              recorder.events);
}

// The expected text is built by walking the same table, so the test fixes the format but not the
// order. The ", " separator is skipped only while the last character is the opening brace.
TEST(GameFlurry, ParametersGoInTheTablesIterationOrder) {
    RecordingAnalytics recorder;
    GameFlurry::Parameters parameters;
    std::string expected = "Many {";
    for (const char* name : {"Filename", "Reason", "a", "b", "level"})
        parameters[name] = lang::String(name) + "!";
    for (lang::HashtableIterator<lang::String, lang::String> it(parameters); it.valid(); it.next())
        expected += std::string(expected.back() == '{' ? "" : ", ") + it.key().c_str() + "=" + it.value().c_str();
    GameFlurry::logEvent("Many", parameters);
    EXPECT_EQ(std::vector<std::string>{expected + "}"}, recorder.events);
}

// With no client installed there is nothing to observe: the test passes if these calls neither
// crash nor throw.
TEST(GameFlurry, WithoutAClientNothingHappens) {
    GameFlurry::startSession("ABCDEFGHIJ0123456789");
    GameFlurry::logEvent("dropped");
    GameFlurry::logEvent("dropped", "k", "v");
}

TEST(JsonLinesAnalytics, WritesOneJsonLinePerCallAndNeverTheKey) {
    TempDir dir;
    const std::string path = dir.file("analytics.jsonl");
    {
        // The inner scope destroys the client before the file is read. setClient(nullptr) runs
        // first, so GameFlurry is never left pointing at a destroyed client.
        JsonLinesAnalytics client(path.c_str());
        GameFlurry::setClient(&client);
        // The key given here must not appear anywhere in the file, as the last check shows. The
        // session start is written as a fixed object.
        GameFlurry::startSession("SECRETKEY0123456789X");
        GameFlurry::logEvent("plain");
        GameFlurry::logEvent("Load failed", "Reason", "line 1: \"x\" \\ near\n\tend\x01\x7f");
        GameFlurry::logEvent(lang::String("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae ok"));
        GameFlurry::logEvent(lang::String("bad \xff \xc3 \xc0\xaf \xed\xa0\x80 end"));
        GameFlurry::setClient(nullptr);
    }
    EXPECT_EQ(
        "{\"session\":\"start\"}\n"
        "{\"event\":\"plain\"}\n"
        "{\"event\":\"Load failed\",\"params\":{\"Reason\":\"line 1: \\\"x\\\" \\\\ near\\u000a\\u0009end\\u0001\\u007f\"}}\n"
        "{\"event\":\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae ok\"}\n"
        "{\"event\":\"bad \\ufffd \\ufffd \\ufffd\\ufffd \\ufffd\\ufffd\\ufffd end\"}\n",
        TempDir::read(path));

    // A second client on the same path appends, so the earlier lines are still found after it
    // writes.
    JsonLinesAnalytics again(path.c_str());
    again.logEvent("appended");
    EXPECT_NE(std::string::npos, TempDir::read(path).find("{\"event\":\"plain\"}\n"));
    EXPECT_EQ(std::string::npos, TempDir::read(path).find("SECRETKEY"));
}

// What stands in the file's place and is no regular file is set aside with
// one line, and the lines go into a new file there: never through a link
// out of the user's folder, never into a pipe.
struct NoFileRow {
    // Row name that RowName turns into the test's name.
    const char* name;
    // Puts it at path, in dir.
    void (*make)(const TempDir& dir, const std::string& path);
    // The reason expected inside the parentheses of the stderr message.
    const char* why;
};

class JsonLinesAnalyticsNoFile : public testing::TestWithParam<NoFileRow> {};

TEST_P(JsonLinesAnalyticsNoFile, IsSetAsideForANewFile) {
    TempDir dir;
    const std::string path = dir.file("analytics.jsonl");
    // A file beside the log that a link may point at. A write through the link would change its
    // content, which must stay as written.
    const std::string outside = dir.write("outside", "the user's own\n");
    GetParam().make(dir, path);
    // Capturing starts before the client is built, so a message printed at open or at the first
    // write is caught either way.
    testing::internal::CaptureStderr();
    {
        JsonLinesAnalytics client(path.c_str());
        client.logEvent("in the user's folder");
    }
    const std::string reported = testing::internal::GetCapturedStderr();
    // Exactly one renamed entry must exist, and its name is then part of the expected message.
    const std::vector<std::string> aside = dir.filesStartingWith("analytics.jsonl.unreadable-");
    ASSERT_EQ(1u, aside.size()) << reported;
    EXPECT_EQ("kivo: " + path + " cannot be read (" + GetParam().why + "): kept as " + aside[0] +
                  ", and the game starts it afresh\n",
              reported);
    EXPECT_EQ("{\"event\":\"in the user's folder\"}\n", TempDir::read(path));
    EXPECT_EQ("the user's own\n", TempDir::read(outside));
    // Writing through the dangling link would have created this target.
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
}

// The device row expects the link reason, so whatever makeNoFile places there is reported as a
// link.
INSTANTIATE_TEST_SUITE_P(
    Rows, JsonLinesAnalyticsNoFile,
    testing::Values(
        NoFileRow{
            "LinkToAFile",
            [](const TempDir& d, const std::string& p) { ASSERT_EQ(0, symlink(d.file("outside").c_str(), p.c_str())); },
            "it is a link, which the game does not follow"},
        NoFileRow{
            "LinkToNoFile",
            [](const TempDir& d, const std::string& p) { ASSERT_EQ(0, symlink(d.file("gone").c_str(), p.c_str())); },
            "it is a link, which the game does not follow"},
        NoFileRow{"LinkToItself",
                  [](const TempDir&, const std::string& p) { ASSERT_EQ(0, symlink(p.c_str(), p.c_str())); },
                  "it is a link, which the game does not follow"},
        NoFileRow{"LinkToADevice",
                  [](const TempDir& d, const std::string&) { d.makeNoFile("analytics.jsonl", TempDir::NOFILE_DEVICE); },
                  "it is a link, which the game does not follow"},
        NoFileRow{"Pipe",
                  [](const TempDir& d, const std::string&) { d.makeNoFile("analytics.jsonl", TempDir::NOFILE_PIPE); },
                  "it is not a regular file"},
        NoFileRow{"Folder",
                  [](const TempDir& d, const std::string&) { d.makeNoFile("analytics.jsonl", TempDir::NOFILE_FOLDER); },
                  "it is a folder"}),
    testsupport::RowName());

// The path's folder does not exist, so nothing can be opened. The test passes if construction and
// both calls return without throwing.
TEST(JsonLinesAnalytics, AFileThatCannotBeOpenedLosesTheLinesQuietly) {
    TempDir dir;
    JsonLinesAnalytics client(dir.file("missing/analytics.jsonl").c_str());
    client.startSession("KEY");
    client.logEvent("lost");
}

} // namespace
