#include "support/LuaFixture.h"

#include "datatext/TextLexer.h"

#include <lua.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using lua::TextLexer;
using lua::TextToken;
using namespace std::string_literals;

namespace {

class TextLexerTest : public testsupport::LuaFixture {
protected:
    // The numbers of a list of numerals as the lexer reads them; a numeral it
    // refuses, and any token but a number or a comma, reads as a NaN.
    static std::vector<double> lexed(const std::string& list) {
        std::vector<double> numbers;
        TextLexer lexer(list.data(), list.size());
        for (TextToken token; lexer.next(token), token.kind != TextToken::TOKEN_END;) {
            if (token.kind == TextToken::TOKEN_NUMBER)
                numbers.push_back(token.number);
            else if (!token.is(TextToken::SYMBOL_COMMA))
                numbers.push_back(std::nan(""));
        }
        return numbers;
    }

    // The interpreter's numbers of the same list.
    std::vector<double> interpreted(const std::string& list) {
        lua_State* lua = state()->lua();
        const std::string chunk = "return {" + list + "}";
        std::vector<double> numbers;
        if (luaL_loadbuffer(lua, chunk.data(), chunk.size(), "numerals") != 0 || lua_pcall(lua, 0, 1, 0) != 0) {
            ADD_FAILURE() << lua_tostring(lua, -1);
            lua_pop(lua, 1);
            return numbers;
        }
        for (int i = 1; i <= static_cast<int>(lua_objlen(lua, -1)); ++i) {
            lua_rawgeti(lua, -1, i);
            numbers.push_back(lua_tonumber(lua, -1));
            lua_pop(lua, 1);
        }
        lua_pop(lua, 1);
        return numbers;
    }

