/*
 * Serialises sheets, fonts, composites and text tables as big-endian bytes. Each writer first
 * builds its contents with Bytes. dataChunk then puts a version 1 and an eight-byte tag-and-size
 * header around them. file wraps the chunks in a header of TAG_MAGIC and body length, or returns
 * the older layout in its place. WriteOptions can change this path: dataChunk may rewrap a chunk
 * or set its size to -1, and file may put an unknown chunk first, shift the length or cut bytes
 * from the end. Any value that does not fit its field throws through throwRange.
 */
#include "datapack/VexoWriter.h"

#include <game/VexoFile.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <algorithm>

namespace datapack {

namespace {

// The message carries the field's own name and value, so it shows which record overflowed.
[[noreturn]] void throwRange(const char* field, double value) {
    lang::throwError(lang::Exception(lang::Format("{0} {1} is out of range", field, value)));
}

// Big-endian bytes with range checks.
class Bytes {
public:
    void byte(int v) { m_s += static_cast<char>(v); }

    // Most significant byte first; a negative value is written as its two's-complement bits, so -1
    // becomes four 0xFF bytes.
    void int32(int v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            byte(static_cast<int>(static_cast<unsigned>(v) >> shift) & 0xFF);
    }

    void int16(int v, const char* field) {
        if (v < -32768 || v > 32767)
            throwRange(field, v);
        bits16(v);
    }

    void uint16(int v, const char* field) {
        if (v < 0 || v > 65535)
            throwRange(field, v);
        bits16(v);
    }

    // A string is written as a 16-bit byte count followed by the raw bytes, with no terminator.
    void utf(const lang::String& s) {
        if (s.length() > 32767)
            throwRange("string length", s.length());
        bits16(s.length());
        m_s.append(s.c_str(), static_cast<size_t>(s.length()));
    }

    void append(const std::string& bytes) { m_s += bytes; }
    const std::string& str() const { return m_s; }

private:
    void bits16(int v) {
        byte((v >> 8) & 0xFF);
        byte(v & 0xFF);
    }

