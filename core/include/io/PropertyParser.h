#pragma once

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace io {

// A text of "key = value" pairs with "--" comments, parsed once into a table
// sorted by key and then asked typed questions. Keys are stored lower-case and
// asked unchanged. Even the const lookups write a scratch buffer: one thread at
// a time. Failures throw io::IOException naming the set.
class PropertyParser : public lang::Object {
public:
    struct Pair {
        lang::String key;
        lang::String value;
    };

    PropertyParser(const lang::String& text, const lang::String& name);

    // Replaces everything; after a syntax error the parser must not be used.
    void reset(const lang::String& text, const lang::String& name);

    bool hasKey(const char* key) const;
    // The value, or null when the key is missing; valid until the next lookup.
    const char* getString(const char* key) const;
    // enabled/true/1/yes or disabled/false/0/no, in any letter case.
    bool getBoolean(const char* key) const;
    int getInt(const char* key) const;
    float getFloat(const char* key) const;

    // Copies the value and a zero byte into out; false, with out untouched,
    // when the key is missing.
    bool get(const char* key, lang::Array<char>& out) const;

private:
    lang::String m_text;
    int m_len = 0;
    lang::String m_name;
    mutable lang::Array<char> m_buf;
    lang::Array<Pair> m_pairs;

    void removeComments(const lang::String& text);
    bool skipComments(int& pos, int& line) const;
    void parsePair(int& pos, int& line, lang::Array<char>& buf) const;
    void parseKey(int& pos, int& line, lang::Array<char>& buf) const;
    void parseValue(int& pos, int& line, lang::Array<char>& buf) const;
    void skipBlanks(int& pos, int& line) const;
    double scanNumber(const char* key, int* err) const;
};

} // namespace io
