#include "TextScan.h"

#include "HashChains.h"
#include "TextLexer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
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
// Fields of a table constructor that it makes room for, whatever their keys:
// the n-th of them follows at most n - 1 links.
unsigned const SMALL_TABLE = 8;
// The most constants of one function that the compiler makes of its own,
// whatever the text.
int const UNSEEN_CONSTANTS = 16;
// Lua 5.1 numbers a function's constants in 18 bits.
int const MAX_FUNCTION_CONSTANTS = (1 << 18) - 1;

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
// and other constants of the function's code. Those tables are followed
// link by link, or bounded (FunctionConstants).
class CompileChains {
public:
    // A scan of data text counts each function's constants. A scan again
    // link by link takes the strings of the one with bounds before it
    // (earlier).
    CompileChains(size_t size, bool bounded, bool counts, StringChains* earlier = nullptr)
        : m_budget(LinkBudget::forText(size)), m_strings(m_budget), m_bounded(bounded), m_counts(counts) {
        // Each string and each constant of a text takes a few bytes of it:
        // room for as many as it could hold spares copying them as they
        // come. Room unused is address space only.
        if (earlier)
            m_strings.takeOver(std::move(*earlier));
        else
            m_strings.reserve(size / 8);
        openFunction();
        m_functions.back().reserve(size / 8);
    }

    // The budget of every structure of the text.
    LinkBudget& budget() { return m_budget; }
    const LinkBudget& budget() const { return m_budget; }
    StringChains& strings() { return m_strings; }
    // Whether the text's tables are bounded rather than followed link by link.
    bool bounded() const { return m_bounded; }

    // Each token as the lexer reads it, in the function that is then compiled.
    void read(const TextToken& token, int& id) {
        m_line = token.line;
        id = -1;
        if (token.kind == TextToken::TOKEN_NAME || token.kind == TextToken::TOKEN_STRING) {
            const std::string_view bytes = token.bytes();
            // The bytes of a name or a plain string are the text's, which
            // outlives the scan.
            id = m_strings.intern(bytes.data(), bytes.size(), token.start != nullptr);
            if (id < 0)
                refuse(CROWDED_STRINGS);
            const ChainKey key = ChainKey::ofString(static_cast<uint32_t>(id), m_strings.hash(id));
            // The token after a function's end is read in the function, and
            // kept in the one around it once that is closed.
            if (m_closed && !m_closed->set(key))
                refuse(CROWDED_CONSTANTS);
            closeLast();
            put(key);
            m_string = key;
        } else {
            closeLast();
        }
    }

    ChainKey stringKey(int id) const { return ChainKey::ofString(static_cast<uint32_t>(id), m_strings.hash(id)); }

    // A constant of the function's code.
    void constant(const ChainKey& key) {
        put(key);
        count(key);
    }

    // The string of the token just read, as a constant: the lexer has just
    // put it in the function's table of constants.
    void tokenConstant() {
        if (!m_functions.back().setAgain())
            refuse(CROWDED_CONSTANTS);
        count(m_string);
    }

    // nil as a constant: the compiler's table of constants keys it by itself.
    void nilConstant() { constant(ChainKey::ofObject(static_cast<uint32_t>(m_functions.size()))); }

    // The function whose header's '(' was read.
    void openFunction() { m_functions.emplace_back(m_budget, m_strings, m_bounded, ++m_serials, !m_functions.empty()); }

    // The function whose 'end' was read.
    void endFunction() {
        if (m_functions.size() < 2)
            return;
        m_closed = std::make_unique<FunctionConstants>(std::move(m_functions.back()));
        m_functions.pop_back();
    }

    void endChunk() {
        closeLast();
        while (!m_functions.empty()) {
            close(m_functions.back());
            m_functions.pop_back();
        }
    }

    [[noreturn]] void refuse(const std::string& reason) const { throw Refused{reason, m_line}; }

