#include "HtmlTitle.h"

#include <cstring>
#include <strings.h>

namespace pf {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Where the tag named name (lower case, without '<') starts at or after from,
// as a whole name; npos when it does not.
size_t findTag(const std::string& page, const char* name, size_t from) {
    const size_t length = std::strlen(name);
    for (size_t at = page.find('<', from); at != std::string::npos; at = page.find('<', at + 1)) {
        if (page.size() - at - 1 < length || strncasecmp(page.c_str() + at + 1, name, length) != 0)
            continue;
        const size_t end = at + 1 + length;
        if (end == page.size() || page[end] == '>' || page[end] == '/' || isSpace(page[end]))
            return at;
    }
    return std::string::npos;
}

void appendUtf8(std::string& out, unsigned long code) {
    // What is no character becomes the replacement character, as in a browser.
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        code = 0xfffd;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Decodes the character reference that starts at text[at] ('&') into out and
// returns where the text goes on; a reference it does not know stays as it is.
size_t decodeReference(const std::string& text, size_t at, std::string& out) {
    const size_t semicolon = text.find(';', at);
    if (semicolon == std::string::npos || semicolon - at > 32) {
        out += '&';
        return at + 1;
    }
    const std::string name = text.substr(at + 1, semicolon - at - 1);
    static const struct {
        const char* name;
        unsigned long code;
    } named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xa0}};
    for (const auto& n : named) {
        if (name == n.name) {
            appendUtf8(out, n.code);
            return semicolon + 1;
        }
    }
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const char* digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
        const size_t first = hex ? 2 : 1;
        if (first < name.size() && name.find_first_not_of(digits, first) == std::string::npos) {
            unsigned long code = 0;
            for (size_t i = first; i < name.size() && code <= 0x10ffff; ++i) {
                const char c = name[i];
                const unsigned long digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
                code = code * (hex ? 16 : 10) + digit;
            }
            appendUtf8(out, code);
            return semicolon + 1;
        }
    }
    out += '&';
    return at + 1;
}

} // namespace

lang::String htmlTitle(const std::string& page) {
    const size_t tag = findTag(page, "title", 0);
    if (tag == std::string::npos)
        return lang::String();
    const size_t open = page.find('>', tag);
    if (open == std::string::npos)
        return lang::String();
    // The title's text runs to its end tag, or to the end of an unclosed page.
    size_t close = findTag(page, "/title", open + 1);
    if (close == std::string::npos)
        close = page.size();
    const std::string raw = page.substr(open + 1, close - open - 1);

    std::string decoded;
    for (size_t i = 0; i < raw.size();) {
        if (raw[i] == '&')
            i = decodeReference(raw, i, decoded);
        else
            decoded += raw[i++];
    }
    std::string title;
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (!isSpace(decoded[i]))
            title += decoded[i];
        else if (!title.empty() && i + 1 < decoded.size() && !isSpace(decoded[i + 1]))
            title += ' ';
    }
    return lang::String().assign(title.data(), static_cast<unsigned>(title.size()));
}

} // namespace pf
