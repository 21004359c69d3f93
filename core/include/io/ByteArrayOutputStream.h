#pragma once

#include <io/OutputStream.h>
#include <lang/Array.h>

namespace io {

// Collects everything written in a growing byte array.
class ByteArrayOutputStream : public OutputStream {
public:
    // A positive initialCapacity reserves room for at least that many bytes.
    explicit ByteArrayOutputStream(int initialCapacity);

    // Throws io::IOException for a negative size, lang::OutOfMemoryException
    // when the array can't grow.
    void write(const void* data, int size) override;
    lang::String toString() const override;

    // The bytes written so far; gone with the stream.
    const lang::Array<char>& buffer() const { return m_buf; }

private:
    lang::Array<char> m_buf;
};

} // namespace io