    // Constants of a function that the scan does not see: the compiler's own
    // (the names of a loop's hidden variables, "self") and those it computes.
    void unseen(int constants) { m_unseen = constants; }

private:
    LinkBudget m_budget;
    StringChains m_strings;
    bool m_bounded;
    uint32_t m_serials = 0;
    std::vector<FunctionConstants> m_functions;
    std::unique_ptr<FunctionConstants> m_closed;
    int m_line = 1;
    int m_unseen = UNSEEN_CONSTANTS;
    bool m_counts;
    // The string the lexer read last.
    ChainKey m_string = ChainKey::ofObject(0);

    void put(const ChainKey& key) {
        if (!m_functions.back().set(key))
            refuse(CROWDED_CONSTANTS);
    }

    // Past the compiler's limit, a function's constants overflow its table
    // as it compiles: counted, where a data text is known to hold all its
    // constants (code computes some of its own).
    void count(const ChainKey& key) {
        if (m_counts && m_functions.back().countConstant(key) > MAX_FUNCTION_CONSTANTS)
            refuse("holds more than " + std::to_string(MAX_FUNCTION_CONSTANTS) + " constants in one function");
    }

    // Constants the scan could not see may have made the table grow once more.
    void close(FunctionConstants& function) {
        if (!function.growOnce(m_unseen))
            refuse(CROWDED_CONSTANTS);
        function.close();
    }

    // The function closed before this token, once the token is in it.
    void closeLast() {
        if (m_closed) {
            close(*m_closed);
            m_closed.reset();
        }
    }
};

char const* const BUILDS_MORE = "does more than build values: ";

// What an unexpected token would do, or what it is.
std::string unexpected(const TextToken& token) {
    static const struct {
        TextToken::Symbol symbol;
        const char* what;
    } doings[] = {
        {TextToken::SYMBOL_WHILE, "a loop"},
        {TextToken::SYMBOL_FOR, "a loop"},
        {TextToken::SYMBOL_REPEAT, "a loop"},
        {TextToken::SYMBOL_UNTIL, "a loop"},
        {TextToken::SYMBOL_BREAK, "a loop"},
        {TextToken::SYMBOL_DO, "a loop"},
        {TextToken::SYMBOL_IN, "a loop"},
        {TextToken::SYMBOL_IF, "a jump"},
        {TextToken::SYMBOL_THEN, "a jump"},
        {TextToken::SYMBOL_ELSE, "a jump"},
        {TextToken::SYMBOL_ELSEIF, "a jump"},
        {TextToken::SYMBOL_AND, "a comparison"},
        {TextToken::SYMBOL_OR, "a comparison"},
        {TextToken::SYMBOL_NOT, "a comparison"},
        {TextToken::SYMBOL_EQUAL, "a comparison"},
        {TextToken::SYMBOL_NOT_EQUAL, "a comparison"},
        {TextToken::SYMBOL_LESS, "a comparison"},
        {TextToken::SYMBOL_LESS_EQUAL, "a comparison"},
        {TextToken::SYMBOL_GREATER, "a comparison"},
        {TextToken::SYMBOL_GREATER_EQUAL, "a comparison"},
        {TextToken::SYMBOL_CONCAT, "a concatenation"},
        {TextToken::SYMBOL_PLUS, "arithmetic"},
        {TextToken::SYMBOL_MINUS, "arithmetic"},
        {TextToken::SYMBOL_STAR, "arithmetic"},
        {TextToken::SYMBOL_SLASH, "arithmetic"},
        {TextToken::SYMBOL_PERCENT, "arithmetic"},
        {TextToken::SYMBOL_CARET, "arithmetic"},
        {TextToken::SYMBOL_HASH, "arithmetic"},
        {TextToken::SYMBOL_LOCAL, "a variable"},
        {TextToken::SYMBOL_DOTS, "a variable"},
        {TextToken::SYMBOL_COLON, "a call"},
        {TextToken::SYMBOL_FUNCTION, "a function value"},
    };
    for (const auto& doing : doings) {
        if (token.is(doing.symbol))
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
        return "is not table text: unexpected '" + token.spelling() + "'";
    }
}

