#pragma once

#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace io {

// Where a listed file lives: a slice of a bundle file.
struct FileDescriptor {
    lang::String bundle;
    int offset = 0;
    int size = 0;
};

// Full, normalised path of each listed file to its slice, read from a text
// index of records "bundle file,listed file,offset,size". Lookups are exact
// and case-sensitive and write nothing, so an installed bundle may serve any
// thread. Releasing an installed bundle uninstalls it first.
class FileBundle : public lang::Object {
public:
    FileBundle();
    ~FileBundle() override;
    FileBundle(const FileBundle&) = delete;
    FileBundle& operator=(const FileBundle&) = delete;

    // Adds the records of indexFile, names relative to baseDir. A malformed
    // index throws io::DataCorruptedException "FileBundle corrupted", keeping
    // the complete records before the fault; open and path failures throw
    // their io::IOException.
    void parseIndex(const lang::String& indexFile, const lang::String& baseDir);

    // Inserts or replaces the entry name; both texts are stored as given.
    void addFile(const lang::String& name, const lang::String& bundle, int offset, int size);

    bool containsFile(const lang::String& name) const;
    // These throw lang::Exception "File not found in bundle" for unlisted names.
    // The reference stays valid while the bundle lives and gets no new entry.
    const lang::String& getBundle(const lang::String& name) const;
    int getOffset(const lang::String& name) const;
    int getSize(const lang::String& name) const;

private:
    lang::Hashtable<lang::String, FileDescriptor> m_files;

    const FileDescriptor& find(const lang::String& name) const;
};

} // namespace io
