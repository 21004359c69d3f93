#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lua {

// One token of a chunk's source text as Lua 5.1's lexer (llex.c) reads it.
struct TextToken {
    enum Kind {
        TOKEN_END,
        // A name or a reserved word: bytes() is the word.
        TOKEN_NAME,
        // A string literal of either form: bytes() is the string's bytes.
        TOKEN_STRING,
        // A numeral: number is its value.
        TOKEN_NUMBER,
        // Any other symbol: symbol says which, text holds a character that
        // is none of them.
        TOKEN_SYMBOL,
        // What the interpreter's lexer refuses; text says what it met.
        TOKEN_BAD,
    };

    // The reserved words, in the order of their spelling, then the symbols:
    // decided once by the lexer, so that the scan compares numbers.
    enum Symbol : unsigned char {
        SYMBOL_NONE,
        SYMBOL_AND,
        SYMBOL_BREAK,
        SYMBOL_DO,
        SYMBOL_ELSE,
        SYMBOL_ELSEIF,
        SYMBOL_END,
        SYMBOL_FALSE,
        SYMBOL_FOR,
        SYMBOL_FUNCTION,
        SYMBOL_IF,
        SYMBOL_IN,
        SYMBOL_LOCAL,
        SYMBOL_NIL,
        SYMBOL_NOT,
        SYMBOL_OR,
        SYMBOL_REPEAT,
        SYMBOL_RETURN,
        SYMBOL_THEN,
        SYMBOL_TRUE,
        SYMBOL_UNTIL,
        SYMBOL_WHILE,
        SYMBOL_PLUS,
        SYMBOL_MINUS,
        SYMBOL_STAR,
        SYMBOL_SLASH,
        SYMBOL_PERCENT,
        SYMBOL_CARET,
        SYMBOL_HASH,
        SYMBOL_EQUAL,
        SYMBOL_NOT_EQUAL,
        SYMBOL_LESS_EQUAL,
        SYMBOL_GREATER_EQUAL,
        SYMBOL_LESS,
        SYMBOL_GREATER,
        SYMBOL_ASSIGN,
        SYMBOL_OPEN_PAREN,
        SYMBOL_CLOSE_PAREN,
        SYMBOL_OPEN_BRACE,
        SYMBOL_CLOSE_BRACE,
        SYMBOL_OPEN_BRACKET,
        SYMBOL_CLOSE_BRACKET,
        SYMBOL_SEMICOLON,
        SYMBOL_COLON,
        SYMBOL_COMMA,
        SYMBOL_DOT,
        SYMBOL_CONCAT,
        SYMBOL_DOTS,
    };

    // The lexer sets kind, symbol, line and at of every token, and the rest
    // only where its kind uses them (bytes() of a name, a string, a symbol of
    // none and a bad token, number of a numeral): the others keep what an
    // earlier token left.
    Kind kind = TOKEN_END;
    Symbol symbol = SYMBOL_NONE;
    int line = 1;
    // Where it begins in the text; for TOKEN_END, the text's end.
    const char* at = nullptr;
    // The bytes of a name, or of a string that the source holds as they are
    // (no escape); else text holds them.
    const char* start = nullptr;
    size_t length = 0;
    std::string text;
    double number = 0;

    std::string_view bytes() const { return start ? std::string_view(start, length) : std::string_view(text); }

    bool is(Symbol wordOrSymbol) const { return symbol == wordOrSymbol; }
    bool isName() const { return kind == TOKEN_NAME && symbol == SYMBOL_NONE; }
    // The token as the text spells it, for messages.
    std::string spelling() const;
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
    void newLine();
    // After '[' or ']' and its '=' signs: their count when the same bracket
    // follows, else minus their count less one.
    int separator();
    bool longString(int separator, std::string* bytes);
    bool quotedString(TextToken& token);
    // Each fills token with the token that begins at m_at, as next() does;
    // comment() with the one after the comment.
    void numeral(TextToken& token);
    // A numeral that numeral() does not read at once, whose digits and
    // points go on at least up to digits.
    void longNumeral(TextToken& token, const char* digits);
    void quoted(TextToken& token);
    // A '[' that a '[' or '=' follows.
    void bracketed(TextToken& token);
    void comment(TextToken& token);
    // A byte that is no symbol.
    void other(TextToken& token);
    // Makes token a bad one saying what it met, on the line where the
    // interpreter stops reading it: an unfinished long string's last.
    void bad(TextToken& token, const char* what) const;
};

} // namespace lua
