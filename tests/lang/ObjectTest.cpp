/*
 * Checks the reference count that lang::Object keeps for Ptr: copies start unheld, self-assignment
 * survives, the last release deletes through the most derived destructor, unheld objects behave
 * like plain values, and counting holds up across threads. Tracked adds one to a caller-owned
 * counter when it is destroyed, so each test can see exactly when a deletion happens. A last test
 * reads GlobalStorage's slots from a copy made at static initialization.
 */
#include <lang/GlobalStorage.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Counts destructor runs of the most derived class.
class Tracked : public lang::Object {
public:
    // destroyed points at a counter on the test's stack, which must outlive the object.
    explicit Tracked(int* destroyed) : m_destroyed(destroyed) {}
    Tracked(const Tracked& other) = default;
    ~Tracked() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

class Derived : public Tracked {
public:
    using Tracked::Tracked;
};

// a, b and c share one object, giving a count of 3. Copy-constructing or assigning from *a leaves
// the copy's count at 0 and the source's at 3. The single destruction counted is the local copy.
TEST(Object, CopyStartsUnheldAndSourceKeepsItsCount) {
    int destroyed = 0;
    lang::Ptr<Tracked> a = new Tracked(&destroyed);
    lang::Ptr<Tracked> b = a;
    lang::Ptr<Tracked> c(b);
    {
        Tracked copy(*a);
        EXPECT_EQ(copy.referenceCount(), 0);
        copy = *a;
        EXPECT_EQ(copy.referenceCount(), 0);
    }
    EXPECT_EQ(a->referenceCount(), 3);
    EXPECT_EQ(destroyed, 1);
}

TEST(Object, AssigningTheHeldObjectToItsSoleOwnerKeepsIt) {
    int destroyed = 0;
    lang::Ptr<Tracked> p = new Tracked(&destroyed);
    // Reassigning the pointer the Ptr already holds, and then the Ptr itself, must not drop the
    // count to zero along the way. The sole reference survives with a count of 1.
    p = p.ptr();
    p = p;
    EXPECT_EQ(p->referenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(Object, LastReleaseRunsTheMostDerivedDestructor) {
    int destroyed = 0;
    // Reassigning base releases the first Derived, which is deleted through the Object pointer;
    // that deletion is the first count.
    lang::Ptr<lang::Object> base = lang::Ptr<Derived>(new Derived(&destroyed));
    lang::Ptr<Derived> other = new Derived(&destroyed);
    base = other;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(other->referenceCount(), 2);
    base = nullptr;
    // other still holds the object, so clearing base only lowers its count from 2 to 1.
    EXPECT_EQ(destroyed, 1);
    other = nullptr;
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(other.ptr(), nullptr);
}

TEST(Object, UnheldObjectsLiveLikeValues) {
    int destroyed = 0;
    {
        Tracked local(&destroyed);
        EXPECT_EQ(local.referenceCount(), 0);
    }
    EXPECT_EQ(destroyed, 1);

    // A release below 1 only counts down.
    Tracked* unheld = new Tracked(&destroyed);
    // An object no Ptr ever held has a count of 0; release takes it to -1 without deleting it, so
    // its owner must delete it.
    unheld->release();
    EXPECT_EQ(unheld->referenceCount(), -1);
    EXPECT_EQ(destroyed, 1);
    delete unheld;
}

// One thread adds and releases a million times, the other copies the Ptr a million times. The
// final count is exactly 1 only if every update is atomic.
TEST(Object, CountsStayExactAcrossThreads) {
    int destroyed = 0;
    lang::Ptr<Tracked> owner = new Tracked(&destroyed);
    std::thread a([&owner] {
        for (int i = 0; i < 1000000; ++i) {
            owner->addReference();
            owner->release();
        }
    });
    std::thread b([&owner] {
        for (int i = 0; i < 1000000; ++i)
            lang::Ptr<Tracked> copy = owner;
    });
    a.join();
    b.join();
    EXPECT_EQ(owner->referenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
    owner = nullptr;
    EXPECT_EQ(destroyed, 1);
}

// Read before main runs, whatever the tests later set.
const lang::GlobalStorage atStart = lang::GlobalStorage::sm_instance;

// All four slots hold null at static initialization, and m_reserved is still null after the other
// tests have run.
TEST(GlobalStorage, SlotsStartNull) {
    const lang::GlobalStorage& g = atStart;
    EXPECT_EQ(g.m_hgrGlobals, nullptr);
    EXPECT_EQ(g.m_langGlobals, nullptr);
    EXPECT_EQ(g.m_reserved, nullptr);
    EXPECT_EQ(g.m_app, nullptr);
    EXPECT_EQ(lang::GlobalStorage::sm_instance.m_reserved, nullptr);
}

} // namespace
