#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace io {

// A source of bytes. The end of the data shows as short counts, never as an
// exception; failures of the device underneath throw: io::IOException for files,
// lang::Exception for sockets and HTTP.
class InputStream : public lang::Object {
public:
    enum SeekMode {
        SEEKMODE_BEGIN = 0,
        SEEKMODE_CURRENT = 1,
        SEEKMODE_END = 2,
    };

    // Stores up to size bytes at data; returns the count, 0 at the end.
    virtual int read(void* data, int size) = 0;

    // Advances by up to count bytes; returns how many were skipped. The default
    // reads and drops through a small stack area.
    virtual int skip(int count);

    // False when the stream can't be positioned there.
    virtual bool seek(int offset, SeekMode mode) = 0;

    // Bytes between the position and the end.
    virtual int available() const = 0;

    // The name of the stream in messages.
    virtual lang::String toString() const = 0;
};

} // namespace io
