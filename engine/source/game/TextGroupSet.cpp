/*
 * Reads localized texts from one data file on demand. loadLocaleCodes lists the language codes,
 * and loadTextGroup reads one language, or every one for "ALL", into a group kept by code. The
 * file is reopened for each language, and both the headed chunk layout and the older headerless
 * one are handled. loadLocaleCodes must run first, since a code's index in that list selects which
 * text group is read.
 */
#include <game/TextGroupSet.h>

#include <game/VexoFile.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

namespace game {

namespace {

// count strings; none for a count below 1.
lang::Array<lang::String> readStrings(io::DataInputStream& in, int count) {
    lang::Array<lang::String> strings;
    for (int i = 0; i < count; ++i)
        strings.add(in.readUTF());
    return strings;
}

// One text per id, in id order; a repeated id keeps its last text.
lang::Ptr<TextGroup> readTexts(io::DataInputStream& in, const lang::Array<lang::String>& ids) {
    lang::Ptr<TextGroup> group = new TextGroup;
    for (int i = 0; i < ids.size(); ++i)
        group->put(ids[i], in.readUTF());
    return group;
}

[[noreturn]] void throwLanguage(const char* pattern, const lang::String& code) {
    lang::throwError(lang::Exception(lang::Format(pattern, code)));
}

} // namespace

TextGroupSet::TextGroupSet(const lang::String& fileName) : m_fileName(fileName) {}

// Without the header, one byte and an int are skipped and a character gives the code count. With
// it, the codes come from an LDAT chunk, and the last one read wins.
lang::Array<lang::String> TextGroupSet::readLocaleCodes(VexoFile& file) {
    io::DataInputStream& in = file.in();
    lang::Array<lang::String> codes;
    if (!file.readHeader()) {
        file.skip(1);
        in.readInt();
        return readStrings(in, in.readChar());
    }
    file.readChunks(VexoFile::TAG_TEXT, [&] {
        int tag;
        int size;
        while (file.readChunkHeader(&tag, &size)) {
            if (tag == VexoFile::TAG_LDAT)
                codes = readStrings(in, in.readShort());
            else
                file.skip(size);
        }
        return true;
    });
    return codes;
}

lang::Ptr<TextGroup> TextGroupSet::readTextGroup(VexoFile& file, int languageIndex) {
    io::DataInputStream& in = file.in();
    // Headerless: skips one byte and a block whose length comes first, then reads the ids. It then
    // skips languageIndex four-byte entries and skips as many bytes as the next entry holds before
    // reading the texts.
    if (!file.readHeader()) {
        file.skip(1);
        file.skip(in.readInt());
        const lang::Array<lang::String> ids = readStrings(in, in.readShort());
        file.skip(4 * languageIndex);
        file.skip(in.readInt());
        return readTexts(in, ids);
    }
    lang::Array<lang::String> ids;
    int index = 0;
    lang::Ptr<TextGroup> group;
    file.readChunks(VexoFile::TAG_TEXT, [&] {
        int tag;
        int size;
        while (file.readChunkHeader(&tag, &size)) {
            if (tag == VexoFile::TAG_LIDS) {
                ids = readStrings(in, in.readShort());
            } else if (tag == VexoFile::TAG_TXGP) {
                // The ids must come first, since each text is matched to an id by position.
                if (ids.size() == 0)
                    lang::throwError(
                        io::IOException(lang::Format("Missing LIDS chunk before TXGP chunk in file {0}", file.name())));
                // Counts TXGP chunks in file order, so the nth one belongs to the nth code; after
                // the wanted one, the callback returns false.
                if (index++ == languageIndex) {
                    group = readTexts(in, ids);
                    return false;
                }
                file.skip(size);
            } else {
                file.skip(size);
            }
        }
        return true;
    });
    return group;
}

void TextGroupSet::loadLocaleCodes() {
    VexoFile file(m_fileName);
    m_codes = readLocaleCodes(file);
}

int TextGroupSet::indexOf(const lang::String& code) const {
    for (int i = 0; i < m_codes.size(); ++i)
        if (m_codes[i] == code)
            return i;
    return -1;
}

TextGroup* TextGroupSet::loadLanguage(int index) {
    VexoFile file(m_fileName);
    lang::Ptr<TextGroup> group = readTextGroup(file, index);
    // A missing group is not stored, and null is returned.
    if (group)
        m_groups[m_codes[index]] = group;
    return group;
}

TextGroup* TextGroupSet::loadTextGroup(const lang::String& code) {
    if (code == "ALL") {
        // By index, so that a language listed as "ALL" cannot recurse.
        for (int i = 0; i < m_codes.size(); ++i)
            loadLanguage(i);
        // Returns the first language's group, or null when no codes are loaded.
        return m_codes.size() > 0 ? m_groups.get(m_codes[0]).ptr() : nullptr;
    }
    const int index = indexOf(code);
    if (index < 0)
        throwLanguage("Trying to load TextGroup for language not present in data file. Language: \"{0}\"", code);
    return loadLanguage(index);
}

void TextGroupSet::releaseTextGroup(const lang::String& code) {
    // "ALL" drops every group, and a code the file lacks throws.
    if (code == "ALL")
        m_groups.clear();
    else if (indexOf(code) >= 0)
        m_groups.remove(code);
    else
        throwLanguage("Trying to release TextGroup for language not present in data file. Language: \"{0}\"", code);
}

TextGroup* TextGroupSet::getTextGroup(const lang::String& code) const {
    if (TextGroup* group = m_groups.get(code))
        return group;
    // Tells a known but unloaded language apart from one the file lacks.
    if (indexOf(code) >= 0)
        throwLanguage("Trying to get TextGroup for language which is not loaded. Language: \"{0}\"", code);
    throwLanguage("Trying to get TextGroup for language not present in data file. Language: \"{0}\"", code);
}

} // namespace game
