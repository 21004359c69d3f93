/*
 * Decodes big-endian values on top of the stream's read. readFully turns a short read into an
 * IOException. readUnsigned builds 1 to 4 bytes into an unsigned value, and the typed readers cast
 * it to the wanted width and sign. readUTF reads a 16-bit length and then that many UTF-8 bytes.
 */
#include <io/DataInputStream.h>

#include <io/IOException.h>
#include <lang/UTFConverter.h>
#include <lang/throwError.h>

#include <cstdint>
#include <cstring>

namespace io {

void DataInputStream::readFully(void* data, int size) {
    if (read(data, size) != size)
        lang::throwError(IOException(lang::Format("Unexpected end of file in {0}.", toString())));
}

// bytes must be between 0 and 4, the size of b. Example: bytes 0x01 0x02 give 0x0102, which is
// 258.
unsigned DataInputStream::readUnsigned(int bytes) {
    uint8_t b[4];
    readFully(b, bytes);
    unsigned v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b[i];
    return v;
}

bool DataInputStream::readBoolean() { return readUnsigned(1) != 0; }

// readByte gives 0..255; readChar sign-extends the same byte to -128..127.
int DataInputStream::readByte() { return static_cast<int>(readUnsigned(1)); }

int DataInputStream::readChar() { return static_cast<int8_t>(readUnsigned(1)); }

// Example: bytes 0xFF 0xFE give 0xFFFE, which the int16_t cast turns into -2.
int DataInputStream::readShort() { return static_cast<int16_t>(readUnsigned(2)); }

int DataInputStream::readInt() { return static_cast<int32_t>(readUnsigned(4)); }

float DataInputStream::readFloat() {
    // The four bytes are copied bit for bit into an IEEE float; readDouble does the same with
    // eight bytes.
    const uint32_t bits = readUnsigned(4);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double DataInputStream::readDouble() {
    uint8_t b[8];
    readFully(b, 8);
    uint64_t bits = 0;
    for (uint8_t byte : b)
        bits = bits << 8 | byte;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int DataInputStream::readLength() {
    // The length is read as signed 16 bits, so only 0 to 32767 passes; a set top bit throws.
    const int n = readShort();
    if (n < 0)
        lang::throwError(IOException(lang::Format("Invalid UTF-8 data in {0}.", toString())));
    return n;
}

lang::String DataInputStream::readUTF() {
    const int n = readLength();
    if (n == 0)
        return lang::String();
    // The buffer only grows and is reused between calls.
    if (m_buf.size() < n + 1)
        m_buf.resize(n + 1, 0);
    readFully(m_buf.begin(), n);
    return lang::String(m_buf.begin(), n, lang::UTFConverter(lang::UTFConverter::UTF8));
}

void DataInputStream::readUTF(char* buffer, int bufferSize) {
    const int n = readLength();
    // There must be room for the terminating zero, so n must be smaller than bufferSize.
    if (n >= bufferSize)
        lang::throwError(
            IOException(lang::Format("Too small buffer ({0,#}) for UTF-8 data in {1}.", bufferSize, toString())));
    readFully(buffer, n);
    buffer[n] = 0;
}

lang::String DataInputStream::readChars(int count) {
    lang::String result;
    char block[256];
    int used = 0;
    // A count of zero or less gives an empty string.
    for (int i = 0; i < count; ++i) {
        block[used++] = static_cast<char>(readChar());
        // The block is flushed every 249 characters and at the end. It is appended as C text, so a
        // zero byte that was read ends that block's text at that point.
        if (used == 249 || i == count - 1) {
            block[used] = 0;
            result += block;
            used = 0;
        }
    }
    return result;
}

} // namespace io
