#include "TextLexer.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lua {

namespace {

// Each symbol's spelling, in the order of TextToken::Symbol.
char const* const SPELLINGS[] = {
    "",      "and", "break", "do", "else",   "elseif", "end",  "false", "for",   "function", "if", "in",
    "local", "nil", "not",   "or", "repeat", "return", "then", "true",  "until", "while",    "+",  "-",
    "*",     "/",   "%",     "^",  "#",      "==",     "~=",   "<=",    ">=",    "<",        ">",  "=",
    "(",     ")",   "{",     "}",  "[",      "]",      ";",    ":",     ",",     ".",        "..", "...",
};

// The reserved word spelled by the bytes, or SYMBOL_NONE: only the few words
// of the same first letter are compared.
TextToken::Symbol reservedWord(const char* word, size_t length) {
    // "do" to "function"
    if (length < 2 || length > 8)
        return TextToken::SYMBOL_NONE;
    int first = 0;
    int last = -1;
    switch (word[0]) {
    case 'a':
        first = last = TextToken::SYMBOL_AND;
        break;
    case 'b':
        first = last = TextToken::SYMBOL_BREAK;
        break;
    case 'd':
        first = last = TextToken::SYMBOL_DO;
        break;
    case 'e':
        first = TextToken::SYMBOL_ELSE;
        last = TextToken::SYMBOL_END;
        break;
    case 'f':
        first = TextToken::SYMBOL_FALSE;
        last = TextToken::SYMBOL_FUNCTION;
        break;
    case 'i':
        first = TextToken::SYMBOL_IF;
        last = TextToken::SYMBOL_IN;
        break;
    case 'l':
        first = last = TextToken::SYMBOL_LOCAL;
        break;
    case 'n':
        first = TextToken::SYMBOL_NIL;
        last = TextToken::SYMBOL_NOT;
        break;
    case 'o':
        first = last = TextToken::SYMBOL_OR;
        break;
    case 'r':
        first = TextToken::SYMBOL_REPEAT;
        last = TextToken::SYMBOL_RETURN;
        break;
    case 't':
        first = TextToken::SYMBOL_THEN;
        last = TextToken::SYMBOL_TRUE;
        break;
    case 'u':
        first = last = TextToken::SYMBOL_UNTIL;
        break;
    case 'w':
        first = last = TextToken::SYMBOL_WHILE;
        break;
    default:
        break;
    }
    for (int symbol = first; symbol <= last; ++symbol) {
        // A name holds no NUL: the comparison stops at the word's end.
        const char* reserved = SPELLINGS[symbol];
        size_t i = 0;
        while (i < length && reserved[i] == word[i])
            ++i;
        if (i == length && reserved[i] == 0)
            return static_cast<TextToken::Symbol>(symbol);
    }
    return TextToken::SYMBOL_NONE;
}

// The symbol of a character that is one alone.
TextToken::Symbol singleSymbol(int c) {
    switch (c) {
    case '+':
        return TextToken::SYMBOL_PLUS;
    case '-':
        return TextToken::SYMBOL_MINUS;
    case '*':
        return TextToken::SYMBOL_STAR;
    case '/':
        return TextToken::SYMBOL_SLASH;
    case '%':
        return TextToken::SYMBOL_PERCENT;
    case '^':
        return TextToken::SYMBOL_CARET;
    case '#':
        return TextToken::SYMBOL_HASH;
    case '<':
        return TextToken::SYMBOL_LESS;
    case '>':
        return TextToken::SYMBOL_GREATER;
    case '=':
        return TextToken::SYMBOL_ASSIGN;
    case '(':
        return TextToken::SYMBOL_OPEN_PAREN;
    case ')':
        return TextToken::SYMBOL_CLOSE_PAREN;
    case '{':
        return TextToken::SYMBOL_OPEN_BRACE;
    case '}':
        return TextToken::SYMBOL_CLOSE_BRACE;
    case '[':
        return TextToken::SYMBOL_OPEN_BRACKET;
    case ']':
        return TextToken::SYMBOL_CLOSE_BRACKET;
    case ';':
        return TextToken::SYMBOL_SEMICOLON;
    case ':':
        return TextToken::SYMBOL_COLON;
    case ',':
        return TextToken::SYMBOL_COMMA;
    case '.':
        return TextToken::SYMBOL_DOT;
    default:
        return TextToken::SYMBOL_NONE;
    }
}

// What each byte may be, looked up once: a lexer reads every byte of
// megabytes of text.
enum ByteClass : unsigned char {
    BYTE_ALPHA = 1,
    BYTE_DIGIT = 2,
    BYTE_SPACE = 4,
    BYTE_NEW_LINE = 8,
    BYTE_DASH = 16,
    // What ends the plain bytes of a string in double quotes, and of one in
    // single quotes: its quote, a backslash, a line end.
    BYTE_ENDS_DOUBLE_QUOTED = 32,
    BYTE_ENDS_SINGLE_QUOTED = 64,
};

struct ByteClasses {
    unsigned char of[256];

