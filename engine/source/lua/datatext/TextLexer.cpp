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

// What each byte may be, looked up once: a lexer reads every byte of
// megabytes of text.
enum ByteClass : unsigned char {
    BYTE_ALPHA = 1,
    BYTE_DIGIT = 2,
    BYTE_SPACE = 4,
    BYTE_NEW_LINE = 8,
    // What ends the plain bytes of a string in double quotes, and of one in
    // single quotes: its quote, a backslash, a line end.
    BYTE_ENDS_DOUBLE_QUOTED = 16,
    BYTE_ENDS_SINGLE_QUOTED = 32,
    // Besides letters and digits, what goes on a numeral past its digits: a
    // point, and a NUL (takes()).
    BYTE_IN_NUMERAL = 64,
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
        of['"'] = BYTE_ENDS_DOUBLE_QUOTED;
        of['\''] = BYTE_ENDS_SINGLE_QUOTED;
        of['\\'] = BYTE_ENDS_DOUBLE_QUOTED | BYTE_ENDS_SINGLE_QUOTED;
        of['\n'] = of['\r'] = BYTE_NEW_LINE | BYTE_ENDS_DOUBLE_QUOTED | BYTE_ENDS_SINGLE_QUOTED;
        of['.'] = of[0] = BYTE_IN_NUMERAL;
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

// What a token or a space that begins with each byte is, for one branch on
// it: the spaces, line ends and dashes (which may begin a comment) first, so
// that one comparison tells them from the beginnings of tokens.
enum Start : unsigned char {
    START_SPACE,
    START_NEW_LINE,
    START_DASH,
    START_LONE,
    START_NAME,
    START_DIGIT,
    START_DOT,
    START_BRACKET,
    START_QUOTE,
    // '=', '<', '>' and '~', which an '=' after them joins.
    START_COMPARISON,
    // A byte that is no symbol.
    START_OTHER,
};

struct Starts {
    Start of[256];

