/*
 * Exercises ByteTempBuffer, which takes blocks from a 65536-byte arena kept in the core globals
 * and falls back to a heap block when the arena can't serve a request. The fixture deletes the
 * globals before each test, so the first non-empty buffer has to create them. The tests trace the
 * arena's bookkeeping: sizes round up to 16, m_used grows with each block, and a released block
 * gives its bytes back only once every newer block is gone too. At most 32 blocks are held in the
 * arena at once.
 */
#include <lang/ByteTempBuffer.h>
#include <lang/GlobalStorage.h>
#include <lang/OutOfMemoryException.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using lang::ByteTempBuffer;
using lang::GlobalStorage;
using lang::lang_Globals;

namespace {

// Each test starts with no core globals, as a fresh process does.
class ByteTempBufferTest : public testing::Test {
protected:
    // Deleting and nulling the pointer keeps arena state from leaking between tests; the next
    // ByteTempBuffer that needs memory recreates it.
    void SetUp() override {
        delete GlobalStorage::sm_instance.m_langGlobals;
        GlobalStorage::sm_instance.m_langGlobals = nullptr;
    }

    // Valid only after something has created the globals; with a null pointer this dereference
    // fails.
    static lang_Globals& globals() { return *GlobalStorage::sm_instance.m_langGlobals; }
};

} // namespace

TEST_F(ByteTempBufferTest, FirstBlockCreatesTheArena) {
    {
        // A default-constructed buffer holds no memory and, as the next check shows, does not
        // create the globals.
        ByteTempBuffer empty;
        EXPECT_EQ(empty.m_buf, nullptr);
    }
    EXPECT_EQ(GlobalStorage::sm_instance.m_langGlobals, nullptr);
    ByteTempBuffer a(10);
    ASSERT_NE(GlobalStorage::sm_instance.m_langGlobals, nullptr);
    EXPECT_EQ(globals().m_size, 65536);
    EXPECT_EQ(a.m_buf, globals().m_mem);
}

TEST_F(ByteTempBufferTest, SizesRoundUpToSixteen) {
    // Each row is a request and its rounded size: 1 becomes 16, 17 becomes 32, and 0 stays 0 yet
    // still counts as a block.
    const int rows[][2] = {{0, 0}, {1, 16}, {16, 16}, {17, 32}};
    for (const auto& row : rows) {
        ByteTempBuffer b(row[0]);
        EXPECT_EQ(b.m_size, row[1]) << row[0];
        // Each buffer dies at the end of its iteration, so m_used and m_bufferCount only ever
        // reflect the current one.
        EXPECT_EQ(globals().m_used, row[1]);
        EXPECT_EQ(globals().m_bufferCount, 1);
    }
    EXPECT_EQ(globals().m_bufferCount, 0);
}

TEST_F(ByteTempBufferTest, OlderBlockWaitsForNewer) {
    auto a = std::make_unique<ByteTempBuffer>(10);
    auto b = std::make_unique<ByteTempBuffer>(20);
    // 10 rounds to 16 and 20 to 32, so 48 bytes are in use and b starts 16 bytes after a.
    EXPECT_EQ(globals().m_used, 48);
    EXPECT_EQ(b->m_buf, a->m_buf + 16);
    a.reset();
    // a is older than b, so releasing it first leaves both the bytes and the count unchanged;
    // releasing b then frees both.
    EXPECT_EQ(globals().m_used, 48);
    EXPECT_EQ(globals().m_bufferCount, 2);
    b.reset();
    EXPECT_EQ(globals().m_used, 0);
    EXPECT_EQ(globals().m_bufferCount, 0);
}

