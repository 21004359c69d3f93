// bundlepack: joins files of the game data into one bundle file and writes
// the bundle index that io::FileBundle reads ("bundle,file,offset,size" lines).
//
//   bundlepack SOURCEDIR DATADIR BUNDLE INDEX FILE...
//
// Each FILE is read below SOURCEDIR and listed under the same name below
// DATADIR, where BUNDLE and INDEX are written, so the game opens the files by
// their usual names and reads their slices. The index is read back through
// io::FileBundle and every slice compared with its file before the tool
// succeeds. Exit status 0, 1 on a failure, 2 on a usage error.
#include <io/AtomicFileOutputStream.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Ptr.h>
#include <lang/throwError.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

lang::String join(const char* dir, const char* name) {
    return lang::String(io::PathName(lang::String(dir), lang::String(name)).m_path);
}

void readAll(const lang::String& path, lang::Array<unsigned char>& bytes) {
    io::FileInputStream in(path);
    const int size = in.available();
    bytes.resize(size, 0);
    if (size > 0 && in.read(bytes.begin(), size) != size)
        lang::throwError(lang::Exception(lang::Format("Failed to read {0}", path)));
}

// The index is comma-separated lines: a name there holds neither.
void checkIndexName(const char* name) {
    if (std::strpbrk(name, ",\n"))
        lang::throwError(
            lang::Exception(lang::Format("{0}: a listed name holds no comma or line break", lang::String(name))));
}

void pack(const char* sourceDir, const char* dataDir, const char* bundleName, const char* indexName, char** files,
          int count) {
    checkIndexName(bundleName);
    io::AtomicFileOutputStream bundle(join(dataDir, bundleName));
    std::string index;
    long long offset = 0;
    lang::Array<unsigned char> bytes;
    for (int i = 0; i < count; ++i) {
        checkIndexName(files[i]);
        readAll(join(sourceDir, files[i]), bytes);
        if (offset + bytes.size() > INT_MAX)
            lang::throwError(lang::Exception(lang::Format("The bundle would grow past 2 GiB")));
        bundle.write(bytes.begin(), bytes.size());
        index += std::string(bundleName) + "," + files[i] + "," + std::to_string(offset) + "," +
                 std::to_string(bytes.size()) + "\n";
        offset += bytes.size();
    }
    bundle.commit();
    io::AtomicFileOutputStream indexFile(join(dataDir, indexName));
    indexFile.write(index.data(), static_cast<int>(index.size()));
    indexFile.commit();

    // The game's own reader, over the files just written.
    lang::Ptr<io::FileBundle> check = new io::FileBundle;
    check->parseIndex(join(dataDir, indexName), lang::String(dataDir));
    lang::Array<unsigned char> slice;
    for (int i = 0; i < count; ++i) {
        const lang::String name = join(dataDir, files[i]);
        if (!check->containsFile(name))
            lang::throwError(lang::Exception(lang::Format("{0} is missing from the index read back", name)));
        readAll(join(sourceDir, files[i]), bytes);
        io::FileInputStream::sm_fileBundle = check;
        readAll(name, slice);
        io::FileInputStream::sm_fileBundle = nullptr;
        if (slice.size() != bytes.size() || std::memcmp(slice.begin(), bytes.begin(), bytes.size()) != 0)
            lang::throwError(lang::Exception(lang::Format("{0} reads back other bytes from the bundle", name)));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fputs("usage: bundlepack SOURCEDIR DATADIR BUNDLE INDEX FILE...\n", stderr);
        return 2;
    }
    try {
        pack(argv[1], argv[2], argv[3], argv[4], argv + 5, argc - 5);
    } catch (const lang::Throwable& e) {
        std::fprintf(stderr, "bundlepack: %s\n", e.getMessage().format().c_str());
        return 1;
    }
    return 0;
}
