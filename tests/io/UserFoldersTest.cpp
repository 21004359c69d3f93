/*
 * Checks that UserFolders builds the data and config folders from XDG_DATA_HOME, XDG_CONFIG_HOME
 * and HOME, appending "kivo" to each, and that it throws when no absolute folder is named.
 */
#include "support/ScopedEnv.h"
#include "support/ThrownMessage.h"

#include <io/IOException.h>
#include <io/UserFolders.h>

#include <gtest/gtest.h>

namespace {

using testsupport::ScopedEnv;

// The three variables set for one row, and the two folders expected.
struct FolderRow {
    const char* name;
    const char* dataHome;
    const char* configHome;
    const char* home;
    const char* data;
    const char* config;
};

// XDG's base directory rules ignore relative values.
const FolderRow FOLDER_ROWS[] = {
    {"variables", "/d", "/c", "/home/p", "/d/kivo", "/c/kivo"},
    {"home", nullptr, nullptr, "/home/p", "/home/p/.local/share/kivo", "/home/p/.config/kivo"},
    {"relative variables", "d", "", "/home/p", "/home/p/.local/share/kivo", "/home/p/.config/kivo"},
};

TEST(UserFolders, FollowXdgBaseDirectoryRules) {
    for (const FolderRow& row : FOLDER_ROWS) {
        // Each ScopedEnv holds its variable for one pass of the loop.
        ScopedEnv data("XDG_DATA_HOME", row.dataHome);
        ScopedEnv config("XDG_CONFIG_HOME", row.configHome);
        ScopedEnv home("HOME", row.home);
        EXPECT_STREQ(io::UserFolders::data().c_str(), row.data) << row.name;
        EXPECT_STREQ(io::UserFolders::config().c_str(), row.config) << row.name;
    }
}

// A relative HOME cannot stand in for a relative XDG_DATA_HOME.
TEST(UserFolders, WithoutAnAbsoluteHomeTheyAreRefused) {
    ScopedEnv data("XDG_DATA_HOME", "relative");
    ScopedEnv home("HOME", "relative");
    EXPECT_EQ(thrownMessage<io::IOException>([] { io::UserFolders::data(); }),
              "Neither XDG_DATA_HOME nor HOME names the user's folder");
}

} // namespace
