#include "support/Pixels.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(Golden, MismatchInAFolderFailsAndLeavesTheActualAndDifferenceImages) {
    if (std::getenv("UPDATE_GOLDEN"))
        GTEST_SKIP() << "would rewrite the golden image";
    // Only mismatches write into the folder; it goes so that the comparison must make it.
    std::filesystem::remove_all(testsupport::testOutputDir() + "/gr");
    const std::string output = testsupport::testOutputDir() + "/gr/scene2d-0";

    // Transparent black: the golden frame is opaque everywhere.
    const testsupport::Pixels blank(96, 64);
    EXPECT_FALSE(testsupport::matchesGolden(blank, "gr/scene2d-0", 2));

    EXPECT_TRUE(std::filesystem::exists(output + "-actual.png"));
    EXPECT_TRUE(std::filesystem::exists(output + "-diff.png"));
    std::filesystem::remove(output + "-actual.png");
    std::filesystem::remove(output + "-diff.png");
}
