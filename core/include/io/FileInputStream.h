#pragma once

#include <io/InputStream.h>

#include <cstdio>

namespace io {

class FileBundle;

// Reads a file, or, when the installed bundle lists the name, that name's slice
// of a bundle file, which no read, skip or seek can leave. Links are
// followed; anything but a regular file (a folder, a named pipe, a device) is
// refused when it is opened, without waiting on it. The destructor closes the
// file. Failures throw io::IOException naming the requested name.
class FileInputStream : public InputStream {
public:
    explicit FileInputStream(const lang::String& name);
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    int read(void* data, int size) override;
    int skip(int n) override;
    // Offsets of a slice count from its first byte; a target outside the slice
    // returns false and changes nothing.
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    lang::String toString() const override;

    // The bundle that every new stream consults, or null. Not owned: whoever
    // installs it keeps it alive while installed; written only while no other
    // thread opens streams.
    static FileBundle* sm_fileBundle;

protected:
    // Opens name's slice when bundle lists it, else the file itself; a null
    // bundle always opens the file.
    FileInputStream(const lang::String& name, const FileBundle* bundle);

private:
    FILE* m_file = nullptr;
    lang::String m_name;
    int m_offset = 0;
    int m_size = 0;
    // Bytes of the slice from the position on; negative for a plain file.
    int m_remaining = -1;

    bool bounded() const { return m_remaining >= 0; }
};

} // namespace io
