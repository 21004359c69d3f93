#include "TextScan.h"

#include "HashChains.h"
#include "TextLexer.h"

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lua {

namespace {

char const* const CROWDED_STRINGS = "holds strings that crowd the interpreter's hash chains";
char const* const CROWDED_CONSTANTS = "holds constants that crowd the interpreter's hash chains";
char const* const CROWDED_KEYS = "holds keys that crowd the interpreter's hash chains";

// Lua 5.1's parser nests at most 200 levels: no deeper text compiles.
int const MAX_DEPTH = 200;
// The most constants of one function that the compiler makes of its own,
// whatever the text.
int const UNSEEN_CONSTANTS = 16;

// Thrown inside a scan; the scan returns it.
struct Refused {
    std::string reason;
    int line;
};

// The size the compiler gives a table constructor for n items (luaO_int2fb,
// luaO_fb2int).
int constructorSize(unsigned n) {
    int e = 0;
    while (n >= 16) {
        n = (n + 1) >> 1;
        ++e;
    }
    if (n < 8)
        return static_cast<int>(n);
    return static_cast<int>(n) << e;
}

// The chains compiling walks: the table of all strings, into which the
// lexer puts each name, reserved word and string, and each function's table
// of constants (the compiler's fs->h), which takes them too, and the numbers
// and other constants of the function's code.
class CompileChains {
public:
    CompileChains() { m_functions.emplace_back(0, 0); }

    // Each token as the lexer reads it, in the function that is then compiled.
    void read(const TextToken& token, int& id) {
        m_line = token.line;
        id = -1;
        if (token.kind == TextToken::TOKEN_NAME || token.kind == TextToken::TOKEN_STRING) {
            id = m_strings.intern(token.text.data(), token.text.size());
            if (id < 0)
                refuse(CROWDED_STRINGS);
            const ChainKey key = ChainKey::ofString(static_cast<uint32_t>(id), m_strings.hash(id));
            // The token after a function's end is read in the function, and
            // kept in the one around it once that is closed.
            if (m_closed && !m_closed->set(key))
                refuse(CROWDED_CONSTANTS);
            constant(key);
        }
        if (m_closed) {
            close(*m_closed);
            m_closed.reset();
        }
    }

    ChainKey stringKey(int id) const { return ChainKey::ofString(static_cast<uint32_t>(id), m_strings.hash(id)); }

    void constant(const ChainKey& key) {
        if (!m_functions.back().set(key))
            refuse(CROWDED_CONSTANTS);
    }

    // nil as a constant: the compiler's table of constants keys it by itself.
    void nilConstant() { constant(ChainKey::ofObject(static_cast<uint32_t>(m_functions.size()))); }

    // The function whose header's '(' was read.
    void openFunction() { m_functions.emplace_back(0, 0); }

    // The function whose 'end' was read.
    void endFunction() {
        if (m_functions.size() < 2)
            return;
        m_closed = std::make_unique<TableChains>(std::move(m_functions.back()));
        m_functions.pop_back();
    }

    void endChunk() {
        if (m_closed)
            close(*m_closed);
        while (!m_functions.empty()) {
            close(m_functions.back());
            m_functions.pop_back();
        }
    }

    [[noreturn]] void refuse(const char* reason) const { throw Refused{reason, m_line}; }

    // Constants of a function that the scan does not see: the compiler's own
    // (the names of a loop's hidden variables, "self") and those it computes.
    void unseen(int constants) { m_unseen = constants; }

private:
    StringChains m_strings;
    std::vector<TableChains> m_functions;
    std::unique_ptr<TableChains> m_closed;
    int m_line = 1;
    int m_unseen = UNSEEN_CONSTANTS;

    // Constants the scan could not see may have made the table grow once more.
    void close(TableChains& function) {
        if (!function.growOnce(m_unseen))
            refuse(CROWDED_CONSTANTS);
    }
};

char const* const BUILDS_MORE = "does more than build values: ";

// What an unexpected token would do, or what it is.
std::string unexpected(const TextToken& token) {
    static const struct {
        const char* token;
        const char* what;
    } doings[] = {
        {"while", "a loop"},       {"for", "a loop"},       {"repeat", "a loop"},   {"until", "a loop"},
        {"break", "a loop"},       {"do", "a loop"},        {"in", "a loop"},       {"if", "a jump"},
        {"then", "a jump"},        {"else", "a jump"},      {"elseif", "a jump"},   {"and", "a comparison"},
        {"or", "a comparison"},    {"not", "a comparison"}, {"==", "a comparison"}, {"~=", "a comparison"},
        {"<", "a comparison"},     {"<=", "a comparison"},  {">", "a comparison"},  {">=", "a comparison"},
        {"..", "a concatenation"}, {"+", "arithmetic"},     {"-", "arithmetic"},    {"*", "arithmetic"},
        {"/", "arithmetic"},       {"%", "arithmetic"},     {"^", "arithmetic"},    {"#", "arithmetic"},
        {"local", "a variable"},   {"...", "a variable"},   {":", "a call"},        {"function", "a function value"},
    };
    for (const auto& doing : doings) {
        if (token.is(doing.token))
            return std::string(BUILDS_MORE) + doing.what;
    }
    switch (token.kind) {
    case TextToken::TOKEN_END:
        return "is not table text: it ends early";
    case TextToken::TOKEN_BAD:
        return "is not table text: " + token.text;
    case TextToken::TOKEN_STRING:
        return "is not table text: unexpected string";
    case TextToken::TOKEN_NUMBER:
        return "is not table text: unexpected number";
    default:
        return "is not table text: unexpected '" + token.text + "'";
    }
}

// What follows a name that is no assignment's: a call or an index.
std::string afterName(const TextToken& token) {
    if (token.is("(") || token.is("{") || token.is(":") || token.kind == TextToken::TOKEN_STRING)
        return std::string(BUILDS_MORE) + "a call";
    if (token.is(".") || token.is("["))
        return std::string(BUILDS_MORE) + "a variable";
    return unexpected(token);
}

// The table text grammar, with the tables the text builds when it runs.
class DataScan {
public:
    DataScan(const char* text, size_t size) : m_lexer(text, size), m_globals(0, 0) { advance(); }

    void chunk() {
        while (m_token.kind != TextToken::TOKEN_END)
            statement(nullptr);
        m_compile.endChunk();
    }

private:
    // A table too large for one function: its parameter's name and the
    // table it fills.
    struct Piece {
        std::string parameter;
        TableChains table;
    };

    // What a value is, as far as a table keyed by it cares.
    struct Value {
        bool isKey = false;
        ChainKey key;
        bool nil = false;
    };

    TextLexer m_lexer;
    TextToken m_token;
    int m_id = -1;
    TextToken m_next;
    bool m_ahead = false;
    CompileChains m_compile;
    // The environment the text's names go to.
    TableChains m_globals;
    uint32_t m_tables = 0;
    int m_depth = 0;
    // The fields of the constructors under way, the innermost's last.
    std::vector<Value> m_fields;

    void advance() {
        if (m_ahead) {
            std::swap(m_token, m_next);
            m_ahead = false;
        } else {
            m_lexer.next(m_token);
        }
        m_compile.read(m_token, m_id);
        if (m_token.kind == TextToken::TOKEN_BAD)
            refuse(unexpected(m_token));
    }

    const TextToken& peek() {
        if (!m_ahead) {
            m_lexer.next(m_next);
            m_ahead = true;
        }
        return m_next;
    }

    [[noreturn]] void refuse(const std::string& reason) const { throw Refused{reason, m_token.line}; }

    void expect(const char* symbolOrWord) {
        if (!m_token.is(symbolOrWord))
            refuse(unexpected(m_token));
        advance();
    }

    void nest(int levels) {
        m_depth += levels;
        if (m_depth > MAX_DEPTH)
            refuse("is not table text: it nests deeper than the interpreter's parser reads");
    }

    void store(TableChains& table, const Value& key, const Value& value) {
        if (key.isKey && !table.set(key.key, value.nil))
            refuse(CROWDED_KEYS);
    }

    Value stringValue(int id) {
        Value value;
        value.isKey = true;
        value.key = m_compile.stringKey(id);
        return value;
    }

    // A statement of the chunk (no piece: an assignment to a name) or of a
    // piece's function.
    void statement(Piece* piece) {
        if (m_token.is(";")) {
            advance();
            return;
        }
        if (m_token.is("(")) {
            group(piece);
            return;
        }
        if (!m_token.isName())
            refuse(unexpected(m_token));
        if (!piece) {
            const Value name = stringValue(m_id);
            advance();
            if (!m_token.is("="))
                refuse(afterName(m_token));
            m_compile.constant(name.key);
            advance();
            store(m_globals, name, value(false));
            return;
        }
        if (m_token.text != piece->parameter)
            refuse(std::string(BUILDS_MORE) + "a variable");
        advance();
        Value key;
        if (m_token.is(".")) {
            advance();
            if (!m_token.isName())
                refuse(unexpected(m_token));
            key = stringValue(m_id);
            m_compile.constant(key.key);
            advance();
        } else if (m_token.is("[")) {
            advance();
            key = value(true);
            expect("]");
        } else {
            refuse(afterName(m_token));
        }
        expect("=");
        store(piece->table, key, value(true));
    }

    // ;(function() statements end)()
    void group(Piece* piece) {
        nest(2);
        expect("(");
        expect("function");
        if (!m_token.is("("))
            refuse(unexpected(m_token));
        m_compile.openFunction();
        advance();
        expect(")");
        while (!m_token.is("end")) {
            if (m_token.kind == TextToken::TOKEN_END || m_token.is("return"))
                refuse(unexpected(m_token));
            statement(piece);
        }
        m_compile.endFunction();
        advance();
        expect(")");
        expect("(");
        expect(")");
        nest(-2);
    }

    // A value; as a constant of a store (rk), nil and booleans are
    // constants of the function too.
    Value value(bool rk) {
        Value value;
        if (m_token.is("-")) {
            advance();
            if (m_token.isName())
                return globalValue();
            if (m_token.kind != TextToken::TOKEN_NUMBER)
                refuse(unexpected(m_token));
            return number(true);
        }
        if (m_token.kind == TextToken::TOKEN_NUMBER)
            return number(false);
        if (m_token.kind == TextToken::TOKEN_STRING) {
            value = stringValue(m_id);
            m_compile.constant(value.key);
            advance();
            return value;
        }
        if (m_token.is("nil")) {
            if (rk)
                m_compile.nilConstant();
            advance();
            value.nil = true;
            return value;
        }
        if (m_token.is("true") || m_token.is("false")) {
            value.isKey = true;
            value.key = ChainKey::ofBoolean(m_token.is("true"));
            if (rk)
                m_compile.constant(value.key);
            advance();
            return value;
        }
        if (m_token.is("{"))
            return constructor();
        if (m_token.is("(")) {
            if (!peek().is("function"))
                refuse(unexpected(m_token));
            return piece();
        }
        if (m_token.isName())
            return globalValue();
        refuse(unexpected(m_token));
    }

    // A name read as a value: nil, unless the text assigns it (which the
    // check of its code refuses).
    Value globalValue() {
        const ChainKey name = m_compile.stringKey(m_id);
        m_compile.constant(name);
        if (!m_globals.get(name))
            refuse(CROWDED_KEYS);
        advance();
        if (m_token.is("(") || m_token.is("{") || m_token.is(":") || m_token.kind == TextToken::TOKEN_STRING ||
            m_token.is(".") || m_token.is("["))
            refuse(afterName(m_token));
        Value value;
        value.nil = true;
        return value;
    }

    // A numeral, negated, divided by a numeral or by a numeral divided by
    // one: numbers the compiler computes become its constants, the others
    // are computed as the text runs.
    Value number(bool negated) {
        double n = negated ? -m_token.number : m_token.number;
        advance();
        if (m_token.is("/")) {
            advance();
            double divisor;
            bool numeral = true;
            if (m_token.kind == TextToken::TOKEN_NUMBER) {
                divisor = m_token.number;
                advance();
            } else {
                expect("(");
                if (m_token.kind != TextToken::TOKEN_NUMBER)
                    refuse(unexpected(m_token));
                const double a = m_token.number;
                advance();
                expect("/");
                if (m_token.kind != TextToken::TOKEN_NUMBER)
                    refuse(unexpected(m_token));
                const double b = m_token.number;
                advance();
                expect(")");
                numeral = folds(a, b);
                divisor = a / b;
                if (!numeral) {
                    constant(b);
                    constant(a);
                }
            }
            if (numeral && folds(n, divisor)) {
                n /= divisor;
            } else {
                if (numeral)
                    constant(divisor);
                constant(n);
                Value value;
                value.isKey = true;
                value.key = ChainKey::ofNumber(n / divisor);
                return value;
            }
        }
        constant(n);
        Value value;
        value.isKey = true;
        value.key = ChainKey::ofNumber(n);
        return value;
    }

    // The compiler computes a division of numerals unless it divides by
    // zero or gives no number.
    static bool folds(double n, double divisor) { return divisor != 0 && !std::isnan(n / divisor); }

    void constant(double n) { m_compile.constant(ChainKey::ofNumber(n)); }

    Value tableValue() {
        Value value;
        value.isKey = true;
        value.key = ChainKey::ofObject(++m_tables);
        return value;
    }

    // { items }: made with room for its list and its other fields, which it
    // then stores one by one.
    Value constructor() {
        nest(1);
        advance();
        const size_t first = m_fields.size();
        unsigned items = 0;
        while (!m_token.is("}")) {
            if (m_token.isName() && peek().is("=")) {
                const Value key = stringValue(m_id);
                m_compile.constant(key.key);
                advance();
                advance();
                field(key, value(true));
            } else if (m_token.is("[")) {
                advance();
                const Value key = value(true);
                expect("]");
                expect("=");
                field(key, value(true));
            } else {
                value(false);
                ++items;
            }
            if (m_token.is(",") || m_token.is(";"))
                advance();
            else if (!m_token.is("}"))
                refuse(unexpected(m_token));
        }
        TableChains table(constructorSize(items), constructorSize(static_cast<unsigned>(m_fields.size() - first)));
        for (size_t i = first; i < m_fields.size(); ++i) {
            if (m_fields[i].isKey && !table.set(m_fields[i].key, m_fields[i].nil))
                refuse(CROWDED_KEYS);
        }
        m_fields.resize(first);
        advance();
        nest(-1);
        return tableValue();
    }

    // A field of the constructor under way: its key, and whether its value is nil.
    void field(const Value& key, const Value& value) {
        m_fields.push_back(key);
        m_fields.back().nil = value.nil;
    }

    // (function(t) t.name = ... t[key] = ... return t end)({})
    Value piece() {
        nest(3);
        advance();
        expect("function");
        if (!m_token.is("("))
            refuse(unexpected(m_token));
        m_compile.openFunction();
        advance();
        if (m_token.is(")"))
            refuse(std::string(BUILDS_MORE) + "a function value");
        if (!m_token.isName())
            refuse(unexpected(m_token));
        Piece piece{m_token.text, TableChains(0, 0)};
        advance();
        expect(")");
        while (!m_token.is("return")) {
            if (m_token.kind == TextToken::TOKEN_END || m_token.is("end"))
                refuse(unexpected(m_token));
            statement(&piece);
        }
        advance();
        if (m_token.text != piece.parameter || !m_token.isName())
            refuse(unexpected(m_token));
        advance();
        if (!m_token.is("end"))
            refuse(afterName(m_token));
        m_compile.endFunction();
        advance();
        expect(")");
        expect("(");
        expect("{");
        expect("}");
        expect(")");
        nest(-3);
        return tableValue();
    }
};

// Text that may hold code, token by token: the functions it opens and
// closes, its numerals, and the numbers the compiler would compute.
class CodeScan {
public:
    CodeScan(const char* text, size_t size, const std::function<void()>& pace) : m_lexer(text, size), m_pace(pace) {}

    void scan() {
        enum Block : char { BLOCK, LOOP_HEAD, FUNCTION, REPEAT };
        std::vector<char> blocks;
        bool functionHeader = false;
        TextToken previous;
        bool previousUnaryMinus = false;
        int computed = 0;
        for (int tokens = 1;; ++tokens) {
            if (m_pace && tokens % SCAN_PACE == 0)
                m_pace();
            TextToken token = take();
            int id;
            m_compile.read(token, id);
            if (token.kind == TextToken::TOKEN_END || token.kind == TextToken::TOKEN_BAD)
                break;
            if (token.is("function")) {
                functionHeader = true;
                blocks.push_back(FUNCTION);
            } else if (token.is("(") && functionHeader) {
                functionHeader = false;
                m_compile.openFunction();
            } else if (token.is("if")) {
                blocks.push_back(BLOCK);
            } else if (token.is("while") || token.is("for")) {
                blocks.push_back(LOOP_HEAD);
            } else if (token.is("do")) {
                if (!blocks.empty() && blocks.back() == LOOP_HEAD)
                    blocks.back() = BLOCK;
                else
                    blocks.push_back(BLOCK);
            } else if (token.is("repeat")) {
                blocks.push_back(REPEAT);
            } else if ((token.is("end") || token.is("until")) && !blocks.empty()) {
                if (blocks.back() == FUNCTION)
                    m_compile.endFunction();
                blocks.pop_back();
            }
            if (token.kind == TextToken::TOKEN_NUMBER)
                m_compile.constant(ChainKey::ofNumber(previousUnaryMinus ? -token.number : token.number));
            const bool arithmetic =
                token.is("+") || token.is("-") || token.is("*") || token.is("/") || token.is("%") || token.is("^");
            const bool unaryMinus = token.is("-") && !endsValue(previous);
            if (arithmetic && computes(previous, token, unaryMinus)) {
                if (++computed > MAX_COMPUTED_CONSTANTS)
                    throw Refused{"computes more than " + std::to_string(MAX_COMPUTED_CONSTANTS) +
                                      " constants while it compiles",
                                  token.line};
                m_compile.unseen(UNSEEN_CONSTANTS + computed);
            }
            previous = std::move(token);
            previousUnaryMinus = unaryMinus;
        }
        m_compile.endChunk();
    }

private:
    TextLexer m_lexer;
    const std::function<void()>& m_pace;
    CompileChains m_compile;
    std::deque<TextToken> m_ahead;

    TextToken take() {
        if (m_ahead.empty())
            lexAhead();
        TextToken token = std::move(m_ahead.front());
        m_ahead.pop_front();
        return token;
    }

    const TextToken& ahead(size_t n) {
        while (m_ahead.size() <= n)
            lexAhead();
        return m_ahead[n];
    }

    void lexAhead() {
        m_ahead.emplace_back();
        m_lexer.next(m_ahead.back());
    }

    static bool endsValue(const TextToken& token) {
        return token.isName() || token.kind == TextToken::TOKEN_NUMBER || token.kind == TextToken::TOKEN_STRING ||
               token.is(")") || token.is("]") || token.is("}") || token.is("...") || token.is("true") ||
               token.is("false") || token.is("nil") || token.is("end");
    }

    static bool isZero(const TextToken& token) { return token.kind == TextToken::TOKEN_NUMBER && token.number == 0; }

    // Whether the operator may join numerals that the compiler computes into
    // a constant of its own: a numeral or a parenthesis on each side. A
    // division by the numeral 0, or by a numeral divided by it, is computed
    // as the text runs.
    bool computes(const TextToken& previous, const TextToken& op, bool unaryMinus) {
        const TextToken& next = ahead(0);
        const bool numeralNext = next.kind == TextToken::TOKEN_NUMBER || next.is("(") || next.is("-");
        if (unaryMinus)
            return next.is("(") || next.is("-");
        if (!(previous.kind == TextToken::TOKEN_NUMBER || previous.is(")")) || !numeralNext)
            return false;
        if (op.is("/") || op.is("%")) {
            if (isZero(next) && !ahead(1).is("^"))
                return false;
            if (next.is("(") && ahead(1).kind == TextToken::TOKEN_NUMBER && ahead(2).is("/") && isZero(ahead(3)) &&
                ahead(4).is(")"))
                return false;
        }
        return true;
    }
};

} // namespace

TextRefusal scanDataText(const char* text, size_t size) {
    try {
        DataScan(text, size).chunk();
    } catch (const Refused& refused) {
        return TextRefusal{refused.reason, refused.line};
    }
    return TextRefusal();
}

TextRefusal scanCodeText(const char* text, size_t size, const std::function<void()>& pace) {
    try {
        CodeScan(text, size, pace).scan();
    } catch (const Refused& refused) {
        return TextRefusal{refused.reason, refused.line};
    }
    return TextRefusal();
}

} // namespace lua