    constexpr ByteClasses() : of() {
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] = of[c - 'a' + 'A'] = BYTE_ALPHA;
        of['_'] = BYTE_ALPHA;
        for (int c = '0'; c <= '9'; ++c)
            of[c] = BYTE_DIGIT;
        of[' '] = of['\t'] = of['\v'] = of['\f'] = BYTE_SPACE;
        of['\n'] = of['\r'] = BYTE_NEW_LINE;
        of['-'] = BYTE_DASH;
        of['"'] = BYTE_ENDS_DOUBLE_QUOTED;
        of['\''] = BYTE_ENDS_SINGLE_QUOTED;
        of['\\'] = BYTE_ENDS_DOUBLE_QUOTED | BYTE_ENDS_SINGLE_QUOTED;
        of['\n'] = of['\r'] = BYTE_NEW_LINE | BYTE_ENDS_DOUBLE_QUOTED | BYTE_ENDS_SINGLE_QUOTED;
    }
};

constexpr ByteClasses CLASSES;

// The symbols that are one byte whatever follows them, by their byte: the
// separators of every table. A '-' that reaches the token is no comment's.
struct LoneSymbols {
    TextToken::Symbol of[256];

    constexpr LoneSymbols() : of() {
        const char bytes[] = "+-*/%^#(){}];:,";
        const TextToken::Symbol symbols[] = {
            TextToken::SYMBOL_PLUS,       TextToken::SYMBOL_MINUS,       TextToken::SYMBOL_STAR,
            TextToken::SYMBOL_SLASH,      TextToken::SYMBOL_PERCENT,     TextToken::SYMBOL_CARET,
            TextToken::SYMBOL_HASH,       TextToken::SYMBOL_OPEN_PAREN,  TextToken::SYMBOL_CLOSE_PAREN,
            TextToken::SYMBOL_OPEN_BRACE, TextToken::SYMBOL_CLOSE_BRACE, TextToken::SYMBOL_CLOSE_BRACKET,
            TextToken::SYMBOL_SEMICOLON,  TextToken::SYMBOL_COLON,       TextToken::SYMBOL_COMMA,
        };
        for (size_t i = 0; i < sizeof symbols / sizeof symbols[0]; ++i)
            of[static_cast<unsigned char>(bytes[i])] = symbols[i];
    }
};

constexpr LoneSymbols LONE_SYMBOLS;

// c is a byte or -1.
bool isClass(int c, unsigned char classes) { return c >= 0 && (CLASSES.of[c] & classes) != 0; }

