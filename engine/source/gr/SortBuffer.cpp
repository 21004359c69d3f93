/*
 * Keeps one growable byte block laid out as a float area followed by a short area, sized again on
 * each reset. The block only grows, and the destructor frees it.
 */
#include <gr/SortBuffer.h>

#include <lang/throwError.h>

#include <cstdlib>
#include <cstring>

namespace gr {

SortBuffer::~SortBuffer() { std::free(m_data); }

void SortBuffer::reset(int shorts, int floats) {
    // Each float takes four bytes and each short two, plus four more: 3 floats and 5 shorts need
    // 12 + 10 + 4 = 26 bytes.
    const int need = 4 * floats + 2 * shorts + 4;
    if (need > m_capacity) {
        // Growth at least doubles the capacity, with 32 bytes as the floor. Only the added bytes
        // are zeroed, so bytes already held keep their old values.
        int cap = need > 2 * m_capacity ? need : 2 * m_capacity;
        if (cap < 32)
            cap = 32;
        auto* data = static_cast<unsigned char*>(std::realloc(m_data, static_cast<size_t>(cap)));
        if (!data)
            lang::throw_OutOfMemoryException();
        std::memset(data + m_capacity, 0, static_cast<size_t>(cap - m_capacity));
        m_data = data;
        m_capacity = cap;
    }
    m_size = need;
    m_floats = reinterpret_cast<float*>(m_data);
    m_shorts = reinterpret_cast<unsigned short*>(m_data + 4 * floats);
}

} // namespace gr
