/*
 * Checks lang::Array, a growable array. It covers how capacity starts and grows, and that
 * shrinking, removal and clearing release element references at once while keeping the storage. It
 * also covers inserts, appends and copies, and checks that negative counts, exhausted memory and
 * throwing element operations leave an array unchanged. Capacity is measured through
 * capacityByFilling, and living objects are counted through Clip and Fragile.
 */
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/OutOfMemoryException.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

// The storage-exhaustion tests need a failed allocation to return null, as the
// plain allocator does, instead of stopping the sanitized run.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

// The same option for the thread sanitizer.
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// A counted object that keeps a tally of its living instances.
struct Clip : lang::Object {
    // Adds itself to the tally when built and removes itself when destroyed, so alive tells how
    // many clips are still held.
    explicit Clip(int& alive) : m_alive(alive) { ++m_alive; }
    ~Clip() override { --m_alive; }
    int& m_alive;
};

// The shape of the mixer's clip instance as far as the array is concerned:
// three counted handles, empty by default.
struct Instance {
    Instance() {}
    // One clip held by all three handles, which gives it three references.
    explicit Instance(Clip* clip) : m_clip(clip), m_cursor(clip), m_buffer(clip) {}
    lang::Ptr<Clip> m_clip;
    lang::Ptr<Clip> m_cursor;
    lang::Ptr<Clip> m_buffer;
};

// A plain element of exactly N bytes, used to see how element size sets capacity.
template <int N>
struct Bytes {
    char m_b[N];
};

// The capacity an array has, as its growth shows it: appends default elements
// until one grows the storage and returns the size before that append. Plain
// data may grow where it stands, so the capacity tells growth, not the address.
template <class T>
int capacityByFilling(lang::Array<T>& a) {
    // Growth shows as a change of capacity, even when the address stays.
    const int capacity = a.capacity();
    for (;;) {
        int size = a.size();
        // Each call leaves the array one element larger than the value it returns, which later
        // checks must count.
        a.add(T());
        if (a.capacity() != capacity)
            return size;
    }
}

// The first capacities of an array filled one element at a time.
template <class T>
std::vector<int> capacitiesWhileAdding() {
    lang::Array<T> a;
    std::vector<int> capacities;
    // Four measurements, the first being the empty array's zero.
    for (int i = 0; i < 4; ++i)
        capacities.push_back(capacityByFilling(a));
    return capacities;
}

lang::Array<int> arrayOf(std::initializer_list<int> values) {
    lang::Array<int> a;
    for (int v : values)
        a.add(v);
    return a;
}

// Copies the used elements into a vector so that EXPECT_EQ can compare and print them.
std::vector<int> contents(const lang::Array<int>& a) { return std::vector<int>(a.begin(), a.begin() + a.size()); }

TEST(ArrayTest, CapacityDoublesFromA32ByteFloor) {
    struct Row {
        const char* type;
        std::vector<int> (*capacities)();
        std::vector<int> expected;
    };
    // The first capacity is 32 bytes' worth of elements, rounded up, and each growth doubles it.
    // For 12-byte elements, 32/12 rounds up to 3, then 6 and 12. At 31 bytes it rounds up to 2,
    // and at 32 bytes or more it is 1.
    const Row rows[] = {
        {"1 byte", capacitiesWhileAdding<char>, {0, 32, 64, 128}},
        {"4 bytes", capacitiesWhileAdding<int>, {0, 8, 16, 32}},
        {"8 bytes", capacitiesWhileAdding<Bytes<8>>, {0, 4, 8, 16}},
        {"12 bytes", capacitiesWhileAdding<Bytes<12>>, {0, 3, 6, 12}},
        {"16 bytes", capacitiesWhileAdding<Bytes<16>>, {0, 2, 4, 8}},
        {"20 bytes", capacitiesWhileAdding<Bytes<20>>, {0, 2, 4, 8}},
        {"24 bytes", capacitiesWhileAdding<Bytes<24>>, {0, 2, 4, 8}},
        {"31 bytes", capacitiesWhileAdding<Bytes<31>>, {0, 2, 4, 8}},
        {"32 bytes", capacitiesWhileAdding<Bytes<32>>, {0, 1, 2, 4}},
        {"100 bytes", capacitiesWhileAdding<Bytes<100>>, {0, 1, 2, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(row.capacities(), row.expected);
    }
}

TEST(ArrayTest, ResizeBeyondDoublingTakesTheRequestedCount) {
    lang::Array<int> a;
    // A request beyond double the capacity is taken as it stands: resize(100) from empty gives
    // capacity 100, and the next growth doubles that to 200.
    a.resize(100);
    EXPECT_EQ(a.size(), 100);
    EXPECT_EQ(capacityByFilling(a), 100);
    EXPECT_EQ(capacityByFilling(a), 200);
}

TEST(ArrayTest, ResizeFillsNewSlots) {
    lang::Array<unsigned char> bytes;
    // resize fills the new slots with the given value, and 5 bytes still get the 32-byte floor.
    bytes.resize(5, 0);
    ASSERT_EQ(bytes.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(capacityByFilling(bytes), 32);

    lang::Array<int> a = arrayOf({1, 2});
    // Only the new slots take the fill value; the existing elements stay.
    a.resize(4, 7);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 7, 7}));
}

