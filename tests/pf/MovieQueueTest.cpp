#include "MovieQueue.h"

#include "support/ThrownMessage.h"
#include "support/WaitUntil.h"

#include <io/IOException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using pf::MovieQueue;

constexpr std::int64_t NO_PICTURE = 60000000;

MovieQueue::Picture picture(std::int64_t start, std::int64_t duration) {
    MovieQueue::Picture p;
    p.start = start;
    p.duration = duration;
    p.pixels.assign(4, static_cast<unsigned char>(start));
    return p;
}

TEST(MovieQueueTest, EachPictureShowsFromItsTimeAndTheLastForItsDuration) {
    MovieQueue queue("f.mkv", 4, 1, 0, NO_PICTURE);
    // The first one's time is late: it shows from the start all the same.
    queue.pushPicture(picture(40, 60));
    queue.pushPicture(picture(100, 100));
    queue.pushPicture(picture(200, 100));
    queue.finish("");
    const struct {
        std::int64_t micros;
        bool showing;
        int number;
    } steps[] = {{0, true, 0}, {99, true, 0}, {100, true, 1}, {250, true, 2}, {299, true, 2}, {300, false, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.micros);
        EXPECT_EQ(step.showing, queue.advanceTo(step.micros));
        EXPECT_EQ(step.number, queue.pictureNumber());
    }
    EXPECT_EQ(200, queue.current().pixels[0]);
}

TEST(MovieQueueTest, ThePictureShowingForItsTimeWaitsForNoDecoder) {
    MovieQueue queue("f.mkv", 4, 1, 0, 20000);
    queue.pushPicture(picture(0, 100));
    EXPECT_TRUE(queue.advanceTo(0));
    EXPECT_TRUE(queue.advanceTo(99));
    // Then whether another one comes must be known.
    EXPECT_EQ("Cannot play the film f.mkv: no picture came in 0.02 seconds",
              thrownMessage<io::IOException>([&] { queue.advanceTo(100); }));
}

TEST(MovieQueueTest, PictureBuffersShownComeBackForTheNextPicturesWithTheirGuard) {
    MovieQueue queue("f.mkv", 4, 1, 0, NO_PICTURE);
    const size_t rows = 4 * 2 * 4;
    std::set<const unsigned char*> buffers;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        MovieQueue::Picture p = queue.newPicture(4, 2);
        ASSERT_EQ(rows + MovieQueue::Picture::GUARD_BYTES, p.pixels.size());
        EXPECT_TRUE(std::all_of(p.pixels.begin() + rows, p.pixels.end(),
                                [](unsigned char b) { return b == MovieQueue::Picture::GUARD_BYTE; }));
        std::fill_n(p.pixels.begin(), rows, static_cast<unsigned char>(i));
        p.start = i * 100;
        p.duration = 100;
        buffers.insert(p.pixels.data());
        queue.pushPicture(std::move(p));
        // Shown in turn: the one before goes back.
        queue.advanceTo(i * 100);
        EXPECT_EQ(i, queue.current().pixels[0]);
    }
    // The current picture's and the one filled meanwhile.
    EXPECT_EQ(2u, buffers.size());
    // Pictures of another size have buffers of their own.
    EXPECT_EQ(10 * 10 * 4 + MovieQueue::Picture::GUARD_BYTES, queue.newPicture(10, 10).pixels.size());
}

TEST(MovieQueueTest, LatePicturesAreSkippedOverToTheOneDue) {
    MovieQueue queue("f.mkv", 8, 1, 0, NO_PICTURE);
    for (int i = 0; i < 5; ++i)
        queue.pushPicture(picture(i * 100, 100));
    EXPECT_TRUE(queue.advanceTo(0));
    EXPECT_TRUE(queue.advanceTo(350));
    EXPECT_EQ(3, queue.pictureNumber());
    EXPECT_EQ(3 * 100, queue.current().start);
}