// What follows a name that is no assignment's: a call or an index.
std::string afterName(const TextToken& token) {
    if (token.is(TextToken::SYMBOL_OPEN_PAREN) || token.is(TextToken::SYMBOL_OPEN_BRACE) ||
        token.is(TextToken::SYMBOL_COLON) || token.kind == TextToken::TOKEN_STRING)
        return std::string(BUILDS_MORE) + "a call";
    if (token.is(TextToken::SYMBOL_DOT) || token.is(TextToken::SYMBOL_OPEN_BRACKET))
        return std::string(BUILDS_MORE) + "a variable";
    return unexpected(token);
}

// The table text grammar, with the tables the text builds when it runs.
class DataScan {
public:
    DataScan(const char* text, size_t size, std::string* readable, bool bounded, StringChains* earlier = nullptr)
        : m_lexer(text, size), m_compile(size, bounded, true, earlier), m_globals(0, 0, m_compile.budget()),
          m_fieldsBound(m_compile.budget(), m_compile.strings()), m_readable(readable), m_copied(text),
          m_end(text + size) {}

    void run() {
        advance();
        while (m_token->kind != TextToken::TOKEN_END)
            statement(nullptr);
        m_compile.endChunk();
        if (m_readable && !m_readable->empty())
            m_readable->append(m_copied, m_end);
    }

    // Whether the verdict is to be checked link by link: the bounds and the
    // links followed together spent the budget, or it was doubted; but not
    // where the links followed spent it alone, which a scan link by link
    // would follow again.
    bool followAgain() const {
        const LinkBudget& budget = m_compile.budget();
        return (budget.spent() || budget.doubted()) && !budget.followedPast();
    }
    StringChains& strings() { return m_compile.strings(); }

private:
    // A table too large for one function: its parameter's name and the
    // table it fills.
    struct Piece {
        std::string parameter;
        // Followed link by link, or bounded.
        TableChains table;
        TableBound bound;
    };

    // What a value is, as far as a table keyed by it cares.
    struct Value {
        bool isKey = false;
        ChainKey key;
        bool nil = false;
    };

    TextLexer m_lexer;
    // The token read and the one after it, when it was looked at: swapped
    // as the scan goes on, never copied.
    TextToken m_tokens[2];
    TextToken* m_token = &m_tokens[0];
    TextToken* m_next = &m_tokens[1];
    int m_id = -1;
    bool m_ahead = false;
    CompileChains m_compile;
    // The environment the text's names go to.
    TableChains m_globals;
    FieldsBound m_fieldsBound;
    uint32_t m_tables = 0;
    int m_depth = 0;
    // The fields of the constructors under way, the innermost's last.
    std::vector<Value> m_fields;
    // The text to compile instead, once a field is left out (scanDataText):
    // the text up to m_copied, then the fields left out since.
    std::string* m_readable;
    const char* m_copied;
    const char* m_end;
    // Fields left out around the token read: those within go with them.
    int m_absent = 0;
    // How the text uses each global name, by the id of its string.
    enum NameUse : unsigned char { NAME_ASSIGNED = 1, NAME_READ = 2 };
    std::vector<unsigned char> m_nameUses;
    // The parameters of the pieces under way, the innermost's last.
    std::vector<std::string> m_parameters;

    void advance() {
        if (m_ahead) {
            std::swap(m_token, m_next);
            m_ahead = false;
        } else {
            m_lexer.next(*m_token);
        }
        m_compile.read(*m_token, m_id);
        if (m_token->kind == TextToken::TOKEN_BAD)
            refuse(unexpected(*m_token));
    }

