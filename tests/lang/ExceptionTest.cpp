/*
 * Checks the exception family. The static_asserts pin that Throwable has no virtual table and that
 * each exception type derives from Exception. The tests check that a FormatException thrown
 * through throwError is caught by either base with its formatted message, and that out-of-memory
 * carries an empty message. They also check that long messages are kept whole, that a malformed
 * pattern throws from the Exception constructor, and what showExceptionDialog prints to standard
 * output.
 */
#include <lang/Exception.h>
#include <lang/FormatException.h>
#include <lang/OutOfMemoryException.h>
#include <lang/ThreadInterruptedException.h>
#include <lang/Throwable.h>
#include <lang/throwError.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

using lang::Format;

namespace {

// Formats the exception's stored Format and copies the result into a std::string so gtest can
// compare it.
std::string text(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

// Thrown by value and never deleted through a base: the family has no virtual table.
static_assert(!std::is_polymorphic<lang::Throwable>::value, "no virtual table");
// Each type below can be caught as Exception, which the catch clauses in these tests rely on.
static_assert(std::is_base_of<lang::Exception, lang::FormatException>::value, "");
static_assert(std::is_base_of<lang::Exception, lang::OutOfMemoryException>::value, "");
static_assert(std::is_base_of<lang::Exception, lang::ThreadInterruptedException>::value, "");

TEST(Exception, CaughtThroughEveryBase) {
    const Format message("Bad value {0} in {1}", 3, "file.txt");
    try {
        lang::throwError(lang::FormatException(message));
    } catch (const lang::Exception& e) {
        EXPECT_EQ(text(e), "Bad value 3 in file.txt");
    }
    try {
        lang::throwError(lang::FormatException(message));
    } catch (const lang::Throwable& e) {
        EXPECT_EQ(text(e), message.format().c_str());
    }
}

TEST(Exception, OutOfMemoryHasAnEmptyMessage) {
    try {
        lang::throw_OutOfMemoryException();
    } catch (const lang::OutOfMemoryException& e) {
        EXPECT_EQ(text(e), "");
    }
}

TEST(Exception, LongMessagesStayWhole) {
    const std::string long300(300, 'm');
    const lang::Exception e(Format("{0}!", long300.c_str()));
    EXPECT_EQ(text(e), long300 + "!");
}

TEST(Exception, MalformedMessageThrowsFromTheConstructor) {
    // The first pattern has a non-digit index, and the second asks for argument 1 when only
    // argument 0 exists; both fail while the Exception is being built.
    EXPECT_THROW(lang::Exception(Format("broken {x}")), lang::FormatException);
    EXPECT_THROW(lang::Exception(Format("broken {1}", 1)), lang::FormatException);
}

TEST(Exception, DialogPrintsTheMessage) {
    const lang::Exception e(Format("Failed to open {0}", "a.txt"));
    testing::internal::CaptureStdout();
    e.showExceptionDialog();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "EXCEPTION: Failed to open a.txt\n");
}

} // namespace
