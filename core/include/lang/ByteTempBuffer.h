#pragma once

namespace lang {

// A scoped scratch block: constructing takes at least n bytes, destroying gives
// them back. Blocks come from one 64 KB process-wide arena and are handed out
// like a stack; a block given back out of order stays reserved until every newer
// one is gone. A request that does not fit in the arena's free part, or that would
// be the 33rd block on the stack, gets a heap block of its own instead.
// The block is not cleared. Main thread only.
class ByteTempBuffer {
public:
    // Where m_index says the block is a heap block, not on the arena's stack.
    enum { INDEX_HEAP = -1 };

    // The block's address; null for an empty buffer.
    unsigned char* m_buf;
    // The request rounded up to a multiple of 16.
    int m_size;
    // The block's position on the arena's stack, or INDEX_HEAP.
    int m_index;

    // An empty buffer; gives nothing back.
    ByteTempBuffer() : m_buf(nullptr), m_size(0), m_index(0) {}

    // Takes a block of at least n bytes (n >= 0). Throws lang::OutOfMemoryException
    // when no memory is left for the arena or for a heap block, or for n that no
    // block can hold (negative or near the int limit).
    explicit ByteTempBuffer(int n);

    ~ByteTempBuffer();

    ByteTempBuffer(const ByteTempBuffer&) = delete;
    ByteTempBuffer& operator=(const ByteTempBuffer&) = delete;
};

// The core globals, held in lang::GlobalStorage's slot 1: the scratch arena and
// its stack of blocks. Made on first use and kept until the process ends.
class lang_Globals {
public:
    enum { ARENA_SIZE = 65536, MAX_BUFFERS = 32 };

    unsigned char* m_mem;
    int m_used;
    int m_size;
    // Address (null once given back) and size of each block on the stack.
    ByteTempBuffer m_buffers[MAX_BUFFERS];
    int m_bufferCount;

    // An empty stack over an arena of size bytes; throws lang::OutOfMemoryException
    // when the arena cannot be allocated.
    explicit lang_Globals(int size);
    ~lang_Globals();

    lang_Globals(const lang_Globals&) = delete;
    lang_Globals& operator=(const lang_Globals&) = delete;

    // Puts new globals with a 64 KB arena in slot 1, tearing down any held there
    // first. On failure the slot is left null.
    static void init();
};

} // namespace lang
