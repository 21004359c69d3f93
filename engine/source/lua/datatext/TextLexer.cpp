#include "TextLexer.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace lua {

namespace {

char const* const RESERVED[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                "for", "function", "if",     "in",   "local",  "nil",   "not",
                                "or",  "repeat",   "return", "then", "true",   "until", "while"};

bool isReserved(const std::string& word) {
    for (const char* reserved : RESERVED) {
        if (word == reserved)
            return true;
    }
    return false;
}

bool isNewLine(int c) { return c == '\n' || c == '\r'; }

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool isAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isNameChar(int c) { return isAlpha(c) || isDigit(c) || c == '_'; }

// The interpreter's conversion of a numeral (luaO_str2d).
bool numeralValue(const std::string& text, double& value) {
    const char* s = text.c_str();
    char* end = nullptr;
    value = std::strtod(s, &end);
    if (end == s)
        return false;
    if (*end == 'x' || *end == 'X')
        value = static_cast<double>(std::strtoul(s, &end, 16));
    while (*end != 0 && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return *end == 0;
}

} // namespace

TextLexer::TextLexer(const char* text, size_t size) : m_at(text), m_end(text + size) {}

void TextLexer::newLine() {
    const int first = current();
    ++m_at;
    if (isNewLine(current()) && current() != first)
        ++m_at;
    ++m_line;
}

int TextLexer::separator() {
    const int bracket = current();
    ++m_at;
    int count = 0;
    while (current() == '=') {
        ++m_at;
        ++count;
    }
    return current() == bracket ? count : -count - 1;
}

bool TextLexer::longString(int level, std::string* bytes) {
    ++m_at;
    if (isNewLine(current()))
        newLine();
    for (;;) {
        const int c = current();
        if (c < 0)
            return false;
        if (c == ']') {
            const char* start = m_at;
            if (separator() == level) {
                ++m_at;
                return true;
            }
            if (bytes)
                bytes->append(start, m_at);
        } else if (c == '[') {
            const char* start = m_at;
            // The interpreter refuses [[ within [[...]].
            if (separator() == level && level == 0)
                return false;
            if (bytes)
                bytes->append(start, m_at);
        } else if (isNewLine(c)) {
            if (bytes)
                *bytes += '\n';
            newLine();
        } else {
            const char* plain = m_at;
            while (m_at < m_end && *m_at != ']' && *m_at != '[' && *m_at != '\n' && *m_at != '\r')
                ++m_at;
            if (bytes)
                bytes->append(plain, m_at);
        }
    }
}

bool TextLexer::quotedString(std::string& bytes) {
    const int quote = current();
    ++m_at;
    for (;;) {
        // Plain bytes in one piece: strings may take megabytes.
        const char* plain = m_at;
        while (m_at < m_end && *m_at != quote && *m_at != '\\' && *m_at != '\n' && *m_at != '\r')
            ++m_at;
        bytes.append(plain, m_at);
        int c = current();
        if (c == quote) {
            ++m_at;
            return true;
        }
        if (c != '\\')
            return false;
        ++m_at;
        c = current();
        switch (c) {
        case 'a':
            c = '\a';
            break;
        case 'b':
            c = '\b';
            break;
        case 'f':
            c = '\f';
            break;
        case 'n':
            c = '\n';
            break;
        case 'r':
            c = '\r';
            break;
        case 't':
            c = '\t';
            break;
        case 'v':
            c = '\v';
            break;
        case -1:
            return false;
        default:
            if (isNewLine(c)) {
                bytes += '\n';
                newLine();
                continue;
            }
            if (isDigit(c)) {
                int value = 0;
                for (int i = 0; i < 3 && isDigit(current()); ++i) {
                    value = 10 * value + current() - '0';
                    ++m_at;
                }
                if (value > UCHAR_MAX)
                    return false;
                bytes += static_cast<char>(value);
                continue;
            }
        }
        bytes += static_cast<char>(c);
        ++m_at;
    }
}

bool TextLexer::numeral(TextToken& token) {
    while (isDigit(current()) || current() == '.')
        token.text += static_cast<char>(*m_at++);
    if (current() == 'E' || current() == 'e') {
        token.text += static_cast<char>(*m_at++);
        if (current() == '+' || current() == '-')
            token.text += static_cast<char>(*m_at++);
    }
    while (isNameChar(current()))
        token.text += static_cast<char>(*m_at++);
    return numeralValue(token.text, token.number);
}

void TextLexer::finish(TextToken& token, bool read, TextToken::Kind kind, const char* otherwise) {
    if (read) {
        token.kind = kind;
        return;
    }
    token.kind = TextToken::TOKEN_BAD;
    token.text = otherwise;
}

void TextLexer::next(TextToken& token) {
    token.text.clear();
    token.number = 0;
    token.reserved = false;
    for (;;) {
        token.line = m_line;
        const int c = current();
        if (c < 0) {
            token.kind = TextToken::TOKEN_END;
            return;
        }
        if (isNewLine(c)) {
            newLine();
            continue;
        }
        if (isSpace(c)) {
            ++m_at;
            continue;
        }
        if (c == '-' && following() == '-') {
            m_at += 2;
            if (current() == '[') {
                const int level = separator();
                if (level >= 0) {
                    if (!longString(level, nullptr))
                        return finish(token, false, TextToken::TOKEN_END, "an unfinished long comment");
                    continue;
                }
            }
            while (current() >= 0 && !isNewLine(current()))
                ++m_at;
            continue;
        }
        break;
    }
    const int c = current();
    if (c == '[') {
        const int level = separator();
        if (level >= 0)
            return finish(token, longString(level, &token.text), TextToken::TOKEN_STRING, "an unfinished long string");
        token.text = "[";
        return finish(token, level == -1, TextToken::TOKEN_SYMBOL, "an invalid long string delimiter");
    }
    if (c == '"' || c == '\'')
        return finish(token, quotedString(token.text), TextToken::TOKEN_STRING, "an unfinished string");
    if (isDigit(c) || (c == '.' && isDigit(following())))
        return finish(token, numeral(token), TextToken::TOKEN_NUMBER, "a malformed number");
    if (isAlpha(c) || c == '_') {
        const char* start = m_at;
        while (isNameChar(current()))
            ++m_at;
        token.text.assign(start, m_at);
        token.kind = TextToken::TOKEN_NAME;
        token.reserved = isReserved(token.text);
        return;
    }
    token.kind = TextToken::TOKEN_SYMBOL;
    token.text = static_cast<char>(c);
    ++m_at;
    if (c == '.' && current() == '.') {
        token.text += *m_at++;
        if (current() == '.')
            token.text += *m_at++;
    } else if ((c == '=' || c == '<' || c == '>' || c == '~') && current() == '=') {
        token.text += *m_at++;
    }
}

} // namespace lua
