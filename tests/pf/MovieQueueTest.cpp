#include "MovieQueue.h"

#include "support/ThrownMessage.h"
#include "support/WaitUntil.h"

#include <io/IOException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

using pf::MovieQueue;

constexpr std::int64_t STUCK = 60000000;
constexpr std::int64_t PERIOD = 1000000 / 30;

MovieQueue::Picture picture(std::int64_t start, std::int64_t duration) {
    MovieQueue::Picture p;
    p.start = start;
    p.duration = duration;
    p.pixels.assign(4, static_cast<unsigned char>(start));
    return p;
}

TEST(MovieQueueTest, EachFrameShowsThePictureNearestItsTimeFromHalfAPeriodBeforeAndTheEndComesLikeOne) {
    MovieQueue queue("f.mkv", 8, 1, 0, STUCK);
    // The first one's time is late: it shows from the start all the same.
    queue.pushPicture(picture(40, 60));
    queue.pushPicture(picture(100, 900));
    // Frames from 550 on are nearer this one than the one before, long before it is due.
    queue.pushPicture(picture(1000, 100));
    queue.finish("");
    const struct {
        std::int64_t micros;
        pf::Movie::Progress progress;
        int number;
    } steps[] = {{0, pf::Movie::PROGRESS_DUE, 0},    {69, pf::Movie::PROGRESS_DUE, 0},
                 {70, pf::Movie::PROGRESS_DUE, 1},   {600, pf::Movie::PROGRESS_DUE, 1},
                 {969, pf::Movie::PROGRESS_DUE, 1},  {970, pf::Movie::PROGRESS_DUE, 2},
                 {1069, pf::Movie::PROGRESS_DUE, 2}, {1070, pf::Movie::PROGRESS_OVER, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.micros);
        EXPECT_EQ(step.progress, queue.poll(step.micros, 60, step.micros));
        EXPECT_EQ(step.number, queue.pictureNumber());
    }
    EXPECT_EQ(static_cast<unsigned char>(1000), queue.current().pixels[0]);
}

TEST(MovieQueueTest, PollNeverWaitsAndSaysWhenTheDecoderIsBehind) {
    MovieQueue queue("f.mkv", 4, 1, 0, STUCK);
    EXPECT_EQ(pf::Movie::PROGRESS_BEHIND, queue.poll(0, PERIOD, 0));
    EXPECT_EQ(-1, queue.pictureNumber());
    queue.pushPicture(picture(0, 100000));
    // Whether another picture comes before the frame's time is not known yet.
    EXPECT_EQ(pf::Movie::PROGRESS_BEHIND, queue.poll(0, PERIOD, 0));
    EXPECT_EQ(0, queue.pictureNumber());
    queue.pushPicture(picture(100000, 100000));
    EXPECT_EQ(pf::Movie::PROGRESS_DUE, queue.poll(PERIOD, PERIOD, PERIOD));
    EXPECT_EQ(0, queue.pictureNumber());
    // Late: the picture of the time, or the one shown, whatever is missing.
    EXPECT_EQ(pf::Movie::PROGRESS_BEHIND, queue.poll(500000, PERIOD, 500000));
    EXPECT_EQ(1, queue.pictureNumber());
}

