/*
 * Turns text of key=value lines into a sorted table and answers typed lookups on it. reset strips
 * every "--" comment into m_text, then alternates skipComments and parsePair, which writes the
 * lowercased key, a zero, the trimmed value and a zero into m_buf. Each pair is copied out, and
 * the table is stable-sorted by byte order. Lookups binary-search that table and copy the found
 * value into the same m_buf, so getString's pointer holds only until the next lookup or reset.
 */
#include <io/PropertyParser.h>

#include <io/IOException.h>
#include <lang/throwError.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace io {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Byte order of the stored keys: unsigned bytes, then the shorter first.
int compareKey(const lang::String& k, const char* key, int keyLen) {
    const int n = std::min(k.length(), keyLen);
    const int c = std::memcmp(k.c_str(), key, n);
    // Example: "ab" against "abc" finds two equal bytes, then 2 - 3 gives -1, so "ab" sorts first.
    return c != 0 ? c : k.length() - keyLen;
}

} // namespace

PropertyParser::PropertyParser(const lang::String& text, const lang::String& name) { reset(text, name); }

void PropertyParser::removeComments(const lang::String& text) {
    const char* s = text.c_str();
    const int n = text.length();
    m_buf.clear();
    for (int i = 0; i < n;) {
        // A comment runs from "--" to the end of its line. The newline and any blanks after it are
        // dropped too, so the next kept character directly follows the text before the comment.
        if (s[i] == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
            while (i < n && isBlank(s[i]))
                ++i;
        } else {
            m_buf.add(s[i++]);
        }
    }
    // The zero ends the copied text so String can take it from the buffer start.
    m_buf.add(0);
    m_text = lang::String(m_buf.begin());
    // Parsing stops at the first zero byte, so nothing after it counts.
    m_len = m_text.length();
}

void PropertyParser::reset(const lang::String& text, const lang::String& name) {
    removeComments(text);
    m_name = name;
    m_buf.clear();
    m_pairs.clear();
    int pos = 0;
    int line = 1;
    while (skipComments(pos, line)) {
        parsePair(pos, line, m_buf);
        Pair pair;
        pair.key = lang::String(m_buf.begin());
        // The value starts one past the key's terminating zero in the scratch buffer.
        pair.value = lang::String(m_buf.begin() + pair.key.length() + 1);
        m_pairs.add(pair);
    }
    // The sort is stable, so pairs with the same key keep their input order; get's lower_bound
    // then finds the earliest one, and that one wins.
    std::stable_sort(m_pairs.begin(), m_pairs.begin() + m_pairs.size(),
                     [](const Pair& a, const Pair& b) { return compareKey(a.key, b.key.c_str(), b.key.length()) < 0; });
}

void PropertyParser::skipBlanks(int& pos, int& line) const {
    const char* s = m_text.c_str();
    while (pos < m_len && isBlank(s[pos])) {
        if (s[pos] == '\n')
            ++line;
        ++pos;
    }
}

bool PropertyParser::skipComments(int& pos, int& line) const {
    skipBlanks(pos, line);
    // Reports whether a pair may start here: false at the end of the text or at a zero byte.
    return pos < m_len && m_text.c_str()[pos] != 0;
}

void PropertyParser::parsePair(int& pos, int& line, lang::Array<char>& buf) const {
    buf.clear();
    skipBlanks(pos, line);
    parseKey(pos, line, buf);
    skipBlanks(pos, line);
    // A key with no following '=' is an error; the message names the key read so far and quotes
    // the whole stripped text.
    if (pos >= m_len || m_text.c_str()[pos] != '=')
        lang::throwError(IOException(lang::Format("Missing \"{0}=<value>\" on line {1,#} of property set \"{2}\":\n{3}",
                                                  lang::String(buf.begin()), line, m_name, m_text)));
    ++pos;
    skipBlanks(pos, line);
    parseValue(pos, line, buf);
}

void PropertyParser::parseKey(int& pos, int& /*line*/, lang::Array<char>& buf) const {
    const char* s = m_text.c_str();
    // A key ends at '=', a blank or a zero byte, and A-Z are lowercased: "Width = 5" stores key
    // "width".
    for (; pos < m_len && s[pos] != 0 && s[pos] != '=' && !isBlank(s[pos]); ++pos)
        buf.add(s[pos] >= 'A' && s[pos] <= 'Z' ? static_cast<char>(s[pos] - 'A' + 'a') : s[pos]);
    buf.add(0);
}

