/*
 * Checks LevelServerReply::parse, which reads a reply as comma-separated pairs of key and value,
 * and levelUrl, which checks the address of the level the reply names. fields prints every parsed
 * field on one line, so each row compares a single string. A refusal is compared by its
 * exception's message instead.
 */
#include <LevelServerReply.h>

#include "support/RowName.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>

using gamecore::LevelServerReply;

namespace {

// secondsToNext and error print as numbers. The NothingGiven row shows their values when no key
// sets them: -1 and 0.
std::string fields(const LevelServerReply& reply) {
    return std::string("url=") + reply.url.c_str() + " today=" + reply.today.c_str() +
           " next=" + std::to_string(reply.secondsToNext) + " error=" + std::to_string(reply.error) +
           " message=" + reply.errorMessage.c_str() + " uid=" + reply.playerId.c_str();
}

LevelServerReply parsed(const std::string& text) {
    // parse takes a pointer and a length, not a terminated string; the length is cast to int.
    return LevelServerReply::parse(text.data(), static_cast<int>(text.size()));
}

struct ParseRow {
    const char* name;
    std::string text;
    // The fields, or the message of the refusal.
    std::string result;
};

class LevelServerReplyParse : public testing::TestWithParam<ParseRow> {};

TEST_P(LevelServerReplyParse, ReadsPairs) {
    std::string result;
    try {
        result = fields(parsed(GetParam().text));
    } catch (const lang::Exception& e) {
        result = e.getMessage().format().c_str();
    }
    EXPECT_EQ(GetParam().result, result);
}

// Keys match exactly and the last of a repeated key wins. A number is read from the start of its
// value and truncated toward zero, so 12.9 gives 12 and -0.5 gives 0. It is held to the int range,
// so 1e40 gives 2147483647. An odd count of parts is refused as malformed, whether the text is
// empty, has three parts, or ends in a comma.
INSTANTIATE_TEST_SUITE_P(
    Replies, LevelServerReplyParse,
    testing::Values(ParseRow{"AllKeys", "url,U,today,T,seconds-to-next,3600,error,0,error-message,M,uid,P",
                             "url=U today=T next=3600 error=0 message=M uid=P"},
                    ParseRow{"NothingGiven", "other,1", "url= today= next=-1 error=0 message= uid="},
                    ParseRow{"NumbersTruncateTowardZero", "seconds-to-next,12.9,error,-0.5",
                             "url= today= next=12 error=0 message= uid="},
                    ParseRow{"NumbersHeldToTheIntRange", "seconds-to-next,1e40,error,-1e40",
                             "url= today= next=2147483647 error=-2147483648 message= uid="},
                    ParseRow{"NumbersFromTheStartOfTheValue", "seconds-to-next,42s,error,none",
                             "url= today= next=42 error=0 message= uid="},
                    ParseRow{"LastOfARepeatedKeyWins", "today,A,today,B", "url= today=B next=-1 error=0 message= uid="},
                    ParseRow{"KeysMatchExactly", "URL,U,today ,T,uid,P", "url= today= next=-1 error=0 message= uid=P"},
                    ParseRow{"EmptyValues", "url,,today,", "url= today= next=-1 error=0 message= uid="},
                    ParseRow{"ThreeParts", "url,U,today", "Malformed response"},
                    ParseRow{"Empty", "", "Malformed response"},
                    ParseRow{"TrailingComma", "url,U,", "Malformed response"}),
    testsupport::RowName());

TEST(LevelServerReply, LevelUrlMustBeGivenAndHttp) {
    EXPECT_STREQ("http://h/l.lua", parsed("url,http://h/l.lua").levelUrl().c_str());
    // The scheme is matched without regard to case.
    EXPECT_STREQ("HTTP://h/l.lua", parsed("url,HTTP://h/l.lua").levelUrl().c_str());
    // An error in the reply wins over a url that is given.
    EXPECT_EQ("Loading level failed", thrownMessage([] { parsed("url,http://h/l.lua,error,3").levelUrl(); }));
    EXPECT_EQ("Missing url in response", thrownMessage([] { parsed("today,T").levelUrl(); }));
    // Only http passes: https, a bare host, a file url, and a scheme with one slash are each
    // refused with the url in the message.
    for (const char* url : {"https://h/l.lua", "h/l.lua", "file:///etc/passwd", "http:/h"})
        EXPECT_EQ(std::string("Level url ") + url + " is not http",
                  thrownMessage([&] { parsed(std::string("url,") + url).levelUrl(); }));
}

} // namespace
