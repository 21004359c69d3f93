#pragma once

#include <io/InputStream.h>

namespace io {

// Forwards every operation to a stream it does not own; that stream must
// outlive the filter.
class FilterInputStream : public InputStream {
public:
    explicit FilterInputStream(InputStream* in) : m_in(in) {}

    int read(void* data, int size) override { return m_in->read(data, size); }
    int skip(int count) override { return m_in->skip(count); }
    bool seek(int offset, SeekMode mode) override { return m_in->seek(offset, mode); }
    int available() const override { return m_in->available(); }
    lang::String toString() const override { return m_in->toString(); }

private:
    InputStream* m_in;
};

} // namespace io