    const TextToken& peek() {
        if (!m_ahead) {
            m_lexer.next(*m_next);
            m_ahead = true;
        }
        return *m_next;
    }

    [[noreturn]] void refuse(const std::string& reason) const { throw Refused{reason, m_token->line}; }

    void expect(TextToken::Symbol symbol) {
        if (!m_token->is(symbol))
            refuse(unexpected(*m_token));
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

    // A value nil leaves a node that a later key may take over, out of its
    // chain, which no bound tells: such a text is followed link by link.
    void storeBound(TableBound& table, const Value& key, const Value& value) {
        if (value.nil) {
            m_compile.budget().doubt();
            refuse(CROWDED_KEYS);
        }
        if (key.isKey && !table.set(key.key))
            refuse(CROWDED_KEYS);
    }

    Value stringValue(int id) {
        Value value;
        value.isKey = true;
        value.key = m_compile.stringKey(id);
        return value;
    }

    // A key on which the interpreter raises before anything else can happen
    // ("table index is nil"): nil, such as the names inf and nan, or NaN.
    static bool takesNoKey(const Value& key) {
        return key.nil || (key.isKey && key.key.kind == ChainKey::KIND_NUMBER && std::isnan(key.key.number));
    }

    // The value of a field of that key; for a key that takes none, left out
    // with the field.
    Value fieldValue(const Value& key) {
        const bool absent = takesNoKey(key);
        m_absent += absent;
        const Value content = value(true);
        m_absent -= absent;
        return content;
    }

    // The field that begins at begin and ends before the token now read is
    // left out of the readable text: replaced, its bytes blanked but its
    // line ends kept, so that lines keep their numbers.
    void leaveOut(const char* begin, const char* replacement) {
        if (!m_readable || m_absent > 0)
            return;
        m_readable->append(m_copied, begin);
        *m_readable += replacement;
        for (const char* c = begin; c < m_token->at; ++c)
            *m_readable += *c == '\n' || *c == '\r' ? *c : ' ';
        m_copied = m_token->at;
    }

    // A statement of the chunk (no piece: an assignment to a name) or of a
    // piece's function.
    void statement(Piece* piece) {
        if (m_token->is(TextToken::SYMBOL_SEMICOLON)) {
            advance();
            return;
        }
        // What a statement left out of a piece leaves: an empty block, which
        // compiles to nothing.
        if (m_token->is(TextToken::SYMBOL_DO) && peek().is(TextToken::SYMBOL_END)) {
            advance();
            advance();
            return;
        }
        if (m_token->is(TextToken::SYMBOL_OPEN_PAREN)) {
            group(piece);
            return;
        }
        if (!m_token->isName())
            refuse(unexpected(*m_token));
        if (!piece) {
            const Value name = stringValue(m_id);
            useName(NAME_ASSIGNED);
            advance();
            if (!m_token->is(TextToken::SYMBOL_ASSIGN))
                refuse(afterName(*m_token));
            m_compile.tokenConstant();
            advance();
            store(m_globals, name, value(false));
            return;
        }
        if (m_token->bytes() != piece->parameter)
            refuse(std::string(BUILDS_MORE) + "a variable");
        const char* begin = m_token->at;
        advance();
        Value key;
        if (m_token->is(TextToken::SYMBOL_DOT)) {
            advance();
            if (!m_token->isName())
                refuse(unexpected(*m_token));
            key = stringValue(m_id);
            m_compile.tokenConstant();
            advance();
        } else if (m_token->is(TextToken::SYMBOL_OPEN_BRACKET)) {
            advance();
            key = value(true);
            expect(TextToken::SYMBOL_CLOSE_BRACKET);
        } else {
            refuse(afterName(*m_token));
        }
        expect(TextToken::SYMBOL_ASSIGN);
        const Value content = fieldValue(key);
        if (takesNoKey(key))
            leaveOut(begin, "do end");
        else if (m_compile.bounded())
            storeBound(piece->bound, key, content);
        else
            store(piece->table, key, content);
    }

    // ;(function() statements end)()
    void group(Piece* piece) {
        nest(2);
        expect(TextToken::SYMBOL_OPEN_PAREN);
        expect(TextToken::SYMBOL_FUNCTION);
        if (!m_token->is(TextToken::SYMBOL_OPEN_PAREN))
            refuse(unexpected(*m_token));
        m_compile.openFunction();
        advance();
        expect(TextToken::SYMBOL_CLOSE_PAREN);
        while (!m_token->is(TextToken::SYMBOL_END)) {
            if (m_token->kind == TextToken::TOKEN_END || m_token->is(TextToken::SYMBOL_RETURN))
                refuse(unexpected(*m_token));
            statement(piece);
        }
        m_compile.endFunction();
        advance();
        expect(TextToken::SYMBOL_CLOSE_PAREN);
        expect(TextToken::SYMBOL_OPEN_PAREN);
        expect(TextToken::SYMBOL_CLOSE_PAREN);
        nest(-2);
    }

    // A value; as a constant of a store (rk), nil and booleans are
    // constants of the function too.
    Value value(bool rk) {
        Value value;
        if (m_token->is(TextToken::SYMBOL_MINUS)) {
            advance();
            if (m_token->isName())
                return globalValue();
            if (m_token->kind != TextToken::TOKEN_NUMBER)
                refuse(unexpected(*m_token));
            return number(true);
        }
        if (m_token->kind == TextToken::TOKEN_NUMBER)
            return number(false);
        if (m_token->kind == TextToken::TOKEN_STRING) {
            value = stringValue(m_id);
            m_compile.tokenConstant();
            advance();
            return value;
        }
        if (m_token->is(TextToken::SYMBOL_NIL)) {
            if (rk)
                m_compile.nilConstant();
            advance();
            value.nil = true;
            return value;
        }
        if (m_token->is(TextToken::SYMBOL_TRUE) || m_token->is(TextToken::SYMBOL_FALSE)) {
            value.isKey = true;
            value.key = ChainKey::ofBoolean(m_token->is(TextToken::SYMBOL_TRUE));
            if (rk)
                m_compile.constant(value.key);
            advance();
            return value;
        }
        if (m_token->is(TextToken::SYMBOL_OPEN_BRACE))
            return constructor();
        if (m_token->is(TextToken::SYMBOL_OPEN_PAREN)) {
            if (!peek().is(TextToken::SYMBOL_FUNCTION))
                refuse(unexpected(*m_token));
            return piece();
        }
        if (m_token->isName())
            return globalValue();
        refuse(unexpected(*m_token));
    }

    // A name of the token read, used so. A name both read and assigned
    // would hold, where it is read, a value the scan does not follow (nil
    // before the assignment, the value after): such a text is refused, so
    // that no field of such a key is left out.
    void useName(NameUse use) {
        const size_t id = static_cast<size_t>(m_id);
        if (id >= m_nameUses.size())
            m_nameUses.resize(id + 1, 0);
        m_nameUses[id] |= use;
        if (m_nameUses[id] == (NAME_ASSIGNED | NAME_READ))
            refuse(std::string(BUILDS_MORE) + "a variable (" + std::string(m_token->bytes()) + ")");
    }

    // A name read as a value: nil, as the text never assigns it. A piece's
    // parameter is no global: it holds the piece's table, which the scan
    // does not follow as a value.
    Value globalValue() {
        if (std::find(m_parameters.begin(), m_parameters.end(), m_token->bytes()) != m_parameters.end())
            refuse(std::string(BUILDS_MORE) + "a variable (" + std::string(m_token->bytes()) + ")");
        const ChainKey name = m_compile.stringKey(m_id);
        m_compile.tokenConstant();
        if (!m_globals.get(name))
            refuse(CROWDED_KEYS);
        const TextToken& after = peek();
        if (after.is(TextToken::SYMBOL_OPEN_PAREN) || after.is(TextToken::SYMBOL_OPEN_BRACE) ||
            after.is(TextToken::SYMBOL_COLON) || after.kind == TextToken::TOKEN_STRING ||
            after.is(TextToken::SYMBOL_DOT) || after.is(TextToken::SYMBOL_OPEN_BRACKET)) {
            advance();
            refuse(afterName(*m_token));
        }
        useName(NAME_READ);
        advance();
        Value value;
        value.nil = true;
        return value;
    }

    // A numeral, negated, divided by a numeral or by a numeral divided by
    // one: numbers the compiler computes become its constants, the others
    // are computed as the text runs.
    Value number(bool negated) {
        double n = negated ? -m_token->number : m_token->number;
        advance();
        if (m_token->is(TextToken::SYMBOL_SLASH)) {
            advance();
            double divisor;
            bool numeral = true;
            if (m_token->kind == TextToken::TOKEN_NUMBER) {
                divisor = m_token->number;
                advance();
            } else {
                expect(TextToken::SYMBOL_OPEN_PAREN);
                if (m_token->kind != TextToken::TOKEN_NUMBER)
                    refuse(unexpected(*m_token));
                const double a = m_token->number;
                advance();
                expect(TextToken::SYMBOL_SLASH);
                if (m_token->kind != TextToken::TOKEN_NUMBER)
                    refuse(unexpected(*m_token));
                const double b = m_token->number;
                advance();
                expect(TextToken::SYMBOL_CLOSE_PAREN);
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
        while (!m_token->is(TextToken::SYMBOL_CLOSE_BRACE)) {
            const char* begin = m_token->at;
            bool absent = false;
            if (m_token->isName() && peek().is(TextToken::SYMBOL_ASSIGN)) {
                const Value key = stringValue(m_id);
                m_compile.tokenConstant();
                advance();
                advance();
                field(key, value(true));
            } else if (m_token->is(TextToken::SYMBOL_OPEN_BRACKET)) {
                advance();
                const Value key = value(true);
                expect(TextToken::SYMBOL_CLOSE_BRACKET);
                expect(TextToken::SYMBOL_ASSIGN);
                const Value content = fieldValue(key);
                absent = takesNoKey(key);
                if (!absent)
                    field(key, content);
            } else {
                value(false);
                ++items;
            }
            if (m_token->is(TextToken::SYMBOL_COMMA) || m_token->is(TextToken::SYMBOL_SEMICOLON))
                advance();
            else if (!m_token->is(TextToken::SYMBOL_CLOSE_BRACE))
                refuse(unexpected(*m_token));
            // With its separator: the fields around it stay a list.
            if (absent)
                leaveOut(begin, "");
        }
        const unsigned fields = static_cast<unsigned>(m_fields.size() - first);
        // The few fields of a small table follow few links whatever their
        // keys, less than one a byte of their text: the budget's share
        // holds them, and the scan is spared making the table. A value nil
        // leaves a node that a later key may take over, out of its chain:
        // such a table is followed link by link.
        if (fields > SMALL_TABLE) {
            const auto begin = m_fields.begin() + static_cast<std::ptrdiff_t>(first);
            if (m_compile.bounded() && std::none_of(begin, m_fields.end(), [](const Value& f) { return f.nil; })) {
                m_fieldsBound.start(constructorSize(items), constructorSize(fields));
                for (auto f = begin; f != m_fields.end(); ++f) {
                    if (f->isKey && !m_fieldsBound.store(f->key))
                        refuse(CROWDED_KEYS);
                }
            } else {
                TableChains table(constructorSize(items), constructorSize(fields), m_compile.budget());
                for (auto f = begin; f != m_fields.end(); ++f) {
                    if (f->isKey && !table.set(f->key, f->nil))
                        refuse(CROWDED_KEYS);
                }
            }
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
        expect(TextToken::SYMBOL_FUNCTION);
        if (!m_token->is(TextToken::SYMBOL_OPEN_PAREN))
            refuse(unexpected(*m_token));
        m_compile.openFunction();
        advance();
        if (m_token->is(TextToken::SYMBOL_CLOSE_PAREN))
            refuse(std::string(BUILDS_MORE) + "a function value");
        if (!m_token->isName())
            refuse(unexpected(*m_token));
        Piece piece{std::string(m_token->bytes()), TableChains(0, 0, m_compile.budget()),
                    TableBound(m_compile.budget())};
        m_parameters.push_back(piece.parameter);
        advance();
        expect(TextToken::SYMBOL_CLOSE_PAREN);
        while (!m_token->is(TextToken::SYMBOL_RETURN)) {
            if (m_token->kind == TextToken::TOKEN_END || m_token->is(TextToken::SYMBOL_END))
                refuse(unexpected(*m_token));
            statement(&piece);
        }
        advance();
        if (m_token->bytes() != piece.parameter || !m_token->isName())
            refuse(unexpected(*m_token));
        advance();
        if (!m_token->is(TextToken::SYMBOL_END))
            refuse(afterName(*m_token));
        m_parameters.pop_back();
        m_compile.endFunction();
        advance();
        expect(TextToken::SYMBOL_CLOSE_PAREN);
        expect(TextToken::SYMBOL_OPEN_PAREN);
        expect(TextToken::SYMBOL_OPEN_BRACE);
        expect(TextToken::SYMBOL_CLOSE_BRACE);
        expect(TextToken::SYMBOL_CLOSE_PAREN);
        nest(-3);
        return tableValue();
    }
};

// Text that may hold code, token by token: the functions it opens and
// closes, its numerals, and the numbers the compiler would compute.
class CodeScan {
public:
    CodeScan(const char* text, size_t size, const std::function<void()>& pace)
        : m_lexer(text, size), m_pace(pace), m_compile(size, false, false) {}

    void run() {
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
            if (token.is(TextToken::SYMBOL_FUNCTION)) {
                functionHeader = true;
                blocks.push_back(FUNCTION);
            } else if (token.is(TextToken::SYMBOL_OPEN_PAREN) && functionHeader) {
                functionHeader = false;
                m_compile.openFunction();
            } else if (token.is(TextToken::SYMBOL_IF)) {
                blocks.push_back(BLOCK);
            } else if (token.is(TextToken::SYMBOL_WHILE) || token.is(TextToken::SYMBOL_FOR)) {
                blocks.push_back(LOOP_HEAD);
            } else if (token.is(TextToken::SYMBOL_DO)) {
                if (!blocks.empty() && blocks.back() == LOOP_HEAD)
                    blocks.back() = BLOCK;
                else
                    blocks.push_back(BLOCK);
            } else if (token.is(TextToken::SYMBOL_REPEAT)) {
                blocks.push_back(REPEAT);
            } else if ((token.is(TextToken::SYMBOL_END) || token.is(TextToken::SYMBOL_UNTIL)) && !blocks.empty()) {
                if (blocks.back() == FUNCTION)
                    m_compile.endFunction();
                blocks.pop_back();
            }
            if (token.kind == TextToken::TOKEN_NUMBER)
                m_compile.constant(ChainKey::ofNumber(previousUnaryMinus ? -token.number : token.number));
            const bool arithmetic = token.is(TextToken::SYMBOL_PLUS) || token.is(TextToken::SYMBOL_MINUS) ||
                                    token.is(TextToken::SYMBOL_STAR) || token.is(TextToken::SYMBOL_SLASH) ||
                                    token.is(TextToken::SYMBOL_PERCENT) || token.is(TextToken::SYMBOL_CARET);
            const bool unaryMinus = token.is(TextToken::SYMBOL_MINUS) && !endsValue(previous);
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
               token.is(TextToken::SYMBOL_CLOSE_PAREN) || token.is(TextToken::SYMBOL_CLOSE_BRACKET) ||
               token.is(TextToken::SYMBOL_CLOSE_BRACE) || token.is(TextToken::SYMBOL_DOTS) ||
               token.is(TextToken::SYMBOL_TRUE) || token.is(TextToken::SYMBOL_FALSE) ||
               token.is(TextToken::SYMBOL_NIL) || token.is(TextToken::SYMBOL_END);
    }

    static bool isZero(const TextToken& token) { return token.kind == TextToken::TOKEN_NUMBER && token.number == 0; }

    // Whether the operator may join numerals that the compiler computes into
    // a constant of its own: a numeral or a parenthesis on each side. A
    // division by the numeral 0, or by a numeral divided by it, is computed
    // as the text runs.
    bool computes(const TextToken& previous, const TextToken& op, bool unaryMinus) {
        const TextToken& next = ahead(0);
        const bool numeralNext = next.kind == TextToken::TOKEN_NUMBER || next.is(TextToken::SYMBOL_OPEN_PAREN) ||
                                 next.is(TextToken::SYMBOL_MINUS);
        if (unaryMinus)
            return next.is(TextToken::SYMBOL_OPEN_PAREN) || next.is(TextToken::SYMBOL_MINUS);
        if (!(previous.kind == TextToken::TOKEN_NUMBER || previous.is(TextToken::SYMBOL_CLOSE_PAREN)) || !numeralNext)
            return false;
        if (op.is(TextToken::SYMBOL_SLASH) || op.is(TextToken::SYMBOL_PERCENT)) {
            if (isZero(next) && !ahead(1).is(TextToken::SYMBOL_CARET))
                return false;
            if (next.is(TextToken::SYMBOL_OPEN_PAREN) && ahead(1).kind == TextToken::TOKEN_NUMBER &&
                ahead(2).is(TextToken::SYMBOL_SLASH) && isZero(ahead(3)) && ahead(4).is(TextToken::SYMBOL_CLOSE_PAREN))
                return false;
        }
        return true;
    }
};

template <class Scan>
TextRefusal runScan(Scan& scan) {
    TextRefusal refusal;
    try {
        scan.run();
    } catch (const Refused& refused) {
        refusal.reason = refused.reason;
        refusal.line = refused.line;
    }
    return refusal;
}

// A data text scanned with its tables bounded, and where its bounds spend
// its links, scanned again link by link for the verdict: the bounds charge
// ordinary texts less than their budget. The second scan takes the strings
// of the first, whose look-ups it makes again: it walks no chain of them
// twice.
TextRefusal scanData(const char* text, size_t size, std::string* readable) {
    std::optional<StringChains> strings;
    {
        DataScan scan(text, size, readable, true);
        TextRefusal refusal = runScan(scan);
        refusal.scans = 1;
        if (!scan.followAgain())
            return refusal;
        strings.emplace(std::move(scan.strings()));
    }
    if (readable)
        readable->clear();
    DataScan scan(text, size, readable, false, &*strings);
    TextRefusal refusal = runScan(scan);
    refusal.scans = 2;
    return refusal;
}

} // namespace

TextRefusal scanDataText(const char* text, size_t size, std::string* readable) {
    TextRefusal refusal = scanData(text, size, readable);
    if (refusal || !readable || readable->empty())
        return refusal;
    // The interpreter compiles the readable text, which may build smaller
    // tables, whose chains are then followed.
    const int scans = refusal.scans;
    refusal = scanData(readable->data(), readable->size(), nullptr);
    refusal.scans += scans;
    return refusal;
}

TextRefusal scanCodeText(const char* text, size_t size, const std::function<void()>& pace) {
    CodeScan scan(text, size, pace);
    return runScan(scan);
}

} // namespace lua
