#pragma once

#include <io/OutputStream.h>

#include <cstdio>

namespace io {

// Creates or truncates a file and writes it. Every write reaches the file
// before it returns, so a full disk shows at the write that failed and never
// as a silently short file.
class FileOutputStream : public OutputStream {
public:
    // Throws io::FileNotFoundException "Failed to open {0} for writing".
    explicit FileOutputStream(const lang::String& name);
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    // Throws io::IOException "Failed to write {1} bytes to {0}" unless every
    // byte was written.
    void write(const void* data, int size) override;
    lang::String toString() const override;

private:
    FILE* m_file;
    lang::String m_name;
};

} // namespace io
