#include <io/ByteArrayOutputStream.h>

#include <io/IOException.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cstring>

namespace io {

ByteArrayOutputStream::ByteArrayOutputStream(int initialCapacity) {
    // The array has no reserve: growing it and emptying it again keeps the room.
    if (initialCapacity > 0) {
        m_buf.resize(std::max(initialCapacity, 32), 0);
        m_buf.clear();
    }
}

void ByteArrayOutputStream::write(const void* data, int size) {
    if (size < 0)
        lang::throwError(IOException(lang::Format("Invalid size {1,#} for {0}", toString(), size)));
    if (size > 0)
        std::memcpy(m_buf.append(size), data, size);
}

lang::String ByteArrayOutputStream::toString() const { return "ByteArrayOutputStream"; }

} // namespace io
