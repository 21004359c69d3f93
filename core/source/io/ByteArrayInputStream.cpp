/*
 * Serves reads from its own copy of bytes in m_data. m_pos is the read position, and read, skip
 * and seek keep it between 0 and the size. available is whatever lies past m_pos.
 */
#include <io/ByteArrayInputStream.h>

#include <io/IOException.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cstring>

namespace io {

ByteArrayInputStream::ByteArrayInputStream() = default;

ByteArrayInputStream::ByteArrayInputStream(const void* data, int size) { reset(data, size); }

void ByteArrayInputStream::reset(const void* data, int size) {
    if (size < 0)
        lang::throwError(IOException(lang::Format("Invalid size {1,#} for {0}", toString(), size)));
    // Bytes kept from an earlier fill must not show through a null reset.
    m_data.clear();
    // Null data with a positive size gives that many zero bytes.
    m_data.resize(size, 0);
    if (data && size > 0)
        std::memcpy(m_data.begin(), data, size);
    m_pos = 0;
}

int ByteArrayInputStream::read(void* data, int size) {
    // A negative request reads nothing. Example: with 10 bytes and m_pos at 8, a read of 5 returns
    // 2.
    const int n = std::min(std::max(size, 0), available());
    if (n > 0) {
        std::memcpy(data, m_data.begin() + m_pos, n);
        m_pos += n;
    }
    return n;
}

int ByteArrayInputStream::skip(int count) {
    const int n = std::min(std::max(count, 0), available());
    m_pos += n;
    return n;
}

bool ByteArrayInputStream::seek(int offset, SeekMode mode) {
    // Clamped, so no later read can reach outside the bytes.
    long long base;
    switch (mode) {
    case SEEKMODE_BEGIN:
        base = 0;
        break;
    case SEEKMODE_CURRENT:
        base = m_pos;
        break;
    case SEEKMODE_END:
        base = m_data.size();
        break;
    // An unknown mode leaves the position where it is and still reports true.
    default:
        return true;
    }
    // Example: size 10, m_pos 4, SEEKMODE_CURRENT with -7 gives -3, which is clamped to 0. Adding
    // in long long keeps base + offset from overflowing int.
    m_pos = static_cast<int>(std::clamp<long long>(base + offset, 0, m_data.size()));
    return true;
}

int ByteArrayInputStream::available() const { return m_data.size() - m_pos; }

lang::String ByteArrayInputStream::toString() const { return "ByteArrayInputStream"; }

} // namespace io