TEST(MovieQueueTest, OnlyADecoderThatGivesNothingWhileTheFilmWaitsOnItForTheWholeLimitEndsIt) {
    const unsigned char pcm[4] = {};
    const struct {
        const char* name;
        std::function<void(MovieQueue&)> meanwhile;
        bool fails;
    } rows[] = {
        {"nothing", [](MovieQueue&) {}, true},
        // A still picture over music: the sound goes on.
        {"sound", [&](MovieQueue& q) { q.pushSound(pcm, 4); }, false},
        {"a picture", [](MovieQueue& q) { q.pushPicture(picture(0, 10)); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MovieQueue queue("f.mkv", 1000, 1000000, 0, STUCK);
        queue.pushPicture(picture(0, 10));
        // The clock the wait is measured by is the caller's; the film's time stands still here.
        EXPECT_EQ(pf::Movie::PROGRESS_BEHIND, queue.poll(0, PERIOD, 0));
        EXPECT_EQ(pf::Movie::PROGRESS_BEHIND, queue.poll(0, PERIOD, STUCK / 2));
        row.meanwhile(queue);
        EXPECT_EQ(pf::Movie::PROGRESS_BEHIND, queue.poll(0, PERIOD, STUCK - 1));
        const auto last = [&] { queue.poll(0, PERIOD, STUCK); };
        if (row.fails)
            EXPECT_EQ("Cannot play the film f.mkv: its decoder gave nothing in 60 seconds",
                      thrownMessage<io::IOException>(last));
        else
            EXPECT_NO_THROW(last());
    }
    // Ahead of the film, the decoder has nothing to give: that is no wait.
    MovieQueue queue("f.mkv", 2, 1, 0, STUCK);
    queue.pushPicture(picture(0, 10));
    queue.pushPicture(picture(10 * STUCK, 10));
    EXPECT_EQ(pf::Movie::PROGRESS_DUE, queue.poll(0, PERIOD, 0));
    EXPECT_EQ(pf::Movie::PROGRESS_DUE, queue.poll(2 * STUCK, PERIOD, 2 * STUCK));
}

TEST(MovieQueueTest, AFilmLastsAsLongAsItsSoundWhetherHeardOrNot) {
    for (bool dropped : {false, true}) {
        SCOPED_TRACE(dropped);
        // Four bytes a second.
        MovieQueue queue("f.mkv", 1, 4, 0, STUCK);
        if (dropped)
            queue.dropSound();
        queue.pushPicture(picture(0, PERIOD));
        const unsigned char pcm[4] = {};
        unsigned char heard[4];
        for (int second = 0; second < 2; ++second) {
            queue.pushSound(pcm, 4);
            queue.takeSound(heard, 4);
        }
        queue.finish("");
        EXPECT_EQ(2000000, queue.soundMicros());
        EXPECT_EQ(pf::Movie::PROGRESS_DUE, queue.poll(2000000 - PERIOD, PERIOD, 0));
        EXPECT_EQ(pf::Movie::PROGRESS_OVER, queue.poll(2000000, PERIOD, 0));
    }
}

TEST(MovieQueueTest, TheWaitForTheDecoderEndsWithWhatItGives) {
    MovieQueue queue("f.mkv", 4, 1, 0, STUCK);
    EXPECT_EQ(pf::Movie::PROGRESS_BEHIND, queue.poll(0, PERIOD, 0));
    std::thread decoder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.pushPicture(picture(0, 100));
    });
    // Far longer than any machine needs to start a thread.
    queue.waitForDecoder(60000000);
    EXPECT_NE(pf::Movie::PROGRESS_OVER, queue.poll(0, PERIOD, 0));
    EXPECT_EQ(0, queue.pictureNumber());
    decoder.join();
}

TEST(MovieQueueTest, AdvanceToWaitsForThePictureDue) {
    MovieQueue queue("f.mkv", 4, 1, 0, STUCK);
    std::thread decoder([&] {
        for (int i = 0; i < 3; ++i)
            queue.pushPicture(picture(i * 100, 100));
        queue.finish("");
    });
    EXPECT_TRUE(queue.advanceTo(0));
    EXPECT_TRUE(queue.advanceTo(250));
    EXPECT_EQ(2, queue.pictureNumber());
    EXPECT_FALSE(queue.advanceTo(300));
    decoder.join();
}

TEST(MovieQueueTest, PictureBuffersShownComeBackForTheNextPicturesWithTheirGuard) {
    MovieQueue queue("f.mkv", 4, 1, 0, STUCK);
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
        queue.poll(i * 100, 0, 0);
        EXPECT_EQ(i, queue.current().pixels[0]);
    }
    // The current picture's and the one filled meanwhile.
    EXPECT_EQ(2u, buffers.size());
    // Pictures of another size have buffers of their own.
    EXPECT_EQ(10 * 10 * 4 + MovieQueue::Picture::GUARD_BYTES, queue.newPicture(10, 10).pixels.size());
}

TEST(MovieQueueTest, LatePicturesAreSkippedOverToTheOneDue) {
    MovieQueue queue("f.mkv", 8, 1, 0, STUCK);
    for (int i = 0; i < 5; ++i)
        queue.pushPicture(picture(i * 100, 100));
    EXPECT_EQ(pf::Movie::PROGRESS_DUE, queue.poll(0, 0, 0));
    EXPECT_EQ(pf::Movie::PROGRESS_DUE, queue.poll(350, 0, 0));
    EXPECT_EQ(3, queue.pictureNumber());
    EXPECT_EQ(3 * 100, queue.current().start);
}