bool isNewLine(int c) { return isClass(c, BYTE_NEW_LINE); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// A letter or an underscore.
bool isAlpha(int c) { return isClass(c, BYTE_ALPHA); }

bool isNameChar(int c) { return isClass(c, BYTE_ALPHA | BYTE_DIGIT); }

// The first byte from at on that is of none of the classes, or end.
const char* skip(const char* at, const char* end, unsigned char classes) {
    while (at < end && (CLASSES.of[static_cast<unsigned char>(*at)] & classes) != 0)
        ++at;
    return at;
}

// The first byte from at on that is of one of the classes, or end.
const char* skipUntil(const char* at, const char* end, unsigned char classes) {
    while (at < end && (CLASSES.of[static_cast<unsigned char>(*at)] & classes) == 0)
        ++at;
    return at;
}

// Past the plain bytes of a string in that quote, up to the first that
// ends them (ends, of the quote): 16 a turn, for strings may take megabytes.
const char* skipPlain(const char* at, const char* end, char quote, unsigned char ends) {
#ifdef __SSE2__
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i backslashes = _mm_set1_epi8('\\');
    const __m128i newLines = _mm_set1_epi8('\n');
    const __m128i returns = _mm_set1_epi8('\r');
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i ending =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, newLines), _mm_cmpeq_epi8(bytes, returns)));
        const int found = _mm_movemask_epi8(ending);
        if (found != 0)
            return at + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    return skipUntil(at, end, ends);
}

// Past the spaces that begin a line, which written tables indent by
// four a level: eight at a time.
const char* skipIndentation(const char* at, const char* end) {
    const uint64_t eightSpaces = 0x2020202020202020u;
    uint64_t eight;
    while (end - at >= 8 && (std::memcpy(&eight, at, 8), eight == eightSpaces))
        at += 8;
    return skip(at, end, BYTE_SPACE);
}

// Every power of ten up to 10^22 is an exact double.
const double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
int const MAX_POWER_OF_TEN = 22;
// Digits that a uint64 holds; a double holds their number exactly up to
// 2^53.
int const MAX_SHORT_DIGITS = 19;
uint64_t const MAX_EXACT_DIGITS = uint64_t(1) << 53;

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

