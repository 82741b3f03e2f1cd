/*
 * Runs real threads through Thread and checks their names, start, join, quit request, priority and
 * sleep, plus what Mutex answers to its owner and to another thread. Bodies are plain functions
 * that take one void pointer, so a test passes in a struct or the Thread itself and reads the
 * results back after WaitForExit. That join is what makes plain fields, such as those of
 * NameProbe, readable without a lock. Where an error is expected, an ErrorCapture is created
 * before the call that reports it and its messages are compared afterwards.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Concurrency/Thread.h"
#include "base/ThreadId.h"
#include "tests/Runtime/Concurrency/ErrorCapture.h"

namespace
{
// Filled by the new thread and read by the test after the join. The array exceeds the 16 bytes
// that pthread_getname_np needs for a Linux name with its terminator; with fewer than 16 the call
// would fail.
struct NameProbe
{
    char systemName[32];
    bool onMainThread;
};

void* ReadOwnName(void* data)
{
    NameProbe* probe = static_cast<NameProbe*>(data);
    pthread_getname_np(pthread_self(), probe->systemName, sizeof(probe->systemName));
    probe->onMainThread = CurrentThreadIsMainThread();
    return nullptr;
}

// Takes the Thread that runs it and returns only after a quit request, so whoever starts it must
// join with WaitForExit(true); a plain WaitForExit() would block for good.
void* RunUntilQuit(void* data)
{
    Thread* self = static_cast<Thread*>(data);
    while (!self->IsQuitRequested())
        sched_yield();
    return nullptr;
}

void* ReturnArgument(void* data)
{
    return data;
}
}

TEST(ThreadTest, RunsTheBodyAndJoins)
{
    std::atomic<int> value{0};
    Thread thread;
    // A lambda without captures converts to the function pointer Run takes, so the counter has to
    // travel through the data pointer.
    ASSERT_TRUE(thread.Run(
        [](void* data) -> void*
        {
            static_cast<std::atomic<int>*>(data)->store(42);
            return nullptr;
        },
        &value));
    thread.WaitForExit();
    EXPECT_EQ(value.load(), 42);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTest, KernelNameIsCutToFifteenCharactersAndTheEngineKeepsTheWholeName)
{
    struct Case
    {
        const char* name;
        const char* systemName;
    };
    // "MovraGfxDeviceWorker" has 20 characters: the first 15 reach the system, while GetName still
    // returns all 20. "ExactlyFifteen!" sits on the limit and passes whole.
    const Case cases[] = {
        {"MovraWorker", "MovraWorker"},
        {"MovraGfxDeviceWorker", "MovraGfxDeviceW"},
        {"ExactlyFifteen!", "ExactlyFifteen!"},
    };
    for (const Case& c : cases)
    {
        NameProbe probe = {};
        Thread thread;
        thread.SetName(c.name);
        ASSERT_TRUE(thread.Run(ReadOwnName, &probe));
        thread.WaitForExit();
        EXPECT_STREQ(probe.systemName, c.systemName);
        EXPECT_STREQ(thread.GetName(), c.name);
        EXPECT_FALSE(probe.onMainThread);
    }
}

// Cutting at 15 bytes would keep \xC3 and drop \xA9, so the whole character goes and 14 bytes
// remain. The literal is split before "ad" because a and d are hex digits and would be taken into
// the \xA9 escape.
TEST(ThreadTest, SystemNameNeverEndsInsideAMultiByteCharacter)
{
    // 14 ASCII bytes, then a two-byte character that would straddle the cut.
    EXPECT_EQ(Thread::MakeSystemName("MovraLoaderThr\xC3\xA9" "ad"), "MovraLoaderThr");
    EXPECT_EQ(Thread::MakeSystemName(nullptr), "");
}

TEST(ThreadTest, RefusedCreationIsReportedAndNotLeftRunning)
{
    ErrorCapture errors;
    Thread thread;
    thread.SetName("Huge");
    // No process can map a stack of an exbibyte.
    EXPECT_FALSE(thread.Run(ReturnArgument, nullptr, size_t(1) << 60));
    EXPECT_FALSE(thread.IsRunning());
    // Take hands over the messages and leaves the capture empty, which the Empty check below
    // relies on.
    std::vector<std::string> messages = errors.Take();
    ASSERT_EQ(messages.size(), 1u);
    // rfind limited to position 0 returns 0 exactly when the message starts with this text; what
    // follows the name is left open.
    EXPECT_EQ(messages[0].rfind("Failed to create thread 'Huge'", 0), 0u) << messages[0];

    // Joining it must not block nor report.
    thread.WaitForExit();
    EXPECT_TRUE(errors.Empty());

    EXPECT_FALSE(thread.Run(nullptr, nullptr));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(errors.Take(), std::vector<std::string>{"Thread 'Huge' has no entry function"});
}

TEST(ThreadTest, WaitForExitOnANeverStartedThreadDoesNothing)
{
    ErrorCapture errors;
    Thread thread;
    // The argument asks for a quit, yet with no thread to stop the request is not recorded.
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitRequested());
    EXPECT_TRUE(errors.Empty());
}

TEST(ThreadTest, QuitRequestEndsAPollingBodyAndTheThreadCanRunAgain)
{
    Thread thread;
    // The second pass proves that Run clears the old request: the flag is still true after the
    // first join and must be false again once Run returns, or RunUntilQuit would end at once.
    for (int run = 0; run < 2; ++run)
    {
        ASSERT_TRUE(thread.Run(RunUntilQuit, &thread));
        EXPECT_TRUE(thread.IsRunning());
        EXPECT_FALSE(thread.IsQuitRequested());
        thread.WaitForExit(true);
        EXPECT_TRUE(thread.IsQuitRequested());
        EXPECT_FALSE(thread.IsRunning());
    }
}

TEST(ThreadTest, StartingAnUnjoinedThreadAgainIsRefused)
{
    ErrorCapture errors;
    Thread thread;
    thread.SetName("Twice");
    ASSERT_TRUE(thread.Run(RunUntilQuit, &thread));
    // The refused call must leave the first thread alone, since the final WaitForExit(true) still
    // has to stop and join it.
    EXPECT_FALSE(thread.Run(RunUntilQuit, &thread));
    EXPECT_EQ(errors.Count("Thread 'Twice' is already started and has not been joined"), 1u);
    thread.WaitForExit(true);
}

TEST(ThreadTest, RunningClearsItselfWhenTheBodyReturns)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(ReturnArgument, nullptr));
    // The flag falls while the thread is still unjoined, so it can be polled; the join afterwards
    // is still needed.
    while (thread.IsRunning())
        sched_yield();
    thread.WaitForExit();
}

namespace
{
// The two flags order the steps between the threads. started holds the body back until Run has
// returned, and joined tells the test that handle is written and the failed join is over.
struct SelfJoin
{
    Thread thread;
    std::atomic<bool> started{false};
    std::atomic<bool> joined{false};
    pthread_t handle;
};

void* JoinSelf(void* data)
{
    SelfJoin* self = static_cast<SelfJoin*>(data);
    while (!self->started.load())
        sched_yield();
    // Stored before joined is set, since handle is not atomic and the test reads it once it sees
    // joined.
    self->handle = pthread_self();
    self->thread.WaitForExit();
    self->joined = true;
    return nullptr;
}
}

TEST(ThreadTest, JoiningItselfReportsBothMessagesInsteadOfBlocking)
{
    ErrorCapture errors;
    SelfJoin selfJoin;
    selfJoin.thread.SetName("Loop");
    ASSERT_TRUE(selfJoin.thread.Run(JoinSelf, &selfJoin));
    selfJoin.started = true;
    while (!selfJoin.joined.load())
        sched_yield();
    EXPECT_EQ(errors.Count("***Thread 'Loop' tried to join itself!***"), 1u);
    EXPECT_EQ(errors.Count("Error joining threads: 35"), 1u); // EDEADLK
    // The object forgot the handle after the failed join; finish the thread here.
    EXPECT_EQ(pthread_join(selfJoin.handle, nullptr), 0);
}

TEST(ThreadTest, PriorityBeforeRunIsIgnored)
{
    Thread thread;
    // A priority set before Run is dropped, neither stored nor applied at the start, so it has to
    // be set on a running thread.
    thread.SetPriority(kHighPriority);
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    ASSERT_TRUE(thread.Run(RunUntilQuit, &thread));
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    // While running the value is stored (the default policy's range may leave the
    // system priority unchanged).
    ErrorCapture errors;
    thread.SetPriority(kBelowNormalPriority);
    EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);
    EXPECT_TRUE(errors.Empty());
    thread.WaitForExit(true);
}

TEST(ThreadTest, ComputeOSPriority)
{
    // High gives the maximum, normal the default, low and unknown values the minimum. Below normal
    // lies halfway from the minimum to the default in integer division: a default of 50 over a
    // minimum of 1 gives 1 + 24 = 25.
    struct Case
    {
        int priority;
        int defaultOS;
        int minimum;
        int maximum;
        int expected;
    };
    const Case cases[] = {
        {kHighPriority, 10, 1, 99, 99},
        {kNormalPriority, 10, 1, 99, 10},
        {kBelowNormalPriority, 50, 1, 99, 25},   // 1 + 49 / 2
        {kBelowNormalPriority, 1, 1, 99, 1},     // default at the minimum keeps the minimum
        {kBelowNormalPriority, 0, 0, 0, 0},      // the default policy's 0..0 range
        {kBelowNormalPriority, -3, -10, 10, -7}, // -10 + 7 / 2
        {kBelowNormalPriority, 0, 1, 99, 1},     // 1 + (-1) / 2 truncates toward zero
        {kLowPriority, 10, 1, 99, 1},
        {3, 10, 1, 99, 1}, // no such priority: the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(Thread::ComputeOSPriority(c.priority, c.defaultOS, c.minimum, c.maximum), c.expected)
            << "priority " << c.priority << " default " << c.defaultOS;
}

TEST(ThreadTest, SleepSplitsWholeSecondsAndMicroseconds)
{
    struct Case
    {
        double seconds;
        long wholeSeconds;
        long microseconds;
    };
    // The part below a microsecond is cut off. Negative times and NaN become no sleep, and a time
    // too large is held at INT_MAX seconds with no microseconds.
    const Case cases[] = {
        {1.5, 1, 500000},
        {0.0, 0, 0},
        {0.25, 0, 250000},
        {3.0, 3, 0},
        {2.0000004, 2, 0}, // below a microsecond
        {-1.0, 0, 0},
        {NAN, 0, 0},
        {1e300, INT_MAX, 0},
    };
    for (const Case& c : cases)
    {
        // Starts at -1, a value no case expects, so an output left unwritten fails the check.
        long whole = -1;
        long micro = -1;
        Thread::SplitSleepSeconds(c.seconds, whole, micro);
        EXPECT_EQ(whole, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(micro, c.microseconds) << c.seconds;
    }
}

TEST(ThreadTest, SleepWaitsAtLeastTheTimeAsked)
{
    // The steady clock is not moved by changes to the system time. Only the lower bound is
    // checked, because the scheduler may wake the thread late.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    Thread::Sleep(0.02);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    Thread::Sleep(0.0);
    Thread::Sleep(-5.0);
}

TEST(MutexTest, IsLockedAnswersFalseOnTheOwnerAndTrueElsewhere)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Lock();
    // A false answer does not mean the mutex is free: the owner gets it while holding the lock, so
    // IsLocked tells whether another thread is in the way.
    EXPECT_FALSE(mutex.IsLocked());
    struct Probe
    {
        Mutex* mutex;
        bool locked;
    } probe = {&mutex, false};
    Thread thread;
    ASSERT_TRUE(thread.Run(
        [](void* data) -> void*
        {
            Probe* p = static_cast<Probe*>(data);
            p->locked = p->mutex->IsLocked();
            return nullptr;
        },
        &probe));
    thread.WaitForExit();
    EXPECT_TRUE(probe.locked);
    mutex.Unlock();
}
