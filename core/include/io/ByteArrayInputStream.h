#pragma once

#include <io/InputStream.h>
#include <lang/Array.h>

namespace io {

// A stream over its own copy of bytes. Reads never throw: they return 0 at the
// end. Negative counts read and skip nothing.
class ByteArrayInputStream : public InputStream {
public:
    ByteArrayInputStream();
    ByteArrayInputStream(const void* data, int size);

    // Holds exactly size bytes (copied from data, or zeros when data is null to
    // be filled through data()) and rewinds. A negative size throws
    // io::IOException; exhausted memory lang::OutOfMemoryException.
    void reset(const void* data, int size);

    // The first byte, writable; valid until the next reset or the destructor.
    char* data() { return m_data.begin(); }

    int read(void* data, int size) override;
    int skip(int count) override;
    // Always true. The position is clamped to the bytes; an unknown mode leaves
    // it alone.
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    lang::String toString() const override;

private:
    lang::Array<char> m_data;
    int m_pos = 0;
};

} // namespace io