void PropertyParser::parseValue(int& pos, int& /*line*/, lang::Array<char>& buf) const {
    const char* s = m_text.c_str();
    const int start = buf.size();
    // The value stops before a newline or ';' and keeps inner blanks. Its leading blanks were
    // skipped by parsePair and trailing ones are trimmed below, so "a = b c  " gives "b c".
    for (; pos < m_len && s[pos] != 0 && s[pos] != '\n' && s[pos] != ';'; ++pos)
        buf.add(s[pos]);
    int end = buf.size();
    while (end > start && isBlank(buf[end - 1]))
        --end;
    buf.resize(end, 0);
    buf.add(0);
}

bool PropertyParser::get(const char* key, lang::Array<char>& out) const {
    // The key is compared byte for byte without lowercasing, and stored keys hold no A-Z, so a key
    // with capitals is never found.
    const int keyLen = static_cast<int>(std::strlen(key));
    const Pair* first = m_pairs.begin();
    const Pair* last = first + m_pairs.size();
    const Pair* it = std::lower_bound(
        first, last, key, [keyLen](const Pair& p, const char* k) { return compareKey(p.key, k, keyLen) < 0; });
    // lower_bound gives the first pair not below key; unless that pair equals key, the key is
    // absent and out is left unchanged.
    if (it == last || compareKey(it->key, key, keyLen) != 0)
        return false;
    const int n = it->value.length();
    out.resize(n + 1, 0);
    std::memcpy(out.begin(), it->value.c_str(), n);
    out[n] = 0;
    return true;
}

bool PropertyParser::hasKey(const char* key) const { return get(key, m_buf); }

// Returns null for a missing key; the pointer is into m_buf and is overwritten by the next lookup.
const char* PropertyParser::getString(const char* key) const { return get(key, m_buf) ? m_buf.begin() : nullptr; }

bool PropertyParser::getBoolean(const char* key) const {
    if (!get(key, m_buf))
        lang::throwError(IOException(lang::Format("Failed to parse boolean, no key {0} in \"{1}\"", key, m_name)));
    // The value is lowercased first, so "YES" and "Enabled" match; any word outside both lists
    // throws.
    for (int i = 0; m_buf[i] != 0; ++i) {
        if (m_buf[i] >= 'A' && m_buf[i] <= 'Z')
            m_buf[i] = static_cast<char>(m_buf[i] - 'A' + 'a');
    }
    const char* value = m_buf.begin();
    for (const char* word : {"enabled", "true", "1", "yes"}) {
        if (std::strcmp(value, word) == 0)
            return true;
    }
    for (const char* word : {"disabled", "false", "0", "no"}) {
        if (std::strcmp(value, word) == 0)
            return false;
    }
    lang::throwError(IOException(lang::Format("Failed to parse boolean {0} from \"{1}\"", key, m_name)));
    return false;
}

double PropertyParser::scanNumber(const char* key, int* err) const {
    if (!get(key, m_buf))
        lang::throwError(IOException(lang::Format("Failed to parse number, no key {0} in \"{1}\"", key, m_name)));
    const char* end = nullptr;
    return lang::String::scanDouble(m_buf.begin(), &end, err);
}

int PropertyParser::getInt(const char* key) const {
    int err = 0;
    // The value is scanned as a double first: "42.0" returns 42, while "4.5" or "1e10" throws as
    // not an integer, and NaN fails the range test.
    const double d = scanNumber(key, &err);
    if (err)
        lang::throwError(IOException(lang::Format("Failed to parse integer {0} from \"{1}\"", key, m_name)));
    // The range is tested first: converting an out-of-range double is undefined.
    if (!(d >= INT_MIN && d <= INT_MAX) || static_cast<int>(d) != d)
        lang::throwError(
            IOException(lang::Format("Failed to parse integer {0} from \"{1}\" (number is not integer)", key, m_name)));
    return static_cast<int>(d);
}

float PropertyParser::getFloat(const char* key) const {
    int err = 0;
    const double d = scanNumber(key, &err);
    if (err)
        lang::throwError(IOException(lang::Format("Failed to parse number {0} from \"{1}\"", key, m_name)));
    return static_cast<float>(d);
}

} // namespace io