TEST_F(ByteTempBufferTest, ReleaseOrderBCA) {
    auto a = std::make_unique<ByteTempBuffer>(100);
    auto b = std::make_unique<ByteTempBuffer>(200);
    auto c = std::make_unique<ByteTempBuffer>(300);
    // 100, 200 and 300 round up to 112, 208 and 304.
    EXPECT_EQ(globals().m_used, 112 + 208 + 304);
    b.reset();
    EXPECT_EQ(globals().m_used, 112 + 208 + 304);
    EXPECT_EQ(globals().m_bufferCount, 3);
    c.reset();
    // Releasing the newest block, c, also reclaims b, which was already released and lies just
    // below it; only a's 112 bytes remain.
    EXPECT_EQ(globals().m_used, 112);
    EXPECT_EQ(globals().m_bufferCount, 1);
    a.reset();
    EXPECT_EQ(globals().m_used, 0);
    EXPECT_EQ(globals().m_bufferCount, 0);
}

TEST_F(ByteTempBufferTest, OversizedRequestGetsItsOwnBlock) {
    ByteTempBuffer a(100);
    {
        // 70 KiB exceeds the whole arena, so it comes from the heap and leaves m_used untouched;
        // the memset checks that every byte is writable.
        ByteTempBuffer big(70 * 1024);
        EXPECT_EQ(big.m_index, ByteTempBuffer::INDEX_HEAP);
        std::memset(big.m_buf, 0xAB, 70 * 1024);
        EXPECT_EQ(globals().m_used, 112);

        // What still fits keeps going to the arena, stacked after a.
        ByteTempBuffer rest(65536 - 112);
        EXPECT_EQ(rest.m_buf, a.m_buf + 112);
        std::memset(rest.m_buf, 0xCD, 65536 - 112);
        // With the arena full, even one byte must come from the heap.
        ByteTempBuffer overflow(1);
        EXPECT_EQ(overflow.m_index, ByteTempBuffer::INDEX_HEAP);
        overflow.m_buf[0] = 1;
    }
    // Heap blocks leave the arena counters as they found them.
    EXPECT_EQ(globals().m_used, 112);
    EXPECT_EQ(globals().m_bufferCount, 1);
}

TEST_F(ByteTempBufferTest, ThirtyThirdBlockGetsItsOwnBlock) {
    std::vector<std::unique_ptr<ByteTempBuffer>> blocks;
    // 32 blocks of 16 bytes take every arena slot while using only 512 bytes of its space.
    for (int i = 0; i < 32; ++i)
        blocks.push_back(std::make_unique<ByteTempBuffer>(16));
    // Once the slots run out, both a 16-byte and a zero-byte request get a non-null heap block,
    // and neither changes the counters.
    for (int size : {16, 0}) {
        ByteTempBuffer extra(size);
        EXPECT_EQ(extra.m_index, ByteTempBuffer::INDEX_HEAP);
        EXPECT_NE(extra.m_buf, nullptr);
        std::memset(extra.m_buf, 0, size);
        EXPECT_EQ(globals().m_bufferCount, 32);
        EXPECT_EQ(globals().m_used, 32 * 16);
    }
    while (!blocks.empty())
        blocks.pop_back();
    EXPECT_EQ(globals().m_used, 0);
}

TEST_F(ByteTempBufferTest, RequestsNoBlockCanHoldThrow) {
    // Both a negative size and a size at the int maximum throw OutOfMemoryException instead of
    // producing a buffer.
    EXPECT_THROW(ByteTempBuffer(-1), lang::OutOfMemoryException);
    EXPECT_THROW(ByteTempBuffer(0x7FFFFFFF), lang::OutOfMemoryException);
}

TEST_F(ByteTempBufferTest, InitReplacesTheGlobals) {
    // init() installs fresh globals; calling it again below resets m_used and m_bufferCount to
    // zero with the full 65536-byte size.
    lang_Globals::init();
    lang_Globals* first = GlobalStorage::sm_instance.m_langGlobals;
    {
        ByteTempBuffer a(32);
        EXPECT_EQ(first->m_used, 32);
    }
    // Called after a has been released, so the reset drops no block still in use.
    lang_Globals::init();
    EXPECT_EQ(globals().m_used, 0);
    EXPECT_EQ(globals().m_bufferCount, 0);
    EXPECT_EQ(globals().m_size, 65536);
}
