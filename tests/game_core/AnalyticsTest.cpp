#include <gamecore/GameFlurry.h>
#include <gamecore/JsonLinesAnalytics.h>

#include "game_core/RecordingAnalytics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gamecore::GameFlurry;
using gamecore::JsonLinesAnalytics;

using testsupport::TempDir;

namespace {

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

TEST(GameFlurry, WithoutAClientNothingHappens) {
    GameFlurry::startSession("ABCDEFGHIJ0123456789");
    GameFlurry::logEvent("dropped");
    GameFlurry::logEvent("dropped", "k", "v");
}

TEST(JsonLinesAnalytics, WritesOneJsonLinePerCallAndNeverTheKey) {
    TempDir dir;
    const std::string path = dir.file("analytics.jsonl");
    {
        JsonLinesAnalytics client(path.c_str());
        GameFlurry::setClient(&client);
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

    JsonLinesAnalytics again(path.c_str());
    again.logEvent("appended");
    EXPECT_NE(std::string::npos, TempDir::read(path).find("{\"event\":\"plain\"}\n"));
    EXPECT_EQ(std::string::npos, TempDir::read(path).find("SECRETKEY"));
}

TEST(JsonLinesAnalytics, AFileThatCannotBeOpenedLosesTheLinesQuietly) {
    TempDir dir;
    JsonLinesAnalytics client(dir.file("missing/analytics.jsonl").c_str());
    client.startSession("KEY");
    client.logEvent("lost");
}

} // namespace
