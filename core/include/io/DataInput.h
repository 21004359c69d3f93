/*
 * A pure reading interface that DataInputStream implements beside FilterInputStream, so one object
 * serves as both a byte stream and a typed reader.
 */
#pragma once

#include <lang/String.h>

namespace io {

// Typed big-endian reading. Objects are never deleted through this interface.
class DataInput {
public:
    virtual int skip(int count) = 0;
    virtual int read(void* data, int size) = 0;
    virtual void readFully(void* data, int size) = 0;
    virtual bool readBoolean() = 0;
    virtual int readByte() = 0;
    virtual int readChar() = 0;
    virtual lang::String readChars(int count) = 0;
    virtual double readDouble() = 0;
    virtual float readFloat() = 0;
    virtual int readInt() = 0;
    virtual int readShort() = 0;
    virtual lang::String readUTF() = 0;
    virtual void readUTF(char* buffer, int bufferSize) = 0;

protected:
    // Protected and non-virtual, so deleting through a DataInput pointer does not compile.
    ~DataInput() = default;
};

} // namespace io