    constexpr Starts() : of() {
        for (Start& start : of)
            start = START_OTHER;
        for (int c = 0; c < 256; ++c) {
            if (LONE_SYMBOLS.of[c] != TextToken::SYMBOL_NONE)
                of[c] = START_LONE;
            else if (CLASSES.of[c] == BYTE_ALPHA)
                of[c] = START_NAME;
            else if (CLASSES.of[c] == BYTE_DIGIT)
                of[c] = START_DIGIT;
            else if (CLASSES.of[c] == BYTE_SPACE)
                of[c] = START_SPACE;
        }
        of['\n'] = of['\r'] = START_NEW_LINE;
        of['-'] = START_DASH;
        of['.'] = START_DOT;
        of['['] = START_BRACKET;
        of['"'] = of['\''] = START_QUOTE;
        of['='] = of['<'] = of['>'] = of['~'] = START_COMPARISON;
    }
};

constexpr Starts STARTS;

// c is a byte or -1.
bool isClass(int c, unsigned char classes) { return c >= 0 && (CLASSES.of[c] & classes) != 0; }

bool isNewLine(int c) { return isClass(c, BYTE_NEW_LINE); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool isNameChar(int c) { return isClass(c, BYTE_ALPHA | BYTE_DIGIT); }

// Whether the interpreter's lexer takes c where it looks for a or b
// (check_next): it looks with strchr, which also finds the NUL that ends
// the bytes it looks among. So a NUL after a numeral's digits is an
// exponent's 'E', one after that its sign, and one after a point a point.
bool takes(int c, char a, char b = 0) { return c == a || c == b || c == 0; }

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

// Words of eight bytes are read with the first byte lowest.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lexer reads words of bytes as little-endian");

// Past the ' ' bytes from at on, eight a turn: written tables indent every
// line by four a level.
const char* skipIndentation(const char* at, const char* end) {
    const uint64_t eightSpaces = 0x2020202020202020u;
    for (; end - at >= 8; at += 8) {
        uint64_t eight;
        std::memcpy(&eight, at, 8);
        if (eight != eightSpaces)
            return at + __builtin_ctzll(eight ^ eightSpaces) / 8;
    }
    while (at < end && *at == ' ')
        ++at;
    return at;
}

// Past the line end at at: "\r\n" and "\n\r" are one, as the interpreter
// reads them.
const char* pastLineEnd(const char* at, const char* end) {
    // The other line end byte of the two.
    const char other = static_cast<char>(*at++ ^ ('\n' ^ '\r'));
    if (at < end && *at == other)
        ++at;
    return at;
}

uint64_t const WHOLE_POWERS_OF_TEN[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The count of the decimal digits that begin the eight bytes at at, up to
// eight, that go on digits: read at once, for each digit would take a branch
// of its own.
int eightDigits(const char* at, uint64_t& digits) {
    uint64_t eight;
    std::memcpy(&eight, at, 8);
    const uint64_t values = eight - 0x3030303030303030u;
    // A byte below '0' or above '9' sets its top bit in one of the two;
    // carries and borrows reach only the bytes after it.
    const uint64_t others = (values | (eight + 0x4646464646464646u)) & 0x8080808080808080u;
    const int count = others != 0 ? __builtin_ctzll(others) / 8 : 8;
    if (count == 0)
        return 0;
    // The digits moved up to the top bytes, under zeros, then joined
    // pairwise: two digits a byte, four, then eight.
    uint64_t value = values << (64 - 8 * count);
    value = value * 10 + (value >> 8);
    value = ((value & 0x000000FF000000FFu) * (100 + (uint64_t(1000000) << 32)) +
             ((value >> 16) & 0x000000FF000000FFu) * (1 + (uint64_t(10000) << 32))) >>
            32;
    digits = digits * WHOLE_POWERS_OF_TEN[count] + value;
    return count;
}

// Past the decimal digits from at on, up to 16, that go on digits (which
// wrap past 19 digits); nullptr where the text holds 16 bytes or fewer from
// at, so that what follows the digits read is a byte of the text.
const char* readDigits(const char* at, const char* end, uint64_t& digits) {
    if (end - at <= 16)
        return nullptr;
    const int count = eightDigits(at, digits);
    return count < 8 ? at + count : at + 8 + eightDigits(at + 8, digits);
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
    m_at = pastLineEnd(m_at, m_end);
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
        if (first) {
            if (current() == quote) {
                // Most strings hold no escape: their bytes stay where they are.
                token.start = plain;
                token.length = static_cast<size_t>(m_at - plain);
                ++m_at;
                return true;
            }
            token.start = nullptr;
            bytes.clear();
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

void TextLexer::numeral(TextToken& token) {
    // Read as a decimal on the way: with digits of at most 2^53 and one
    // point, the digits and the power of ten are exact doubles, so one
    // division rounds as strtod does (Clinger's fast path), in a fraction of
    // its time. Past MAX_SHORT_DIGITS the digits wrap, and are not used.
    const char* start = m_at;
    uint64_t digits = 0;
    const char* at = readDigits(start, m_end, digits);
    if (!at)
        return longNumeral(token, start);
    // The digits read end before the text does, and so do a fraction's: up
    // to 16 of them, within MAX_POWER_OF_TEN.
    int points = 0;
    int fraction = 0;
    if (*at == '.') {
        const char* point = at;
        ++points;
        at = readDigits(at + 1, m_end, digits);
        if (!at)
            return longNumeral(token, point);
        fraction = static_cast<int>(at - point - 1);
    }
    const int count = static_cast<int>(at - start) - points;
    // Most numerals end here, at a byte that can go on none.
    if (isClass(static_cast<unsigned char>(*at), BYTE_ALPHA | BYTE_DIGIT | BYTE_IN_NUMERAL) ||
        count > MAX_SHORT_DIGITS || digits > MAX_EXACT_DIGITS)
        return longNumeral(token, at);
    m_at = at;
    token.kind = TextToken::TOKEN_NUMBER;
    token.symbol = TextToken::SYMBOL_NONE;
    // A whole number is its digits: no division to wait for.
    token.number = static_cast<double>(digits);
    if (fraction != 0)
        token.number /= POWERS_OF_TEN[fraction];
}

void TextLexer::longNumeral(TextToken& token, const char* digits) {
    // What the interpreter reads as one numeral.
    const char* start = m_at;
    m_at = digits;
    while (isDigit(current()) || current() == '.')
        ++m_at;
    if (takes(current(), 'E', 'e')) {
        ++m_at;
        if (takes(current(), '+', '-'))
            ++m_at;
    }
    while (isNameChar(current()))
        ++m_at;
    token.kind = TextToken::TOKEN_NUMBER;
    token.symbol = TextToken::SYMBOL_NONE;
    // The writer's numerals of 17 digits and exponents: the standard
    // library's conversion rounds correctly, as strtod does, so where it
    // reads the whole numeral it gives the interpreter's value, without a
    // copy.
    const std::from_chars_result read = std::from_chars(start, m_at, token.number);
    if (read.ec == std::errc() && read.ptr == m_at)
        return;
    // Hexadecimal, out of range, malformed or cut by a NUL: as the
    // interpreter reads it, up to the NUL.
    token.text.assign(start, m_at);
    if (!numeralValue(token.text, token.number))
        bad(token, "a malformed number");
}

void TextLexer::quoted(TextToken& token) {
    if (!quotedString(token))
        return bad(token, "an unfinished string");
    token.kind = TextToken::TOKEN_STRING;
    token.symbol = TextToken::SYMBOL_NONE;
}

void TextLexer::bracketed(TextToken& token) {
    const int level = separator();
    if (level < 0)
        return bad(token, "an invalid long string delimiter");
    token.start = nullptr;
    token.text.clear();
    if (!longString(level, &token.text))
        return bad(token, "an unfinished long string");
    token.kind = TextToken::TOKEN_STRING;
    token.symbol = TextToken::SYMBOL_NONE;
}

void TextLexer::comment(TextToken& token) {
    // The comments in a row and the spaces between them, here: next() then
    // begins at a token, and calls this no more.
    do {
        token.line = m_line;
        token.at = m_at;
        m_at += 2;
        int level = -1;
        if (current() == '[')
            level = separator();
        if (level >= 0) {
            if (!longString(level, nullptr))
                return bad(token, "an unfinished long comment");
        } else {
            while (current() >= 0 && !isNewLine(current()))
                ++m_at;
        }
        while (isClass(current(), BYTE_SPACE | BYTE_NEW_LINE)) {
            if (isNewLine(current()))
                newLine();
            else
                ++m_at;
        }
    } while (current() == '-' && m_end - m_at >= 2 && m_at[1] == '-');
    next(token);
}

void TextLexer::other(TextToken& token) {
    token.symbol = TextToken::SYMBOL_NONE;
    token.start = nullptr;
    token.text.assign(1, *m_at++);
}

void TextLexer::bad(TextToken& token, const char* what) const {
    token.line = m_line;
    token.kind = TextToken::TOKEN_BAD;
    token.symbol = TextToken::SYMBOL_NONE;
    token.start = nullptr;
    token.text = what;
}

void TextLexer::next(TextToken& token) {
    // The lexer's place is kept in locals: a store to the token could
    // otherwise be its own, for all the compiler knows. Whatever is rare is
    // a call that ends next(), so that common tokens save no registers.
    const char* at = m_at;
    const char* const end = m_end;
    int c;
    Start start;
    // Spaces and line ends; a comment starts over past itself.
    for (;;) {
        if (at == end) {
            m_at = at;
            token.kind = TextToken::TOKEN_END;
            token.symbol = TextToken::SYMBOL_NONE;
            token.line = m_line;
            token.at = at;
            token.start = nullptr;
            return;
        }
        c = static_cast<unsigned char>(*at);
        start = STARTS.of[c];
        // Most tokens begin here.
        if (start > START_DASH)
            break;
        if (start == START_SPACE) {
            do
                ++at;
            while (at < end && *at == ' ');
        } else if (start == START_NEW_LINE) {
            at = skipIndentation(pastLineEnd(at, end), end);
            ++m_line;
        } else if (end - at >= 2 && at[1] == '-') {
            m_at = at;
            return comment(token);
        } else {
            break;
        }
    }
    token.line = m_line;
    token.at = at;
    token.kind = TextToken::TOKEN_SYMBOL;
    switch (start) {
    case START_DASH:
    case START_LONE:
        token.symbol = LONE_SYMBOLS.of[c];
        m_at = at + 1;
        return;
    case START_NAME: {
        m_at = skip(at + 1, end, BYTE_ALPHA | BYTE_DIGIT);
        const size_t length = static_cast<size_t>(m_at - at);
        token.kind = TextToken::TOKEN_NAME;
        token.start = at;
        token.length = length;
        token.symbol = reservedWord(at, length);
        return;
    }
    case START_DOT:
        if (end - at >= 2 && isDigit(at[1]))
            break;
        token.symbol = TextToken::SYMBOL_DOT;
        if (end - at >= 2 && takes(static_cast<unsigned char>(at[1]), '.')) {
            token.symbol = TextToken::SYMBOL_CONCAT;
            ++at;
            if (end - at >= 2 && takes(static_cast<unsigned char>(at[1]), '.')) {
                token.symbol = TextToken::SYMBOL_DOTS;
                ++at;
            }
        }
        m_at = at + 1;
        return;
    case START_DIGIT:
        break;
    case START_BRACKET:
        // Only '[' or '=' after it begins a long string.
        if (end - at >= 2 && (at[1] == '[' || at[1] == '=')) {
            m_at = at;
            return bracketed(token);
        }
        token.symbol = TextToken::SYMBOL_OPEN_BRACKET;
        m_at = at + 1;
        return;
    case START_QUOTE:
        m_at = at;
        return quoted(token);
    case START_COMPARISON: {
        const bool joined = end - at >= 2 && at[1] == '=';
        // Most are the '=' of a field.
        if (c == '=' && !joined) {
            token.symbol = TextToken::SYMBOL_ASSIGN;
            m_at = at + 1;
            return;
        }
        if (joined) {
            token.symbol = c == '='   ? TextToken::SYMBOL_EQUAL
                           : c == '<' ? TextToken::SYMBOL_LESS_EQUAL
                           : c == '>' ? TextToken::SYMBOL_GREATER_EQUAL
                                      : TextToken::SYMBOL_NOT_EQUAL;
            m_at = at + 2;
            return;
        }
        if (c != '~') {
            token.symbol = c == '<' ? TextToken::SYMBOL_LESS : TextToken::SYMBOL_GREATER;
            m_at = at + 1;
            return;
        }
        [[fallthrough]];
    }
    case START_OTHER:
        m_at = at;
        return other(token);
    default:
        // Spaces and line ends were passed above.
        __builtin_unreachable();
    }
    m_at = at;
    numeral(token);
}

std::string TextToken::spelling() const {
    if (symbol != SYMBOL_NONE)
        return SPELLINGS[symbol];
    // A control byte as the interpreter names it: a NUL would cut the message.
    if (kind == TOKEN_SYMBOL && std::iscntrl(static_cast<unsigned char>(text[0])))
        return "char(" + std::to_string(static_cast<unsigned char>(text[0])) + ")";
    return std::string(bytes());
}

} // namespace lua