TEST(ArrayTest, DroppedSlotsReleaseTheirReferencesAtOnce) {
    int alive = 0;
    lang::Array<Instance> a;
    for (int i = 0; i < 3; ++i)
        a.add(Instance(new Clip(alive)));
    const Instance* storage = a.begin();
    ASSERT_EQ(alive, 3);

    // Shrinking destroys the dropped elements right away, rather than leaving them in unused
    // slots, and keeps the same storage.
    a.resize(1);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(a.size(), 1);
    EXPECT_EQ(a.begin(), storage);
    // The clip left has three references, one from each handle of its instance.
    EXPECT_EQ(a[0].m_clip->referenceCount(), 3);

    // clear releases the rest of the references and also keeps the storage.
    a.clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(a.begin(), storage);
}

TEST(ArrayTest, RemoveKeepsOrderAndResetsTheVacatedSlot) {
    int alive = 0;
    Clip* clips[] = {new Clip(alive), new Clip(alive), new Clip(alive)};
    lang::Array<Instance> a;
    for (Clip* clip : clips)
        a.add(Instance(clip));
    const Instance* storage = a.begin();

    // remove shifts the later elements down and resets the freed slot past the end to an empty
    // instance, so that slot no longer holds a reference.
    a.remove(0);
    EXPECT_EQ(alive, 2);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0].m_clip, clips[1]);
    EXPECT_EQ(a[1].m_clip, clips[2]);
    EXPECT_EQ(a.begin(), storage);
    // Reads one slot past the size, still inside the capacity, to see the reset slot.
    EXPECT_EQ(a.begin()[2].m_clip, nullptr);
    EXPECT_EQ(a.begin()[2].m_buffer, nullptr);

    a.remove(1);
    a.remove(0);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(a.size(), 0);
}

TEST(ArrayTest, InsertMovesLaterElementsUp) {
    struct Row {
        std::vector<int> before;
        int index;
        std::vector<int> after;
    };
    // The rows insert at the end, at the front, in the middle, into an empty array and into a full
    // eight-int storage, which must grow.
    const Row rows[] = {
        {{1, 2}, 2, {1, 2, 9}},
        {{1, 2}, 0, {9, 1, 2}},
        {{1, 2}, 1, {1, 9, 2}},
        {{}, 0, {9}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 3, {1, 2, 3, 9, 4, 5, 6, 7, 8}},
    };
    for (const Row& row : rows) {
        lang::Array<int> a;
        for (int v : row.before)
            a.add(v);
        a.add(row.index, 9);
        EXPECT_EQ(contents(a), row.after) << "insert at " << row.index;
    }
}

TEST(ArrayTest, AppendHandsOutNewSlotsAfterOneCheck) {
    lang::Array<int> a = arrayOf({1, 2});
    const int* storage = a.begin();
    // append grows by the count in one step and returns the new slots for the caller to fill. Two
    // ints plus three fit the first eight-int storage, so it does not move.
    int* slots = a.append(3);
    slots[0] = 7;
    slots[1] = 8;
    slots[2] = 9;
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 7, 8, 9}));
    EXPECT_EQ(a.begin(), storage);

    // Past the capacity: doubling, or the count needed when that is more.
    std::fill_n(a.append(12), 12, 4);
    // Five ints plus twelve need 17, which is more than double eight, so the capacity becomes
    // exactly 17.
    EXPECT_EQ(a.size(), 17);
    EXPECT_EQ(a[16], 4);
    EXPECT_EQ(capacityByFilling(a), 17);

    lang::Array<lang::String> texts;
    texts.add("a text long enough to live on the heap");
    texts.clear();
    // A slot reused after clear comes back from append as an empty String, not as the freed heap
    // text.
    EXPECT_EQ(*texts.append(1), lang::String());

    // A negative count throws, and the size stays 18: the 17 plus the one element
    // capacityByFilling added.
    EXPECT_THROW(a.append(-1), lang::OutOfMemoryException);
    EXPECT_EQ(a.size(), 18);
}

