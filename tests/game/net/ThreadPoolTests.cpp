// The worker pool, the hand-ticked one-second timer with its scheduler, and the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "game/net/ThreadPool.h"
#include "platform/tressel/Runtime.h"

namespace
{
using namespace Game::QNET;

// The timer of these tests is ticked by hand; set before its first use in the process.
const bool g_Manual = [] {
    // Runs while the program's globals are initialised, as no test body could be sure to come
    // early enough. The lambda returns a value only so that the call can stand as an initialiser.
    Timer::UseManualTicks(true);
    return true;
}();

// Polls from the test thread about every 2 ms until the condition holds or the limit has passed.
// The steady clock keeps the limit true when the system time is changed.
bool WaitFor(const std::function<bool()>& condition, int limitMilliseconds = 3000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMilliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look, so a condition that came true during the final sleep still counts.
    return condition();
}

class PoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tressel::Initialize("QNet Pool Tests");
        // The pool is shared by the whole process and outlives each fixture. A worker left by an
        // earlier test is used again, which keeps the count at the one that several tests rely on.
        if (ThreadPool::GetThreadCount() == 0)
        {
            ThreadPool::CreateThread();
            ASSERT_TRUE(WaitFor([] { return ThreadPool::GetThreadCount() >= 1; }));
        }
    }

    // Guards order, which the worker writes while the test thread counts. Tasks hold the fixture's
    // address, so a test has to wait for its tasks before it ends.
    std::mutex lock;
    std::vector<int> order;
    void Record(int n)
    {
        std::lock_guard<std::mutex> hold(lock);
        order.push_back(n);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return order.size();
    }
};

TEST_F(PoolTest, OneWorkerRunsTasksInTheOrderAdded)
{
    // With a second worker, two tasks could overlap and record out of order.
    ASSERT_EQ(ThreadPool::GetThreadCount(), 1);
    for (int k = 0; k < 50; ++k)
        ThreadPool::AddTask(MakeTask([this, k] { Record(k); }));
    ASSERT_TRUE(WaitFor([this] { return Count() == 50; }));
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(order[size_t(k)], k);
}

TEST_F(PoolTest, ATaskThatThrowsDoesNotStopTheWorker)
{
    ThreadPool::AddTask(MakeTask([] { throw std::runtime_error("task failure on purpose"); }));
    ThreadPool::AddTask(MakeTask([this] { Record(1); }));
    ASSERT_TRUE(WaitFor([this] { return Count() == 1; }));
    EXPECT_GE(ThreadPool::GetThreadCount(), 1);
}

// At exit every worker is waited for: the busy one after its task, idle ones at once. What is
// still queued is kept for a worker started later.
TEST_F(PoolTest, JoinAllWaitsForBusyAndIdleWorkersAndKeepsQueuedTasks)
{
    ThreadPool::CreateThread();
    ThreadPool::CreateThread();
    // One worker from SetUp and the two added here make 3.
    ASSERT_TRUE(WaitFor([] { return ThreadPool::GetThreadCount() == 3; }));
    std::atomic<bool> started{false}, release{false}, finished{false};
    ThreadPool::AddTask(MakeTask([&] {
        started = true;
        while (!release.load())
            std::this_thread::yield();
        finished = true;
    }));
    // Without this wait JoinAll could begin before any worker had taken the task.
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
    // The release has to come from another thread, because JoinAll blocks this one. The 20 ms let
    // that wait begin while the task is still busy.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    ThreadPool::JoinAll();
    releaser.join();
    EXPECT_TRUE(finished.load()) << "the busy worker ended after its task";
    EXPECT_EQ(ThreadPool::GetThreadCount(), 0);

    // No worker is left, so the task stays in the queue until the next CreateThread.
    ThreadPool::AddTask(MakeTask([this] { Record(7); }));
    EXPECT_EQ(ThreadPool::QueuedCount(), 1u);
    ThreadPool::CreateThread();
    ASSERT_TRUE(WaitFor([this] { return Count() == 1; }));
    EXPECT_EQ(order, (std::vector<int>{7}));
    // A worker started after the wait lives on as before: exit requests start from none.
    ThreadPool::AddTask(MakeTask([this] { Record(8); }));
    ASSERT_TRUE(WaitFor([this] { return Count() == 2; }));
    EXPECT_EQ(ThreadPool::GetThreadCount(), 1);
}

TEST_F(PoolTest, TimedTasksRunAtTheirTickInTheOrderAdded)
{
    TaskScheduler& scheduler = TaskScheduler::Instance();
    // Delay 0 runs at the first tick and delay 2 at the second. Adding the later ones first shows
    // that the tick decides before the order of adding does.
    scheduler.AddTask(MakeTask([this] { Record(2); }), 2);
    scheduler.AddTask(MakeTask([this] { Record(3); }), 2);
    scheduler.AddTask(MakeTask([this] { Record(1); }), 0);
    Timer::Instance().Fire();
    ASSERT_TRUE(WaitFor([this] { return Count() == 1; }));
    EXPECT_EQ(order, (std::vector<int>{1}));
    Timer::Instance().Fire();
    ASSERT_TRUE(WaitFor([this] { return Count() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(PoolTest, ObserversAreToldOnlyAfterAChangeLastAddedFirst)
{
    struct Recorder : Observer
    {
        std::vector<int>* out;
        int id;
        void Update(ObserverList*, void*) override { out->push_back(id); }
    };
    std::vector<int> calls;
    Recorder a, b;
    a.out = b.out = &calls;
    a.id = 1;
    b.id = 2;
    ObserverList list;
    list.AddObserver(&a);
    list.AddObserver(&b);
    // The duplicate is ignored and does not move a: the count stays 2, and b is still told first.
    list.AddObserver(&a);
    EXPECT_EQ(list.CountObservers(), 2);
    list.Notify();
    EXPECT_TRUE(calls.empty());
    list.SetChanged();
    list.Notify();
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    EXPECT_FALSE(list.HasChanged());
    EXPECT_THROW(list.AddObserver(nullptr), std::invalid_argument);
}

TEST(ClockTest, ElapsedAndResetFollowTheSource)
{
    // The clock starts at 1000, so at 1007 it has run 7. Reset returns the present time and counts
    // from there.
    int64_t fake = 1000;
    Clock::SetNowSource([&] { return fake; });
    Clock clock;
    fake = 1007;
    EXPECT_EQ(clock.Elapsed(), 7);
    EXPECT_EQ(clock.Reset(), 1007);
    EXPECT_EQ(clock.Elapsed(), 0);
    // The source refers to a local variable, so it has to be taken out before the test returns.
    Clock::SetNowSource(nullptr);
    EXPECT_GT(Clock::Now(), 1700000000);
}
} // namespace
