#include <lang/ByteTempBuffer.h>

#include <lang/GlobalStorage.h>
#include <lang/throwError.h>

#include <climits>
#include <cstdlib>

namespace lang {

lang_Globals::lang_Globals(int size) : m_mem(nullptr), m_used(0), m_size(size), m_bufferCount(0) {
    m_mem = static_cast<unsigned char*>(std::malloc(size));
    if (!m_mem)
        throw_OutOfMemoryException();
}

lang_Globals::~lang_Globals() {
    // The entries only record blocks; emptied, their destructors give nothing back.
    for (ByteTempBuffer& entry : m_buffers)
        entry.m_buf = nullptr;
    std::free(m_mem);
}

void lang_Globals::init() {
    GlobalStorage& storage = GlobalStorage::sm_instance;
    delete storage.m_langGlobals;
    storage.m_langGlobals = nullptr;
    storage.m_langGlobals = new lang_Globals(ARENA_SIZE);
}

namespace {

lang_Globals& globals() {
    if (!GlobalStorage::sm_instance.m_langGlobals)
        lang_Globals::init();
    return *GlobalStorage::sm_instance.m_langGlobals;
}

} // namespace

ByteTempBuffer::ByteTempBuffer(int n) : m_buf(nullptr), m_size(0), m_index(INDEX_HEAP) {
    if (n < 0 || n > INT_MAX - 15)
        throw_OutOfMemoryException();
    lang_Globals& g = globals();
    m_size = (n + 15) & ~15;

    // Sizes often come from files, so an oversized request must not run past the arena.
    if (m_size > g.m_size - g.m_used || g.m_bufferCount == lang_Globals::MAX_BUFFERS) {
        // malloc(0) may give null; a 33rd empty block still needs an address.
        m_buf = static_cast<unsigned char*>(std::malloc(m_size > 0 ? m_size : 1));
        if (!m_buf)
            throw_OutOfMemoryException();
        return;
    }

    m_buf = g.m_mem + g.m_used;
    g.m_used += m_size;
    m_index = g.m_bufferCount++;
    g.m_buffers[m_index].m_buf = m_buf;
    g.m_buffers[m_index].m_size = m_size;
}

ByteTempBuffer::~ByteTempBuffer() {
    if (!m_buf)
        return;
    if (m_index == INDEX_HEAP) {
        std::free(m_buf);
        return;
    }
    lang_Globals& g = globals();
    g.m_buffers[m_index].m_buf = nullptr;
    if (m_index != g.m_bufferCount - 1)
        return;
    while (g.m_bufferCount > 0 && !g.m_buffers[g.m_bufferCount - 1].m_buf) {
        --g.m_bufferCount;
        g.m_used -= g.m_buffers[g.m_bufferCount].m_size;
    }
}

} // namespace lang