// Heap texts, so that reading one from freed storage shows.
const lang::String kEven("a text that lives on the heap, even");
const lang::String kOdd("a text that lives on the heap, odd");

// Eight texts filling their storage exactly.
lang::Array<lang::String> fullArray() {
    lang::Array<lang::String> a;
    a.resize(8);
    for (int i = 0; i < 8; ++i)
        a[i] = i % 2 ? kOdd : kEven;
    return a;
}

TEST(ArrayTest, ElementsOfTheArrayItselfSurviveGrowth) {
    lang::Array<lang::String> appended = fullArray();
    const lang::String* storage = appended.begin();
    // The element passed to add lives in the storage being replaced, so it must stay readable
    // until it is copied; the moved begin shows that growth took place.
    appended.add(appended[1]);
    EXPECT_NE(appended.begin(), storage);
    EXPECT_EQ(appended[8], kOdd);

    lang::Array<lang::String> inserted = fullArray();
    // Inserting at 0 shifts the source element itself, and the inserted copy must still carry
    // kOdd.
    inserted.add(0, inserted[1]);
    EXPECT_EQ(inserted[0], kOdd);
    EXPECT_EQ(inserted[1], kEven);
    EXPECT_EQ(inserted.size(), 9);

    lang::Array<lang::String> filled = fullArray();
    // Twelve new slots are filled from an element of the old storage.
    filled.resize(20, filled[1]);
    for (int i = 8; i < 20; ++i)
        EXPECT_EQ(filled[i], kOdd);
}

TEST(ArrayTest, CopyGetsItsOwnStorageSizedByGrowth) {
    lang::Array<int> empty;
    lang::Array<int> emptyCopy(empty);
    // A copy of an empty array allocates nothing.
    EXPECT_EQ(emptyCopy.begin(), nullptr);
    EXPECT_EQ(emptyCopy.size(), 0);

    lang::Array<int> three = arrayOf({4, 5, 6});
    lang::Array<int> copy(three);
    EXPECT_EQ(contents(copy), contents(three));
    EXPECT_NE(copy.begin(), three.begin());
    // The copy of three ints gets its own storage with the usual first capacity of eight ints.
    EXPECT_EQ(capacityByFilling(copy), 8);
}

TEST(ArrayTest, CopiesOfNestedArraysAreDeep) {
    lang::Array<lang::Array<lang::String>> outer;
    lang::Array<lang::String> inner;
    inner.add("sprite");
    outer.add(inner);

    lang::Array<lang::Array<lang::String>> copy(outer);
    // Changing the copy's inner array leaves the original's inner array alone, so each inner array
    // is copied too.
    copy[0][0] = "changed";
    copy[0].add("more");
    EXPECT_EQ(outer[0].size(), 1);
    EXPECT_EQ(outer[0][0], lang::String("sprite"));
}

TEST(ArrayTest, AssigningAShorterArrayKeepsCapacityAndReleasesTheRest) {
    int alive = 0;
    lang::Array<Instance> five;
    for (int i = 0; i < 5; ++i)
        five.add(Instance(new Clip(alive)));
    lang::Array<Instance> two;
    two.add(five[3]);
    two.add(five[4]);
    const Instance* storage = five.begin();

    // Assigning two instances onto five keeps the storage and its capacity of eight, and releases
    // the three slots left over.
    five = two;
    // Clips 0 to 2 are freed, while clips 3 and 4 live on through two.
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(five.size(), 2);
    EXPECT_EQ(five.begin(), storage);
    // Clip 3 now has six references: three from two[0] and three from five[0].
    EXPECT_EQ(five[0].m_clip->referenceCount(), 6);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(five.begin()[i].m_clip, nullptr);
    EXPECT_EQ(capacityByFilling(five), 8);
}