bool TextLexer::quotedString(TextToken& token) {
    std::string& bytes = token.text;
    const int quote = current();
    const unsigned char ends = quote == '"' ? BYTE_ENDS_DOUBLE_QUOTED : BYTE_ENDS_SINGLE_QUOTED;
    ++m_at;
    for (bool first = true;; first = false) {
        // Plain bytes in one piece: strings may take megabytes.
        const char* plain = m_at;
        m_at = skipPlain(m_at, m_end, static_cast<char>(quote), ends);
        if (first && current() == quote) {
            // Most strings hold no escape: their bytes stay where they are.
            token.start = plain;
            token.length = static_cast<size_t>(m_at - plain);
            ++m_at;
            return true;
        }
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
    const char* start = m_at;
    // Read as a decimal on the way: with digits of at most 2^53 and one
    // point, the digits and the power of ten are exact doubles, so one
    // division rounds as strtod does (Clinger's fast path), in a fraction of
    // its time. Past MAX_SHORT_DIGITS the digits wrap, and are not used.
    uint64_t digits = 0;
    const char* at = m_at;
    while (at < m_end && isDigit(*at))
        digits = digits * 10 + static_cast<uint64_t>(*at++ - '0');
    int points = 0;
    int fraction = 0;
    if (at < m_end && *at == '.') {
        const char* point = at++;
        ++points;
        while (at < m_end && isDigit(*at))
            digits = digits * 10 + static_cast<uint64_t>(*at++ - '0');
        fraction = static_cast<int>(at - point - 1);
    }
    const int count = static_cast<int>(at - start) - points;
    m_at = at;
    // Most numerals end here, at a byte that can go on none.
    const bool ends = at == m_end || (*at != '.' && !isNameChar(static_cast<unsigned char>(*at)));
    if (ends && count <= MAX_SHORT_DIGITS && digits <= MAX_EXACT_DIGITS && fraction <= MAX_POWER_OF_TEN) {
        token.number = static_cast<double>(digits) / POWERS_OF_TEN[fraction];
        return true;
    }
    // The rest of what the interpreter reads as one numeral.
    while (isDigit(current()) || current() == '.')
        ++m_at;
    if (current() == 'E' || current() == 'e') {
        ++m_at;
        if (current() == '+' || current() == '-')
            ++m_at;
    }
    while (isNameChar(current()))
        ++m_at;
    // The writer's numerals of 17 digits and exponents: the standard
    // library's conversion rounds correctly, as strtod does, so where it
    // reads the whole numeral it gives the interpreter's value, without a
    // copy.
    const std::from_chars_result read = std::from_chars(start, m_at, token.number);
    if (read.ec == std::errc() && read.ptr == m_at)
        return true;
    // Hexadecimal, out of range or malformed: as the interpreter reads it.
    token.text.assign(start, m_at);
    return numeralValue(token.text, token.number);
}

void TextLexer::finish(TextToken& token, bool read, TextToken::Kind kind, const char* otherwise) {
    if (read) {
        token.kind = kind;
        return;
    }
    token.kind = TextToken::TOKEN_BAD;
    token.symbol = TextToken::SYMBOL_NONE;
    token.text = otherwise;
}

void TextLexer::next(TextToken& token) {
    token.text.clear();
    token.start = nullptr;
    token.number = 0;
    token.symbol = TextToken::SYMBOL_NONE;
    // Spaces and comments; a byte's classes are looked up once.
    while (m_at < m_end) {
        const unsigned char classes = CLASSES.of[static_cast<unsigned char>(*m_at)];
        // Most tokens begin here.
        if ((classes & (BYTE_SPACE | BYTE_NEW_LINE | BYTE_DASH)) == 0)
            break;
        if ((classes & BYTE_SPACE) != 0) {
            m_at = skip(m_at + 1, m_end, BYTE_SPACE);
            continue;
        }
        if ((classes & BYTE_NEW_LINE) != 0) {
            newLine();
            m_at = skipIndentation(m_at, m_end);
            continue;
        }
        if (*m_at != '-' || following() != '-')
            break;
        token.line = m_line;
        token.at = m_at;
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
    }
    token.line = m_line;
    token.at = m_at;
    const int c = current();
    if (c < 0) {
        token.kind = TextToken::TOKEN_END;
        return;
    }
    if (const TextToken::Symbol lone = LONE_SYMBOLS.of[c]) {
        token.kind = TextToken::TOKEN_SYMBOL;
        token.symbol = lone;
        ++m_at;
        return;
    }
    if (isAlpha(c)) {
        const char* start = m_at;
        m_at = skip(m_at + 1, m_end, BYTE_ALPHA | BYTE_DIGIT);
        token.start = start;
        token.length = static_cast<size_t>(m_at - start);
        token.kind = TextToken::TOKEN_NAME;
        token.symbol = reservedWord(start, static_cast<size_t>(m_at - start));
        return;
    }
    if (c == '[') {
        const int level = separator();
        if (level >= 0)
            return finish(token, longString(level, &token.text), TextToken::TOKEN_STRING, "an unfinished long string");
        token.symbol = TextToken::SYMBOL_OPEN_BRACKET;
        return finish(token, level == -1, TextToken::TOKEN_SYMBOL, "an invalid long string delimiter");
    }
    if (c == '"' || c == '\'')
        return finish(token, quotedString(token), TextToken::TOKEN_STRING, "an unfinished string");
    if (isDigit(c) || (c == '.' && isDigit(following())))
        return finish(token, numeral(token), TextToken::TOKEN_NUMBER, "a malformed number");
    token.kind = TextToken::TOKEN_SYMBOL;
    token.symbol = singleSymbol(c);
    ++m_at;
    if (c == '.' && current() == '.') {
        ++m_at;
        token.symbol = TextToken::SYMBOL_CONCAT;
        if (current() == '.') {
            ++m_at;
            token.symbol = TextToken::SYMBOL_DOTS;
        }
    } else if (current() == '=' && (c == '=' || c == '<' || c == '>' || c == '~')) {
        ++m_at;
        token.symbol = c == '='   ? TextToken::SYMBOL_EQUAL
                       : c == '<' ? TextToken::SYMBOL_LESS_EQUAL
                       : c == '>' ? TextToken::SYMBOL_GREATER_EQUAL
                                  : TextToken::SYMBOL_NOT_EQUAL;
    }
    if (token.symbol == TextToken::SYMBOL_NONE)
        token.text = static_cast<char>(c);
}

std::string TextToken::spelling() const {
    return symbol != SYMBOL_NONE ? std::string(SPELLINGS[symbol]) : std::string(bytes());
}

} // namespace lua