    std::string m_s;
};

// The size_t is checked against the signed 16-bit limit before it is narrowed to int, so a very
// large container cannot wrap around into a small count.
int count16(size_t n, const char* field) {
    if (n > 32767)
        throwRange(field, static_cast<double>(n));
    return static_cast<int>(n);
}

// A chunk of tag around body, with a size field of its length (or forced).
std::string chunk(int tag, const std::string& body, int size) {
    // Eight header bytes: the tag, then the size, which a caller may set to -1 in place of the
    // body length.
    Bytes b;
    b.int32(tag);
    b.int32(size);
    b.append(body);
    return b.str();
}

std::string chunk(int tag, const std::string& body) { return chunk(tag, body, static_cast<int>(body.size())); }

// A data chunk: the version, then the contents; wrapped or given a wrong
// size as the options ask.
std::string dataChunk(int tag, const std::string& contents, const WriteOptions& options) {
    Bytes v1;
    v1.int16(1, "version");
    v1.append(contents);
    // The inner chunk's size covers both the version and the contents, so it is 2 plus the length
    // of the contents.
    std::string c = chunk(tag, v1.str());
    // With another version, the finished version-1 chunk becomes the body of an outer chunk with
    // the same tag, after that chunk's own 16-bit version.
    if (options.chunkVersion != 1) {
        Bytes wrapped;
        wrapped.int16(options.chunkVersion, "chunk version");
        wrapped.append(c);
        c = chunk(tag, wrapped.str());
    }
    if (options.negativeChunkSize)
        c = chunk(tag, c.substr(8), -1);
    return c;
}

// The container around the data chunks, or, for the older layout, body alone.
std::string file(const std::string& chunks, const std::string& older, const WriteOptions& options) {
    std::string bytes;
    if (options.older) {
        bytes = older;
    } else {
        std::string body = chunks;
        if (options.unknownChunkFirst)
            body = chunk(0x58545241, std::string(10, '\x5A')) + body; // "XTRA"
        Bytes b;
        b.int32(game::VexoFile::TAG_MAGIC);
        b.int32(static_cast<int>(body.size()) + options.bodyLengthDelta);
        b.append(body);
        bytes = b.str();
    }
    // The cut is clamped: a negative value cuts nothing, and a value larger than the file leaves
    // it empty, so 30 cut from 20 bytes gives 0 bytes.
    bytes.resize(bytes.size() - std::min<size_t>(bytes.size(), static_cast<size_t>(std::max(options.truncate, 0))));
    return bytes;
}

std::string sheetContents(const game::SheetFile::Chunk& c) {
    Bytes b;
    b.utf(c.image);
    b.int16(count16(c.sprites.size(), "sprite count"), "sprite count");
    for (const game::SheetFile::Record& r : c.sprites) {
        b.utf(r.name);
        b.int16(r.x, "sprite x");
        b.int16(r.y, "sprite y");
        b.int16(r.width, "sprite width");
        b.int16(r.height, "sprite height");
        b.int16(r.pivotX, "sprite pivot x");
        b.int16(r.pivotY, "sprite pivot y");
    }
    return b.str();
}

std::string fontContents(const game::FontFile& font) {
    Bytes b;
    b.utf(font.image);
    b.int16(font.leading, "leading");
    b.int16(font.tracking, "tracking");
    b.int16(count16(font.glyphs.size(), "glyph count"), "glyph count");
    for (const game::FontFile::Glyph& g : font.glyphs) {
        b.uint16(g.code, "glyph code");
        b.int16(g.x, "glyph x");
        b.int16(g.y, "glyph y");
        b.int16(g.width, "glyph width");
        b.int16(g.height, "glyph height");
        b.int16(g.baseline, "glyph baseline");
    }
    return b.str();
}

std::string compoContents(const game::CompoFile& compos) {
    Bytes b;
    b.int16(count16(compos.composites.size(), "composite count"), "composite count");
    for (const game::CompoFile::Composite& c : compos.composites) {
        b.utf(c.name);
        b.int16(count16(c.parts.size(), "part count"), "part count");
        for (const game::CompoFile::Part& p : c.parts) {
            b.utf(p.sprite);
            b.int16(p.x, "part x");
            b.int16(p.y, "part y");
        }
    }
    return b.str();
}

std::string strings(const std::vector<lang::String>& list) {
    Bytes b;
    for (const lang::String& s : list)
        b.utf(s);
    return b.str();
}

std::string countedStrings(const std::vector<lang::String>& list, const char* field) {
    Bytes b;
    b.int16(count16(list.size(), field), field);
    b.append(strings(list));
    return b.str();
}

} // namespace

std::string writeSheet(const game::SheetFile& sheet, const WriteOptions& options) {
    // Only one chunk fits the older layout, so more than one is refused rather than dropped.
    if (options.older && sheet.chunks.size() != 1)
        lang::throwError(lang::Exception(lang::Format("The older sheet layout holds one sheet, not {0,#}",
                                                      static_cast<double>(sheet.chunks.size()))));
    std::string chunks;
    for (const game::SheetFile::Chunk& c : sheet.chunks)
        chunks += dataChunk(game::VexoFile::TAG_SPRT, sheetContents(c), options);
    // The older contents are built only when asked for; chunks[0] exists then because of the check
    // above.
    return file(chunks, options.older ? sheetContents(sheet.chunks[0]) : std::string(), options);
}

std::string writeFont(const game::FontFile& font, const WriteOptions& options) {
    const std::string contents = fontContents(font);
    // A font whose found flag is false gets a container with no data chunk, while the older layout
    // still holds its contents.
    return file(font.found ? dataChunk(game::VexoFile::TAG_FONT, contents, options) : std::string(), contents, options);
}

std::string writeComposites(const game::CompoFile& compos, const WriteOptions& options) {
    const std::string contents = compoContents(compos);
    return file(dataChunk(game::VexoFile::TAG_COMP, contents, options), contents, options);
}

std::string writeTexts(const TextTable& texts, const WriteOptions& options) {
    // The older layout needs texts for every language. The container accepts fewer, and the last
    // languages are then left without a group.
    const bool allTexts = texts.texts.size() == texts.languages.size();
    if (!(allTexts || (texts.texts.size() < texts.languages.size() && !options.older)))
        lang::throwError(lang::Exception(lang::Format("{0,#} languages but texts for {1,#}",
                                                      static_cast<double>(texts.languages.size()),
                                                      static_cast<double>(texts.texts.size()))));
    std::vector<std::string> groups;
    for (const std::vector<lang::String>& language : texts.texts) {
        // Each language is checked against the ids before any bytes are made, so a table of the
        // wrong shape throws before anything is written.
        if (language.size() != texts.ids.size())
            lang::throwError(lang::Exception(lang::Format("{0,#} ids but {1,#} texts in a language",
                                                          static_cast<double>(texts.ids.size()),
                                                          static_cast<double>(language.size()))));
        groups.push_back(strings(language));
    }

    // Sub-chunks come in a fixed order: languages, ids, then one text group for each language that
    // has texts.
    std::string subChunks = chunk(game::VexoFile::TAG_LDAT, countedStrings(texts.languages, "language count")) +
                            chunk(game::VexoFile::TAG_LIDS, countedStrings(texts.ids, "text id count"));
    for (const std::string& g : groups)
        subChunks += chunk(game::VexoFile::TAG_TXGP, g);

    std::string older;
    if (options.older) {
        // The language count must fit in the single byte written below.
        if (texts.languages.size() > 127)
            throwRange("language count", static_cast<double>(texts.languages.size()));
        const std::string codes = strings(texts.languages);
        const int languages = static_cast<int>(texts.languages.size());
        Bytes b;
        // A zero byte, then the length of the count byte plus the codes, then the count itself.
        b.byte(0);
        b.int32(1 + static_cast<int>(codes.size()));
        b.byte(languages);
        b.append(codes);
        b.append(countedStrings(texts.ids, "text id count"));
        // From the end of entry i to the texts of language i.
        int before = 0;
        for (int i = 0; i < languages; ++i) {
            // Entry i is followed by languages - i - 1 further four-byte entries, then by the
            // groups before group i. With groups of 10, 20 and 30 bytes, the entries are 8, 14 and
            // 30.
            b.int32(4 * (languages - i - 1) + before);
            before += static_cast<int>(groups[static_cast<size_t>(i)].size());
        }
        for (const std::string& g : groups)
            b.append(g);
        older = b.str();
    }
    // The text sub-chunks form one TAG_TEXT data chunk, which the options can rewrap or mark like
    // any other chunk.
    return file(dataChunk(game::VexoFile::TAG_TEXT, subChunks, options), older, options);
}

} // namespace datapack
