#pragma once

#include <game/TextGroup.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace game {

class VexoFile;

// One localized text file: its language codes and the texts of the languages
// loaded so far, by code. Every call that reads takes the file's current
// contents. A failed call leaves the codes and the loaded groups as they
// were. Main thread only.
//
// The file is the container with a "TEXT" chunk, the last of the file, whose
// sub-chunks run to the end: "LDAT" the codes, "LIDS" the text ids, then one
// "TXGP" per language in code order with a text per id. Or the older layout:
// a byte, the 32-bit length of the code block, an 8-bit code count, the codes,
// a 16-bit id count, the ids, per language the 32-bit distance from the end of
// its entry to its texts, and the texts.
class TextGroupSet : public lang::Object {
public:
    // Reads nothing yet.
    explicit TextGroupSet(const lang::String& fileName);

    // Replaces the codes with the file's.
    void loadLocaleCodes();
    // Reads one language's texts, or every language's for "ALL" (then the
    // first code's group is returned; null without codes). Loading again
    // replaces the group. Null, and nothing stored, when the file lacks the
    // language's texts. A code the file does not list throws lang::Exception
    // "Trying to load TextGroup for language not present in data file.
    // Language: \"{0}\""; a "TXGP" before any ids io::IOException "Missing
    // LIDS chunk before TXGP chunk in file {0}".
    TextGroup* loadTextGroup(const lang::String& code);
    // Drops one language's group, or all for "ALL"; nothing for a listed code
    // that is not loaded. Another code throws lang::Exception "Trying to
    // release TextGroup for language not present in data file. Language:
    // \"{0}\"".
    void releaseTextGroup(const lang::String& code);
    // The loaded group of a code; throws lang::Exception "Trying to get
    // TextGroup for language which is not loaded. Language: \"{0}\"" for a
    // listed code, "Trying to get TextGroup for language not present in data
    // file. Language: \"{0}\"" for another.
    TextGroup* getTextGroup(const lang::String& code) const;

    // In file order; a code's position is its language index.
    const lang::Array<lang::String>& getLocaleCodes() const { return m_codes; }

    // The readers themselves, on a file in memory.
    static lang::Array<lang::String> readLocaleCodes(VexoFile& file);
    // Null when the file holds no texts for that language index.
    static lang::Ptr<TextGroup> readTextGroup(VexoFile& file, int languageIndex);

private:
    int indexOf(const lang::String& code) const;
    TextGroup* loadLanguage(int index);

    lang::Array<lang::String> m_codes;
    lang::Hashtable<lang::String, lang::Ptr<TextGroup>> m_groups;
    lang::String m_fileName;
};

} // namespace game
