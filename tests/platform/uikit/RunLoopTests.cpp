/*
 * Checks the order of blocks in a run loop and the refresh times at which a display link fires.
 * Most tests drive the loop by hand with a fake clock, one RunOnce at a time, so times can be
 * compared exactly. A turn with nothing due waits, and a following turn does the firing. The two
 * tests with a second thread use the real clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/RunLoop.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace
{
// 16666666 ns. Sixty of these come to 999999960, 40 ns short of a second, so it is used to move
// the clock and exact times come from RefreshTime.
const int64_t kRefresh = 1000000000 / 60;  // rounded down; refresh k is at k * 1e9 / 60

int64_t Refresh(const CADisplayLink& link, int64_t k)
{
    return link.RefreshTime(k);
}
}

TEST(RunLoop, BlocksQueuedDuringATurnRunOnTheNextTurn)
{
    FakeClock clock;
    RunLoop loop(&clock);
    std::vector<int> order;
    loop.Dispatch([&] {
        order.push_back(1);
        // Queued while the turn is running, so it waits for the next one even though 2 was queued
        // after its parent. A block that queues itself again therefore cannot keep a turn from
        // ending.
        loop.Dispatch([&] { order.push_back(3); });
    });
    loop.Dispatch([&] { order.push_back(2); });

    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(loop.HasPendingBlocks());
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(loop.HasPendingBlocks());
}

TEST(RunLoop, ABlockFromAnotherThreadWakesAWaitingLoop)
{
    RunLoop loop;  // the real clock: with nothing scheduled it waits for a block
    std::atomic<bool> ran{false};
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        loop.Dispatch([&] { ran = true; });
    });
    // Several turns are allowed because one may return before the block has run.
    for (int turn = 0; turn < 3 && !ran; ++turn)
        loop.RunOnce();
    // Joined before the loop and the flag go out of scope, as the sender's lambda refers to both.
    sender.join();
    EXPECT_TRUE(ran);
}

TEST(RunLoop, StopFromAnotherThreadEndsRun)
{
    RunLoop loop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        loop.Stop();
    });
    loop.Run();
    stopper.join();
    EXPECT_TRUE(loop.IsStopped());
}

TEST(CADisplayLink, FiresOnEveryNthRefreshWithoutDrift)
{
    for (int interval : {1, 2, 3})
    {
        FakeClock clock;
        RunLoop loop(&clock);
        std::vector<int64_t> fired;
        CADisplayLink link([&](CADisplayLink& l) { fired.push_back(l.GetTimestamp()); });
        link.SetFrameInterval(interval);
        link.AddToRunLoop(loop);
        // Some turns only wait, so the loop counts firings and not turns.
        while (fired.size() < 100)
            loop.RunOnce();
        // The first firing is at refresh 1 for each interval. With interval 3, firing 2 is at
        // refresh 1 + 2 * 3 = 7.
        for (size_t i = 0; i < fired.size(); ++i)
            ASSERT_EQ(fired[i], Refresh(link, 1 + (int64_t)i * interval)) << "interval " << interval << " firing " << i;
        EXPECT_EQ(loop.GetDisplayLinkFireCount(), 100u);
        // 99 intervals of n/60 s, exactly: no rounding creeps in over many frames.
        EXPECT_EQ(fired.back() - fired.front(), (int64_t)99 * interval * 1000000000 / 60);
    }
}

TEST(CADisplayLink, IntervalsBelowOneCountAsOne)
{
    CADisplayLink link(nullptr);
    link.SetFrameInterval(0);
    EXPECT_EQ(link.GetFrameInterval(), 1);
    link.SetFrameInterval(-4);
    EXPECT_EQ(link.GetFrameInterval(), 1);
}

TEST(CADisplayLink, ALateTurnFiresOnceForTheLatestRefresh)
{
    FakeClock clock;
    RunLoop loop(&clock);
    std::vector<int64_t> fired;
    CADisplayLink link([&](CADisplayLink& l) { fired.push_back(l.GetTimestamp()); });
    link.AddToRunLoop(loop);
    // The clock lands between refreshes 10 and 11, so the link reports 10 and skips the nine
    // before it.
    clock.Advance(10 * kRefresh + kRefresh / 2);  // the loop was busy for ten refreshes
    EXPECT_TRUE(loop.RunOnce());
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], Refresh(link, 10));
    loop.RunOnce();  // waits to refresh 11
    loop.RunOnce();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[1], Refresh(link, 11));
}

TEST(CADisplayLink, APausedLinkNeverFiresAndResumesAtTheNextRefresh)
{
    FakeClock clock;
    RunLoop loop(&clock);
    int fired = 0;
    CADisplayLink link([&](CADisplayLink&) { ++fired; });
    link.AddToRunLoop(loop);
    link.SetPaused(true);
    clock.Advance(20 * kRefresh);
    // Gives the turn a block to run, as the paused link has nothing due.
    loop.Dispatch([] {});
    loop.RunOnce();
    EXPECT_EQ(fired, 0);

    clock.Advance(kRefresh / 3);  // resumed between refreshes 20 and 21
    link.SetPaused(false);
    loop.RunOnce();  // nothing due yet: waits
    EXPECT_EQ(fired, 0);
    loop.RunOnce();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(link.GetTimestamp(), Refresh(link, 21));
}

// The first link is destroyed before any turn, so the one firing counted belongs to the second.
TEST(CADisplayLink, AnInvalidatedOrDestroyedLinkLeavesItsLoop)
{
    FakeClock clock;
    RunLoop loop(&clock);
    int fired = 0;
    {
        CADisplayLink link([&](CADisplayLink&) { ++fired; });
        link.AddToRunLoop(loop);
    }
    CADisplayLink second([&](CADisplayLink& self) {
        ++fired;
        self.Invalidate();  // from inside its own firing
    });
    second.AddToRunLoop(loop);
    // Enough turns for a link still in the loop to fire more than once.
    for (int turn = 0; turn < 6; ++turn)
        loop.RunOnce();
    EXPECT_EQ(fired, 1);
}
