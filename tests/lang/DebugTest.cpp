/*
 * Checks that Debug::printf formats into the sink function only while one is set and drops output
 * once it is cleared, and that Debug::report writes to standard error behind a program-name
 * prefix.
 */
#include <lang/Debug.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string heard;

void hear(const char* text) { heard += text; }

TEST(Debug, LinesGoToTheSinkOnlyWhileOneIsSet) {
    heard.clear();
    lang::Debug::setSink(hear);
    lang::Debug::printf("Loading %s: %d\n", "level", 3);
    lang::Debug::setSink(nullptr);
    lang::Debug::printf("dropped\n");
    EXPECT_EQ(heard, "Loading level: 3\n");
}

TEST(Debug, ReportsGoToStandardErrorAfterTheProgramsName) {
    testing::internal::CaptureStderr();
    lang::Debug::report("the film plays without sound: %s\n", "no device");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kivo: the film plays without sound: no device\n");
}

} // namespace
