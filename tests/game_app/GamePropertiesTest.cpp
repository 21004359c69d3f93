/*
 * Checks how GameProperties::read builds settings: a missing or empty file gives the values of a
 * default-constructed GameProperties, a file's key = value lines override only the keys they name,
 * and bad input makes read throw io::IOException whose message starts with the file path. Each
 * test writes into its own TempDir, so no test sees another's file.
 */
#include <GameProperties.h>
#include <gamecore/NewsTitle.h>

#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <io/IOException.h>

#include <gtest/gtest.h>

#include <string>

using app::GameProperties;
using gamecore::DEFAULT_NEWS_TITLE;

using testsupport::TempDir;

namespace {

// Converts to std::string so EXPECT_EQ compares text, not the pointers that c_str() returns.
std::string str(const lang::String& s) { return s.c_str(); }

TEST(GameProperties, DefaultsWithoutAFile) {
    TempDir dir;
    // Nothing is written at this path, so read has to fall back to the defaults rather than fail
    // on a missing file.
    GameProperties properties = GameProperties::read(dir.file("game.properties").c_str());
    EXPECT_EQ(20, properties.analyticsKeyLite.length());
    EXPECT_EQ(20, properties.analyticsKeyFull.length());
    // Both default keys are 20 characters long and must still differ from each other.
    EXPECT_NE(str(properties.analyticsKeyLite), str(properties.analyticsKeyFull));
    EXPECT_EQ("Kivo", str(properties.rating.displayName));
    EXPECT_EQ(DEFAULT_NEWS_TITLE, str(properties.newsTitle));
}

TEST(GameProperties, DefaultsFromAnEmptyFile) {
    TempDir dir;
    const std::string path = dir.write("game.properties", "");
    GameProperties properties = GameProperties::read(path.c_str());
    // Compares against a fresh default object instead of a literal, so the test never depends on
    // the default key's text.
    EXPECT_EQ(str(GameProperties().analyticsKeyLite), str(properties.analyticsKeyLite));
    EXPECT_EQ("Kivo", str(properties.rating.displayName));
    EXPECT_EQ(DEFAULT_NEWS_TITLE, str(properties.newsTitle));
}

TEST(GameProperties, TheFileOverTheDefaults) {
    TempDir dir;
    // The first line starts with "--" and must be skipped; values keep inner spaces and
    // punctuation, including a trailing "=" after the separator.
    const std::string path = dir.write("game.properties", "-- the build's settings\n"
                                                          "analyticsKeyFull = ABCDEFGHIJ0123456789\n"
                                                          "displayName = Kivo Deluxe\n"
                                                          "reviewAddress = http://store.example.org/rate?app=\n"
                                                          "storeId = 42\n"
                                                          "newsTitle = Kivo News of the Week\n");
    GameProperties properties = GameProperties::read(path.c_str());
    EXPECT_EQ("ABCDEFGHIJ0123456789", str(properties.analyticsKeyFull));
    // Keys the file leaves out keep their defaults, as analyticsKeyLite here and rating.version
    // below show.
    EXPECT_EQ(str(GameProperties().analyticsKeyLite), str(properties.analyticsKeyLite));
    EXPECT_EQ("Kivo Deluxe", str(properties.rating.displayName));
    EXPECT_EQ(str(GameProperties().rating.version), str(properties.rating.version));
    EXPECT_EQ("http://store.example.org/rate?app=", str(properties.rating.reviewAddress));
    EXPECT_EQ("42", str(properties.rating.storeId));
    EXPECT_EQ("Kivo News of the Week", str(properties.newsTitle));
}

TEST(GameProperties, RefusesAnAnalyticsKeyOfAnotherFormWithoutShowingIt) {
    TempDir dir;
    // Each key breaks one rule: too short, lower case, 21 characters, and a character that is
    // neither a letter nor a digit.
    for (const char* key : {"SHORT0KEY", "abcdefghij0123456789", "ABCDEFGHIJ0123456789X", "ABCDEFGHIJ-123456789"}) {
        const std::string path = dir.write("game.properties", std::string("analyticsKeyLite = ") + key + "\n");
        const std::string message = thrownMessage<io::IOException>([&] { GameProperties::read(path.c_str()); });
        // The message names the file and the rule but never echoes the rejected key; the key
        // appears only in the failure output.
        EXPECT_EQ(path + ": analyticsKeyLite must be 20 upper-case letters and digits", message) << key;
    }
}

TEST(GameProperties, RefusesAnOverlongFile) {
    TempDir dir;
    // The value alone is 64 * 1024 = 65536 bytes, and with "storeId = " and the newline the file
    // is 65547 bytes, just past the 64 KiB limit.
    const std::string path = dir.write("game.properties", "storeId = " + std::string(64 * 1024, '7') + "\n");
    EXPECT_EQ(path + " is larger than 64 KiB",
              thrownMessage<io::IOException>([&] { GameProperties::read(path.c_str()); }));
}

} // namespace
