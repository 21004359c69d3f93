#pragma once

#include <io/DataInput.h>
#include <io/FilterInputStream.h>
#include <lang/Array.h>

namespace io {

// Reads big-endian values and strings of a 16-bit length and UTF-8 bytes from a
// stream it does not own. Every failure is an io::IOException whose message
// names the wrapped stream; a value cut short consumes the bytes that were there.
class DataInputStream : public FilterInputStream, public DataInput {
public:
    explicit DataInputStream(InputStream* in) : FilterInputStream(in) {}

    int read(void* data, int size) override { return FilterInputStream::read(data, size); }
    int skip(int count) override { return FilterInputStream::skip(count); }
    bool seek(int offset, SeekMode mode) override { return FilterInputStream::seek(offset, mode); }

    // Exactly size bytes, or "Unexpected end of file".
    void readFully(void* data, int size) override;
    bool readBoolean() override;
    // Unsigned, 0 to 255.
    int readByte() override;
    // Signed, -128 to 127.
    int readChar() override;
    // count single bytes; a zero byte ends the text of its block of 249.
    lang::String readChars(int count) override;
    double readDouble() override;
    float readFloat() override;
    int readInt() override;
    int readShort() override;
    // Undecodable bytes are dropped, never reported.
    lang::String readUTF() override;
    // The bytes copied raw, with a zero byte after them; the string must fit
    // with its terminator.
    void readUTF(char* buffer, int bufferSize) override;

private:
    lang::Array<char> m_buf;

    unsigned readUnsigned(int bytes);
    int readLength();
};

} // namespace io
