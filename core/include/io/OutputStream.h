#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace io {

// A sink of bytes.
class OutputStream : public lang::Object {
public:
    // Appends size bytes; throws io::IOException when they can't all be stored.
    virtual void write(const void* data, int size) = 0;

    // The name of the stream in messages.
    virtual lang::String toString() const = 0;
};

} // namespace io