TEST(MovieQueueTest, WhatStopsThePlayIsToldAfterThePicturesBeforeIt) {
    const struct {
        const char* name;
        int pictures;
        const char* reason;
        const char* message;
    } rows[] = {
        {"damage", 1, "Invalid data found when processing input",
         "Cannot play the film f.mkv: Invalid data found when processing input"},
        {"no picture", 0, "", "Cannot play the film f.mkv: it holds no picture"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MovieQueue queue("f.mkv", 4, 1, 0, STUCK);
        for (int i = 0; i < row.pictures; ++i)
            queue.pushPicture(picture(i * 100, 100));
        queue.finish(row.reason);
        if (row.pictures > 0) {
            EXPECT_EQ(pf::Movie::PROGRESS_DUE, queue.poll(50, 0, 0));
            EXPECT_EQ(0, queue.pictureNumber());
        }
        EXPECT_EQ(row.message, thrownMessage<io::IOException>([&] { queue.poll(100, 0, 0); }));
    }
}

TEST(MovieQueueTest, TheDecoderWaitsForRoomAndCloseLetsItGo) {
    MovieQueue queue("f.mkv", 1, 1, 0, STUCK);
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
    EXPECT_EQ(pf::Movie::PROGRESS_BEHIND, queue.poll(0, 0, 0));
    EXPECT_TRUE(testsupport::waitUntil([&] { return pushed == 1; }));
    queue.close();
    EXPECT_TRUE(testsupport::waitUntil([&] { return pushed == 2; }));
    decoder.join();
    EXPECT_FALSE(lastPush);
    EXPECT_TRUE(queue.closed());
}

TEST(MovieQueueTest, SoundComesInOrderWithSilenceWhileBehindThenTheTail) {
    MovieQueue queue("f.mkv", 1, 64, 6, STUCK);
    const unsigned char pcm[] = {1, 2, 3, 4};
    queue.pushSound(pcm, 4);
    // All that was asked: the sound, then silence while the decoder is behind.
    unsigned char out[8];
    ASSERT_EQ(8, queue.takeSound(out, 8));
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 0, 0, 0, 0}), std::vector<unsigned char>(out, out + 8));
    queue.finish("");
    EXPECT_EQ(4, queue.takeSound(out, 4));
    EXPECT_EQ(2, queue.takeSound(out, 4));
    EXPECT_EQ(0, queue.takeSound(out, 4));
}

// 64 bytes a second: a byte is 15625 microseconds.
constexpr std::int64_t BYTE = 15625;

std::vector<unsigned char> taken(MovieQueue& queue, int count) {
    std::vector<unsigned char> out(static_cast<size_t>(count), 9);
    EXPECT_EQ(count, queue.takeSound(out.data(), count));
    return out;
}

TEST(MovieQueueTest, SilenceWhileTheDecoderIsBehindHoldsTheFilmsTimeAndLosesNoSoundWhileSilenceForAGapIsPassedOver) {
    MovieQueue queue("f.mkv", 1, 64, 0, STUCK);
    const unsigned char pcm[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The decoder has read no further than the sound it gave: it is behind.
    EXPECT_EQ(std::vector<unsigned char>(4, 0), taken(queue, 4));
    EXPECT_EQ(0, queue.soundTime(4));
    queue.pushSound(pcm, 2);
    // The sound there is, then silence for which the film's time stands.
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 0, 0, 0, 0, 0, 0}), taken(queue, 8));
    EXPECT_EQ(BYTE, queue.soundTime(5));
    EXPECT_EQ(2 * BYTE, queue.soundTime(6));
    EXPECT_EQ(2 * BYTE, queue.soundTime(12));
    queue.pushSound(pcm + 2, 8);
    EXPECT_EQ((std::vector<unsigned char>{3, 4, 5, 6, 7, 8, 9, 10}), taken(queue, 8));
    EXPECT_EQ(10 * BYTE, queue.soundTime(20));
    // Read half a second past the sound: the silence stands for a gap, and as much of the sound is passed over.
    queue.setRead(queue.soundMicros() + 500000);
    EXPECT_EQ(std::vector<unsigned char>(4, 0), taken(queue, 4));
    EXPECT_EQ(14 * BYTE, queue.soundTime(24));
    queue.pushSound(pcm + 10, 6);
    EXPECT_EQ((std::vector<unsigned char>{15, 16, 0, 0}), taken(queue, 4));
    EXPECT_EQ(16 * BYTE, queue.soundTime(28));
}

