/*
 * Maps file names to slices of bundle files. parseIndex reads a text index of records separated by
 * commas or newlines: bundle file, listed name, offset, size. Both paths are joined to baseDir,
 * and each slice is stored under the joined name. FileInputStream looks names up through the
 * static sm_fileBundle, which the destructor clears when it points at this bundle.
 */
#include <io/FileBundle.h>

#include <io/DataCorruptedException.h>
#include <io/FileInputStream.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Integer.h>
#include <lang/throwError.h>

#include <cstring>

namespace io {

namespace {

// strtok's splitting, but with the position in the caller's hands instead of
// process-wide: a run of separators counts as one, and no field is empty.
char* nextField(char*& pos, const char* separators) {
    // Separators are skipped first, so a run of them counts as one.
    pos += std::strspn(pos, separators);
    if (*pos == 0)
        return nullptr;
    char* field = pos;
    pos += std::strcspn(pos, separators);
    // The field is ended in place and pos steps past it, so the next call starts after it.
    if (*pos != 0)
        *pos++ = 0;
    return field;
}

[[noreturn]] void throwCorrupted() { lang::throwError(DataCorruptedException(lang::Format("FileBundle corrupted"))); }

int readNumber(const char* field) {
    const int n = lang::Integer::parse(field, nullptr, nullptr);
    // A negative slice could only reach bytes before the bundle file's data.
    if (n < 0)
        throwCorrupted();
    return n;
}

} // namespace

FileBundle::FileBundle() = default;

FileBundle::~FileBundle() {
    // Without this, FileInputStream's default constructor would go on using a destroyed bundle.
    if (FileInputStream::sm_fileBundle == this)
        FileInputStream::sm_fileBundle = nullptr;
}

void FileBundle::parseIndex(const lang::String& indexFile, const lang::String& baseDir) {
    FileInputStream in(indexFile);
    const int n = in.available();
    if (n < 0)
        throwCorrupted();
    lang::Array<char> text;
    // The extra byte holds a terminator, even for an empty index.
    text.resize(n + 1, 0);
    // A short read leaves zeros, which end the text early.
    in.read(text.begin(), n);
    text[n] = 0;

    const char* const separators = ",\n";
    char* pos = text.begin();
    char* field = nextField(pos, separators);
    if (!field)
        throwCorrupted();
    // Example: "data.pak,img/a.tga,1024,300\n" maps baseDir/img/a.tga to offset 1024 and size 300
    // of baseDir/data.pak. An empty index or a record with missing fields throws.
    while (field) {
        const lang::String bundle(PathName(baseDir, field).m_path);
        char* listed = nextField(pos, separators);
        if (!listed)
            throwCorrupted();
        const lang::String key(PathName(baseDir, listed).m_path);
        char* offset = nextField(pos, separators);
        if (!offset)
            throwCorrupted();
        char* size = nextField(pos, separators);
        if (!size)
            throwCorrupted();
        addFile(key, bundle, readNumber(offset), readNumber(size));
        field = nextField(pos, separators);
    }
}

void FileBundle::addFile(const lang::String& name, const lang::String& bundle, int offset, int size) {
    // A name listed twice keeps the values of its later record.
    FileDescriptor& d = m_files[name];
    d.bundle = bundle;
    d.offset = offset;
    d.size = size;
}

bool FileBundle::containsFile(const lang::String& name) const { return m_files.containsKey(name); }

const FileDescriptor& FileBundle::find(const lang::String& name) const {
    // A missing name throws; callers check containsFile first to avoid that.
    if (!m_files.containsKey(name))
        lang::throwError(lang::Exception(lang::Format("File not found in bundle")));
    return m_files.get(name);
}

const lang::String& FileBundle::getBundle(const lang::String& name) const { return find(name).bundle; }

int FileBundle::getOffset(const lang::String& name) const { return find(name).offset; }

int FileBundle::getSize(const lang::String& name) const { return find(name).size; }

} // namespace io