TEST(ArrayTest, SelfAssignmentChangesNothing) {
    lang::Array<int> a = arrayOf({3, 1, 2});
    const int* storage = a.begin();
    lang::Array<int>& same = a;
    a = same;
    EXPECT_EQ(contents(a), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(a.begin(), storage);
}

TEST(ArrayTest, NegativeCountsAreRefused) {
    for (int count : {-1, -7, INT_MIN}) {
        lang::Array<int> a = arrayOf({1, 2, 3});
        const int* storage = a.begin();
        // Every negative count, INT_MIN included, throws OutOfMemoryException, and the array keeps
        // its elements and storage.
        EXPECT_THROW(a.resize(count), lang::OutOfMemoryException) << count;
        EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(a.begin(), storage);
    }
}

TEST(ArrayTest, ExhaustedStorageLeavesTheArrayAsItWas) {
    // INT_MAX of these exceed any address space.
    using Chunk = Bytes<128 * 1024>;
    lang::Array<Chunk> a;
    Chunk marked{};
    marked.m_b[0] = 42;
    a.add(marked);
    a.add(marked);
    const Chunk* storage = a.begin();

    // The allocation for INT_MAX chunks fails and throws OutOfMemoryException; the two elements
    // stay where and as they were.
    EXPECT_THROW(a.resize(INT_MAX), lang::OutOfMemoryException);
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(a.begin(), storage);
    EXPECT_EQ(a[1].m_b[0], 42);
}

// An element whose default construction or copy assignment fails on request,
// counting the instances that live.
struct Fragile {
    // Counters shared by all instances. A countdown of -1 does not reach zero within these tests,
    // so nothing fails until a test sets one.
    static int s_alive;
    static int s_constructionsLeft;
    static int s_assignmentsLeft;

    Fragile() : m_value(0) {
        // With s_constructionsLeft at 5, five default constructions succeed and the sixth throws.
        if (s_constructionsLeft-- == 0)
            throw lang::Exception();
        ++s_alive;
    }
    explicit Fragile(int value) : m_value(value) { ++s_alive; }
    Fragile(const Fragile& other) : m_value(other.m_value) { ++s_alive; }
    ~Fragile() { --s_alive; }
    Fragile& operator=(const Fragile& other) {
        if (s_assignmentsLeft-- == 0)
            throw lang::Exception();
        m_value = other.m_value;
        return *this;
    }

    int m_value;
};
int Fragile::s_alive = 0;
int Fragile::s_constructionsLeft = -1;
int Fragile::s_assignmentsLeft = -1;

class ArrayGrowthFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 8; ++i)
            m_array.add(Fragile(i));
        // The storage and the living count are recorded after eight adds, so that expectUnchanged
        // can compare against them.
        m_storage = m_array.begin();
        m_alive = Fragile::s_alive;
    }
    void TearDown() override {
        // Both countdowns are switched off, so a set failure stays within its own test.
        Fragile::s_constructionsLeft = -1;
        Fragile::s_assignmentsLeft = -1;
    }
    void expectUnchanged() {
        EXPECT_EQ(Fragile::s_alive, m_alive);
        EXPECT_EQ(m_array.begin(), m_storage);
        ASSERT_EQ(m_array.size(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(m_array[i].m_value, i + 1);
    }

    lang::Array<Fragile> m_array;
    // m_item is built before SetUp runs, so it is already in the recorded count.
    Fragile m_item{9};
    const Fragile* m_storage = nullptr;
    int m_alive = 0;
};

TEST_F(ArrayGrowthFailureTest, FailedConstructionOfNewStorage) {
    // The sixth default construction during growth throws, and any elements already built for the
    // new storage must be destroyed again.
    Fragile::s_constructionsLeft = 5;
    EXPECT_THROW(m_array.add(m_item), lang::Exception);
    expectUnchanged();
}

TEST_F(ArrayGrowthFailureTest, FailedCopyIntoNewStorage) {
    // The fourth copy during growth throws.
    Fragile::s_assignmentsLeft = 3;
    EXPECT_THROW(m_array.add(m_item), lang::Exception);
    expectUnchanged();

    // With the countdown off again, the same add succeeds, which shows the failure left the array
    // usable.
    Fragile::s_assignmentsLeft = -1;
    m_array.add(m_item);
    EXPECT_EQ(m_array.size(), 9);
    EXPECT_EQ(m_array[8].m_value, 9);
}

} // namespace