TEST(MovieQueueTest, ADecoderThatFilledTheRoomForPicturesSinceItsLastSoundIsNotBehindIt) {
    MovieQueue queue("f.mkv", 1, 64, 0, STUCK);
    const unsigned char pcm[] = {1, 2, 3, 4};
    queue.pushSound(pcm, 4);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4}), taken(queue, 4));
    // The pictures after the sound's end fill the room for them.
    queue.pushPicture(picture(0, 100000));
    // The film's time goes on over the silence...
    EXPECT_EQ(std::vector<unsigned char>(4, 0), taken(queue, 4));
    EXPECT_EQ(8 * BYTE, queue.soundTime(8));
    // ...until the decoder gives sound again, and then runs out once more.
    queue.pushSound(pcm, 4, 8 * BYTE);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 0, 0}), taken(queue, 6));
    EXPECT_EQ(12 * BYTE, queue.soundTime(14));
}

TEST(MovieQueueTest, SoundLiesAtItsStampsSilenceBeforeItAndInItsGapsWhatFallsBeforeTheStartOrOnSoundGivenPassedOver) {
    const unsigned char a[] = {1, 2, 3, 4};
    const unsigned char b[] = {5, 6, 7, 8};
    const struct {
        const char* name;
        // Where each of a and b begins, in microseconds.
        std::int64_t aAt;
        std::int64_t bAt;
        std::vector<unsigned char> heard;
    } rows[] = {
        {"from the start", 0, MovieQueue::NO_STAMP, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"late", 3 * BYTE, MovieQueue::NO_STAMP, {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"before the start", -2 * BYTE, MovieQueue::NO_STAMP, {3, 4, 5, 6, 7, 8}},
        {"a gap", 0, 7 * BYTE, {1, 2, 3, 4, 0, 0, 0, 5, 6, 7, 8}},
        {"over the sound before", 0, BYTE, {1, 2, 3, 4, 8}},
        // Stamps that stray no more than 40 ms, two bytes and a half here, go on from the sound before.
        {"two bytes on", 0, 6 * BYTE, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"two bytes back", 0, 2 * BYTE, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MovieQueue queue("f.mkv", 1, 64, 0, STUCK);
        queue.pushSound(a, 4, row.aAt);
        queue.pushSound(b, 4, row.bAt);
        queue.finish("");
        std::vector<unsigned char> heard(16, 9);
        heard.resize(static_cast<size_t>(queue.takeSound(heard.data(), 16)));
        EXPECT_EQ(row.heard, heard);
        // The film's time goes on with every byte.
        EXPECT_EQ(static_cast<std::int64_t>(row.heard.size()) * BYTE,
                  queue.soundTime(static_cast<std::int64_t>(row.heard.size())));
    }
}

TEST(MovieQueueTest, RetimedSoundIsPassedOverOrHeldBackToMeetTheFilmsClock) {
    MovieQueue queue("f.mkv", 1, 64, 0, STUCK);
    std::vector<unsigned char> pcm(64);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<unsigned char>(i + 1);
    queue.pushSound(pcm.data(), 64);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4}), taken(queue, 4));
    // The device has played two bytes, and the film's clock, gone on without
    // it, is at the 10th: the two bytes queued are heard at the 10th and the
    // 11th, the sound given next from the 12th on.
    const std::int64_t two = 2;
    EXPECT_FALSE(queue.retime(10 * BYTE, &two));
    EXPECT_EQ((std::vector<unsigned char>{13, 14, 15}), taken(queue, 3));
    EXPECT_EQ(3 * BYTE, queue.soundTime(3));
    EXPECT_EQ(12 * BYTE, queue.soundTime(4));
    EXPECT_EQ(14 * BYTE, queue.soundTime(6));
    // Within 40 ms of the clock nothing moves, and the sound is in step once
    // its first byte moved is heard.
    const std::int64_t three = 3;
    EXPECT_FALSE(queue.retime(11 * BYTE, &three));
    const std::int64_t five = 5;
    EXPECT_TRUE(queue.retime(14 * BYTE, &five));
    // Ahead of the clock: silence holds the sound back.
    EXPECT_FALSE(queue.retime(10 * BYTE, &five));
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 16, 17, 18}), taken(queue, 6));
    EXPECT_EQ(15 * BYTE, queue.soundTime(10));
    EXPECT_EQ(16 * BYTE, queue.soundTime(11));
    // Nothing of the clip known to be played: its next byte is heard at the clock's time.
    EXPECT_FALSE(queue.retime(40 * BYTE, nullptr));
    EXPECT_EQ((std::vector<unsigned char>{41, 42}), taken(queue, 2));
    EXPECT_EQ(40 * BYTE, queue.soundTime(13));
}

TEST(MovieQueueTest, DroppedSoundFreesTheDecoderAndClosedSoundEnds) {
    MovieQueue queue("f.mkv", 1, 4, 0, STUCK);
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
