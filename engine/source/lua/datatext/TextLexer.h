#pragma once

#include <cstddef>
#include <string>

namespace lua {

// One token of a chunk's source text as Lua 5.1's lexer (llex.c) reads it.
struct TextToken {
    enum Kind {
        TOKEN_END,
        // A name or a reserved word: text is the word.
        TOKEN_NAME,
        // A string literal of either form: text is the string's bytes.
        TOKEN_STRING,
        // A numeral: number is its value.
        TOKEN_NUMBER,
        // Any other symbol: text is its characters.
        TOKEN_SYMBOL,
        // What the interpreter's lexer refuses; text says what it met.
        TOKEN_BAD,
    };

    Kind kind = TOKEN_END;
    int line = 1;
    std::string text;
    double number = 0;
    bool reserved = false;

    bool is(const char* symbolOrWord) const { return (kind == TOKEN_SYMBOL || reserved) && text == symbolOrWord; }
    bool isName() const { return kind == TOKEN_NAME && !reserved; }
};

// Reads tokens as the interpreter does, from text that outlives it.
class TextLexer {
public:
    TextLexer(const char* text, size_t size);

    // Fills token with the next one; TOKEN_END from the end on.
    void next(TextToken& token);

private:
    const char* m_at;
    const char* m_end;
    int m_line = 1;

    int current() const { return m_at < m_end ? static_cast<unsigned char>(*m_at) : -1; }
    int following() const { return m_at + 1 < m_end ? static_cast<unsigned char>(m_at[1]) : -1; }
    void newLine();
    // After '[' or ']' and its '=' signs: their count when the same bracket
    // follows, else minus their count less one.
    int separator();
    bool longString(int separator, std::string* bytes);
    bool quotedString(std::string& bytes);
    bool numeral(TextToken& token);
    // The token of that kind when it was read, else a bad one saying what it met.
    static void finish(TextToken& token, bool read, TextToken::Kind kind, const char* otherwise);
};

} // namespace lua