    // Each numeral of the list reads to the interpreter's double, bit for bit.
    void expectInterpretersValues(const std::vector<std::string>& numerals) {
        std::string list;
        for (const std::string& numeral : numerals)
            list += numeral + ",\n";
        const std::vector<double> ours = lexed(list);
        const std::vector<double> theirs = interpreted(list);
        ASSERT_EQ(numerals.size(), ours.size());
        ASSERT_EQ(numerals.size(), theirs.size());
        for (size_t i = 0; i < numerals.size(); ++i)
            EXPECT_EQ(0, std::memcmp(&ours[i], &theirs[i], sizeof(double)))
                << numerals[i] << ": " << ours[i] << " beside the interpreter's " << theirs[i];
    }
};

// Each row's numerals, apart by spaces.
const std::string NUMERALS[] = {
    // Up to 2^53 at every length, and just past it.
    "0 7 0.5 .5 5. 0.1 123456789012345 0.123456789012345 1234567890123456 0.1428571428571428",
    "9007199254740992 9007199254740993 9007199254740995 90071992547409.93",
    // 17 digits, as the writer writes most floats, and more.
    "0.14285714285714285 14285714285714285 3.1415926535897931 0.30000000000000004 99999999999999999",
    "1.2345678901234567 18446744073709551615 18446744073709551616 12345678901234567890123",
    // More digits than 64 bits hold, of a small or wrapping value.
    "00000000000000000000001 0.00000000000000000000123 36893488147419103232 36893488147419103232.5",
    // Exponents and powers of ten past the exact ones.
    "1e5 1E+5 2.5e-3 1.4285714285714285e-05 1e22 1e23 8.98846567431158e307 1.7976931348623157e308",
    "1.7976931348623158e308 1e400 0.000000000000000000000000001",
    // Near and below the smallest normal double, and past the denormals.
    "2.2250738585072011e-308 2.2250738585072014e-308 2.225073858507201136057409796709131975934e-308",
    "1e-310 4.9406564584124654e-324 2.4703282292062327e-324 2.4703282292062328e-324 1e-400",
    // Hexadecimal, which strtod reads.
    "0x10 0XfF 0x7fffffff 0xffffffff 0x1p4",
    // A NUL after the digits, which the interpreter reads as an exponent's
    // 'E', then as its sign: the value ends at the NUL.
    "9\0 9\0\0 9\0+5 3\0-4 12\0e5 7\0ab 2.5\0 .5\0 6.\0 1234567890123456789\0 0.1234567890123456789\0"s,
};

TEST_F(TextLexerTest, NumeralsReadAsTheInterpreterReadsThem) {
    std::vector<std::string> numerals;
    for (const std::string& row : NUMERALS) {
        std::istringstream words(row);
        for (std::string numeral; words >> numeral;)
            numerals.push_back(numeral);
    }
    expectInterpretersValues(numerals);
}

// The shortest text and the fixed precisions of printf, of random doubles of
// every exponent: the writer's numerals and those of others.
TEST_F(TextLexerTest, PrintedDoublesReadAsTheInterpreterReadsThem) {
    std::mt19937_64 random(76);
    std::vector<std::string> numerals;
    while (numerals.size() < 40000) {
        uint64_t bits = random() >> 1;
        double n;
        std::memcpy(&n, &bits, sizeof n);
        if (!std::isfinite(n))
            continue;
        char text[64];
        const std::to_chars_result shortest = std::to_chars(text, text + sizeof text, n);
        numerals.emplace_back(text, shortest.ptr);
        for (const char* format : {"%.17g", "%.16g", "%.15g"}) {
            std::snprintf(text, sizeof text, format, n);
            numerals.emplace_back(text);
        }
    }
    expectInterpretersValues(numerals);
}

TEST_F(TextLexerTest, MalformedNumeralsAreRefused) {
    for (const char* numeral : {"1e", "1e+", "3..2", "1.2.3", "0x", "2abc", "1e5x"}) {
        const std::vector<double> numbers = lexed(numeral);
        ASSERT_EQ(1u, numbers.size()) << numeral;
        EXPECT_TRUE(std::isnan(numbers[0])) << numeral;
        const std::string chunk = std::string("return ") + numeral;
        EXPECT_NE(0, luaL_loadbuffer(state()->lua(), chunk.data(), chunk.size(), "numeral")) << numeral;
        lua_pop(state()->lua(), 1);
    }
}

// Each token of a text as "spelling@line": strings in quotes, numbers by
// their value, bad tokens after a '!'. One token is filled again and again,
// as the scan does. The text is read from bytes of its own size, so that
// a read past its end is one past the memory.
std::string tokensOf(const std::string& text) {
    std::string tokens;
    const std::vector<char> bytes(text.begin(), text.end());
    TextLexer lexer(bytes.data(), bytes.size());
    TextToken token;
    do {
        lexer.next(token);
        std::string spelled;
        switch (token.kind) {
        case TextToken::TOKEN_END:
            spelled = "end";
            break;
        case TextToken::TOKEN_STRING:
            spelled = "'" + std::string(token.bytes()) + "'";
            break;
        case TextToken::TOKEN_NUMBER: {
            char number[32];
            std::snprintf(number, sizeof number, "%.17g", token.number);
            spelled = number;
            break;
        }
        case TextToken::TOKEN_BAD:
            spelled = "!" + token.text;
            break;
        default:
            spelled = token.spelling();
        }
        tokens += (tokens.empty() ? "" : " ") + spelled + "@" + std::to_string(token.line);
    } while (token.kind != TextToken::TOKEN_END && token.kind != TextToken::TOKEN_BAD);
    return tokens;
}

// What the interpreter's lexer reads: each line end ("\r\n" and "\n\r"
// are one), spaces, comments in a row, symbols of one byte or more, strings
// and numerals beside other tokens, a NUL where it looks for a byte of a
// symbol or a numeral, and what it refuses.
TEST(TextLexerTokens, AreTheInterpretersWithTheirLines) {
    const struct {
        std::string text;
        const char* tokens;
    } rows[] = {
        {"a\r\nb\n\rc\r\rd\n\ne\r", "a@1 b@2 c@3 d@5 e@7 end@8"},
        {"a\n                    \t  \v\f b\n    c = 1", "a@1 b@2 c@3 =@3 1@3 end@3"},
        {"-- one\n  --[==[ two\n]] ]==] --[ three\r\n\t--\nx -- four", "x@5 end@5"},
        {"x--[[\n]]--[=[]=]y", "x@1 y@2 end@2"},
        {"== ~= <= >= < > = ... .. . [ ] { } ( ) ; : , + - * / % ^ #",
         "==@1 ~=@1 <=@1 >=@1 <@1 >@1 =@1 ...@1 ..@1 .@1 [@1 ]@1 {@1 }@1 (@1 )@1 ;@1 :@1 ,@1 +@1 -@1 *@1 /@1 "
         "%@1 ^@1 #@1 end@1"},
        {"t[4137126721]=2379877 [3]=.5 x=1.25 y=12345678901234567 z=0x1F",
         "t@1 [@1 4137126721@1 ]@1 =@1 "
         "2379877@1 [@1 3@1 ]@1 =@1 0.5@1 x@1 =@1 1.25@1 y@1 =@1 12345678901234568@1 z@1 =@1 31@1 end@1"},
        {"name 'a\\tb' \"plain\" [[\nlong]] [==[x]]]==] and nil", "name@1 'a\tb'@1 'plain'@1 'long'@1 "
                                                                  "'x]]'@2 and@2 nil@2 end@2"},
        {"'a\\\nb' x", "'a\nb'@1 x@2 end@2"},
        {"a ~ @ b", "a@1 ~@1 @@1 b@1 end@1"},
        // Control bytes named as the interpreter names them.
        {"a \0 \1\x7f b"s, "a@1 char(0)@1 char(1)@1 char(127)@1 b@1 end@1"},
        {"a .\0 b ..\0 c .\0\0 d .\0. e .\0 5"s, "a@1 ..@1 b@1 ...@1 c@1 ...@1 d@1 ...@1 e@1 ..@1 5@1 end@1"},
        {"x = 9\0"s, "x@1 =@1 9@1 end@1"},
        {"x = 9\0+5 y\0"s, "x@1 =@1 9@1 y@1 char(0)@1 end@1"},
        {"x = 9e\0"s, "x@1 =@1 !a malformed number@1"},
        {"a\n[=x", "a@1 !an invalid long string delimiter@2"},
        {"a\n--[[ open", "a@1 !an unfinished long comment@2"},
        {"a 'open\nb'", "a@1 !an unfinished string@1"},
        {"a [[open", "a@1 !an unfinished long string@1"},
        {"a 1e+", "a@1 !a malformed number@1"},
        // Numerals that end the text, at each length the lexer reads at once.
        {"x=1234567890123456", "x@1 =@1 1234567890123456@1 end@1"},
        {"x=12345678901234567", "x@1 =@1 12345678901234568@1 end@1"},
        {"x=0.12345678901234", "x@1 =@1 0.12345678901234@1 end@1"},
        {"x=12345678", "x@1 =@1 12345678@1 end@1"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.tokens, tokensOf(row.text)) << row.text;
}

// What the interpreter's lexer refuses, on the line its message names:
// where it stops reading, which for a long string or comment left open is
// the text's last.
TEST_F(TextLexerTest, RefusalsNameTheInterpretersLine) {
    const std::string texts[] = {
        // Long strings and comments left open, or a long string with "[[" in it.
        "x = [[\nab\ncd\n",
        "x = [==[ab\r\n]=]\n\r\n",
        "x = 1\n--[[ a\n\nb",
        "x = 1 --[=[\n]]\n",
        "x = [[a\n[[b\n",
        // Strings in quotes on lines they go on to, left open or with a bad escape.
        "x = 'a\\\nb\\\nc",
        "x = \"a\\\n\n",
        "x = 'a\nb'",
        "x = '\\\n\\999'",
        // Bad delimiters and numerals.
        "x = 1\n[=\n",
        "x = 1\n1e+\n",
    };
    lua_State* lua = state()->lua();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_NE(0, luaL_loadbuffer(lua, text.data(), text.size(), "text"));
        const std::string message = lua_tostring(lua, -1);
        lua_pop(lua, 1);
        const std::string tokens = tokensOf(text);
        ASSERT_NE(std::string::npos, tokens.find(" !")) << tokens;
        const std::string line = tokens.substr(tokens.rfind('@') + 1);
        EXPECT_EQ(0u, message.find("[string \"text\"]:" + line + ":")) << message << " beside " << tokens;
    }
}

} // namespace