TEST(MovieQueueTest, WhatStopsThePlayIsToldAfterThePicturesBeforeIt) {
    const struct {
        const char* name;
        int pictures;
        const char* reason;
        std::int64_t noPicture;
        const char* message;
    } rows[] = {
        {"damage", 1, "Invalid data found when processing input", NO_PICTURE,
         "Cannot play the film f.mkv: Invalid data found when processing input"},
        {"no picture", 0, "", NO_PICTURE, "Cannot play the film f.mkv: it holds no picture"},
        {"no picture in time", 0, nullptr, 20000, "Cannot play the film f.mkv: no picture came in 0.02 seconds"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MovieQueue queue("f.mkv", 4, 1, 0, row.noPicture);
        for (int i = 0; i < row.pictures; ++i)
            queue.pushPicture(picture(i * 100, 100));
        if (row.reason)
            queue.finish(row.reason);
        if (row.pictures > 0) {
            EXPECT_TRUE(queue.advanceTo(50));
            EXPECT_EQ(0, queue.pictureNumber());
        }
        EXPECT_EQ(row.message, thrownMessage<io::IOException>([&] { queue.advanceTo(100); }));
    }
}

TEST(MovieQueueTest, TheDecoderWaitsForRoomAndCloseLetsItGo) {
    MovieQueue queue("f.mkv", 1, 1, 0, NO_PICTURE);
    ASSERT_TRUE(queue.pushPicture(picture(0, 100)));
    std::atomic<int> pushed(0);
    std::atomic<bool> lastPush(true);
    std::thread decoder([&] {
        queue.pushPicture(picture(100, 100));
        ++pushed;
        lastPush = queue.pushPicture(picture(200, 100));
        ++pushed;
    });
    // Full: the second picture cannot go in before the first has been taken.
    EXPECT_EQ(0, pushed.load());
    EXPECT_TRUE(queue.advanceTo(0));
    EXPECT_TRUE(testsupport::waitUntil([&] { return pushed == 1; }));
    queue.close();
    EXPECT_TRUE(testsupport::waitUntil([&] { return pushed == 2; }));
    decoder.join();
    EXPECT_FALSE(lastPush);
    EXPECT_TRUE(queue.closed());
}

TEST(MovieQueueTest, SoundComesInOrderWithSilenceWhileBehindThenTheTail) {
    MovieQueue queue("f.mkv", 1, 64, 6, NO_PICTURE);
    const unsigned char pcm[] = {1, 2, 3, 4};
    queue.pushSound(pcm, 4);
    unsigned char out[8];
    ASSERT_EQ(4, queue.takeSound(out, 8));
    EXPECT_EQ(0, std::memcmp(out, pcm, 4));
    // The decoder is behind: silence, all that was asked.
    std::fill(out, out + 8, 9);
    ASSERT_EQ(8, queue.takeSound(out, 8));
    EXPECT_EQ(std::vector<unsigned char>(8, 0), std::vector<unsigned char>(out, out + 8));
    queue.finish("");
    EXPECT_EQ(4, queue.takeSound(out, 4));
    EXPECT_EQ(2, queue.takeSound(out, 4));
    EXPECT_EQ(0, queue.takeSound(out, 4));
}

TEST(MovieQueueTest, DroppedSoundFreesTheDecoderAndClosedSoundEnds) {
    MovieQueue queue("f.mkv", 1, 4, 0, NO_PICTURE);
    const unsigned char pcm[] = {1, 2, 3, 4};
    ASSERT_TRUE(queue.pushSound(pcm, 4));
    std::atomic<bool> pushed(false);
    std::thread decoder([&] {
        queue.pushSound(pcm, 4);
        pushed = true;
    });
    EXPECT_FALSE(pushed);
    queue.dropSound();
    EXPECT_TRUE(testsupport::waitUntil([&] { return pushed.load(); }));
    decoder.join();
    // Nothing was kept, and the sound goes on as silence until the end.
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_EQ(4, queue.takeSound(out, 4));
    EXPECT_EQ(0, out[0]);
    queue.close();
    EXPECT_EQ(0, queue.takeSound(out, 4));
}

} // namespace
