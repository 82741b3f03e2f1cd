/*
 * Tests the counting, wake order and failure reports of Semaphore, and the mutual exclusion and
 * hand-over of SemaphoreLock. The ordering tests start one thread at a time, poll the waiting
 * count until that thread is queued, then signal or unlock and compare the recorded arrivals with
 * the start order. The exclusion tests have several threads increment a plain counter under the
 * lock and check the total after joining them. Data shared with the threads lives on the test's
 * stack, so it has to outlast the joins.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "Runtime/Concurrency/Semaphore.h"
#include "Runtime/Concurrency/Thread.h"
#include "tests/Runtime/Concurrency/ErrorCapture.h"

namespace
{
// Threads that record the order in which they got past a wait.
struct Arrivals
{
    std::mutex mutex;
    std::vector<int> order;

    void Record(int id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(id);
    }
    // Returns a copy made under the mutex, so a test can poll the order while other threads are
    // still recording.
    std::vector<int> Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return order;
    }
};

struct SemaphoreWaiter
{
    Semaphore* semaphore;
    Arrivals* arrivals;
    int id;
};

// A wait that reports failure leaves no entry, so it cannot pass for an arrival.
void* WaitThenRecord(void* data)
{
    SemaphoreWaiter* waiter = static_cast<SemaphoreWaiter*>(data);
    if (waiter->semaphore->WaitForSignal())
        waiter->arrivals->Record(waiter->id);
    return nullptr;
}

struct LockWaiter
{
    SemaphoreLock* lock;
    Arrivals* arrivals;
    int id;
};

void* LockThenRecord(void* data)
{
    LockWaiter* waiter = static_cast<LockWaiter*>(data);
    if (waiter->lock->Lock())
    {
        // Recorded while the lock is still held, so the order is the one in which the lock was
        // granted. After Unlock the next owner could record first.
        waiter->arrivals->Record(waiter->id);
        waiter->lock->Unlock();
    }
    return nullptr;
}

// A template because it polls both Semaphore and SemaphoreLock. It returns once at least count
// threads are queued and has no time limit, so the caller must already have started that many.
template <class T>
void WaitUntilWaiting(T& waitable, int count)
{
    while (waitable.GetWaitingThreadCount() < count)
        sched_yield();
}
}

// Both signals come before any wait, so each wait has one to use up and neither blocks. A
// semaphore that merged the two signals would hang on the second wait.
TEST(SemaphoreTest, CountsSignalsGivenBeforeTheWaits)
{
    Semaphore semaphore;
    EXPECT_TRUE(semaphore.Signal());
    EXPECT_TRUE(semaphore.Signal());
    EXPECT_TRUE(semaphore.WaitForSignal());
    EXPECT_TRUE(semaphore.WaitForSignal());
    EXPECT_EQ(semaphore.GetWaitingThreadCount(), 0);
}

TEST(SemaphoreTest, WakesWaitersInTheOrderTheyArrived)
{
    const int kWaiters = 4;
    Semaphore semaphore;
    Arrivals arrivals;
    SemaphoreWaiter waiters[kWaiters];
    Thread threads[kWaiters];
    // Start each waiter only once the previous one is queued, so arrival order is known.
    const int startOrder[kWaiters] = {2, 0, 3, 1};
    for (int i = 0; i < kWaiters; ++i)
    {
        // The start order differs from the index order, so waking by index would fail the test.
        // For i = 0 waiter 2 starts and the loop goes on at a waiting count of 1; for i = 1 waiter
        // 0 starts and the count must reach 2.
        int id = startOrder[i];
        waiters[id] = {&semaphore, &arrivals, id};
        ASSERT_TRUE(threads[id].Run(WaitThenRecord, &waiters[id]));
        WaitUntilWaiting(semaphore, i + 1);
    }
    for (int i = 0; i < kWaiters; ++i)
    {
        semaphore.Signal();
        // One signal lets exactly one waiter through, the oldest one.
        while (arrivals.Get().size() < static_cast<size_t>(i + 1))
            sched_yield();
        EXPECT_EQ(arrivals.Get()[i], startOrder[i]);
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(arrivals.Get(), std::vector<int>(startOrder, startOrder + kWaiters));
}

TEST(SemaphoreTest, OperationsOnADestroyedSemaphoreAreReportedAndTheWaitIsNotTakenAsASignal)
{
    // Declared before the semaphore and therefore destroyed after it, so anything the semaphore's
    // destructor reports is still captured.
    ErrorCapture errors;
    Semaphore semaphore;
    semaphore.Destroy();
    EXPECT_FALSE(semaphore.WaitForSignal());
    EXPECT_FALSE(semaphore.Signal());
    semaphore.Destroy();
    // One message per call, in call order: wait, signal, second Destroy. The first Destroy adds
    // none. 22 is EINVAL.
    EXPECT_EQ(errors.Take(), (std::vector<std::string>{
                                 "Failed to wait on a semaphore (errno:22)\n",
                                 "Failed to post to a semaphore (errno:22)\n",
                                 "Failed to close a semaphore (errno:22)\n",
                             }));
    // It can be created again.
    EXPECT_TRUE(semaphore.Create());
    EXPECT_TRUE(semaphore.Signal());
    EXPECT_TRUE(semaphore.WaitForSignal());
}

TEST(SemaphoreLockTest, WakesContendersOneAtATimeInArrivalOrder)
{
    const int kContenders = 3;
    SemaphoreLock lock;
    Arrivals arrivals;
    // Held by the test thread so that every contender has to queue.
    ASSERT_TRUE(lock.Lock());
    LockWaiter waiters[kContenders];
    Thread threads[kContenders];
    for (int id = 0; id < kContenders; ++id)
    {
        waiters[id] = {&lock, &arrivals, id};
        ASSERT_TRUE(threads[id].Run(LockThenRecord, &waiters[id]));
        WaitUntilWaiting(lock, id + 1);
    }
    EXPECT_TRUE(arrivals.Get().empty());
    // This single Unlock starts a chain: contender 0 records and unlocks, which lets contender 1
    // in, and then contender 2.
    lock.Unlock();
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(arrivals.Get(), (std::vector<int>{0, 1, 2}));
    // Free again: an uncontended lock takes no wait.
    EXPECT_TRUE(lock.Lock());
    EXPECT_EQ(lock.GetWaitingThreadCount(), 0);
    lock.Unlock();
}

TEST(SemaphoreLockTest, ExcludesUnderContention)
{
    struct Shared
    {
        SemaphoreLock lock;
        // Deliberately not atomic: just the lock protects it.
        long counter = 0;
    } shared;
    const int kThreads = 4;
    const int kIncrements = 5000;
    Thread threads[kThreads];
    for (Thread& thread : threads)
    {
        ASSERT_TRUE(thread.Run(
            [](void* data) -> void*
            {
                Shared* s = static_cast<Shared*>(data);
                for (int i = 0; i < kIncrements; ++i)
                {
                    s->lock.Lock();
                    // Read and write are separate steps, so two threads inside together could both
                    // read 10 and both store 11, leaving the total below 4 * 5000 = 20000.
                    long value = s->counter;
                    s->counter = value + 1;
                    s->lock.Unlock();
                }
                return nullptr;
            },
            &shared));
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(shared.counter, long(kThreads) * kIncrements);
}

TEST(SemaphoreLockTest, TryLockTakesOnlyAFreeLockAndNeverJumpsTheQueue)
{
    struct Holder
    {
        SemaphoreLock lock;
        std::atomic<bool> holding{false};
        std::atomic<bool> release{false};
    } holder;
    ASSERT_TRUE(holder.lock.TryLock());
    EXPECT_FALSE(holder.lock.TryLock()); // held, by this thread too: the lock is not recursive
    Thread thread;
    ASSERT_TRUE(thread.Run(
        [](void* data) -> void*
        {
            Holder* h = static_cast<Holder*>(data);
            if (h->lock.Lock())
            {
                h->holding = true;
                while (!h->release.load())
                    sched_yield();
                h->lock.Unlock();
            }
            return nullptr;
        },
        &holder));
    WaitUntilWaiting(holder.lock, 1);
    // The lock passes to the queued thread, even before it has woken up.
    holder.lock.Unlock();
    // Fails whether or not the queued thread has run yet: it either has been handed the lock or
    // already holds it, and it cannot let go before release is set. The check therefore does not
    // depend on timing.
    EXPECT_FALSE(holder.lock.TryLock());
    // Once holding is set the thread is past Lock, so the next TryLock meets a lock in active use
    // and not just one handed over.
    while (!holder.holding.load())
        sched_yield();
    EXPECT_FALSE(holder.lock.TryLock());
    holder.release = true;
    // Joining first guarantees that the thread's Unlock is done before the lock is expected to be
    // free.
    thread.WaitForExit();
    EXPECT_TRUE(holder.lock.TryLock());
    holder.lock.Unlock();
}

TEST(SemaphoreLockTest, TryLockAndLockExcludeEachOther)
{
    struct Shared
    {
        SemaphoreLock lock;
        long counter = 0;
    } shared;
    const int kThreads = 4;
    const int kIncrements = 5000;
    Thread threads[kThreads];
    // Threads 0 and 2 take the TryLock path, 1 and 3 the Lock path. The unary + turns each lambda
    // into a plain function pointer, giving both arms of the conditional one type.
    for (int t = 0; t < kThreads; ++t)
    {
        // Half the threads spin on TryLock, half wait in Lock.
        ASSERT_TRUE(threads[t].Run(
            t % 2 == 0 ? +[](void* data) -> void*
            {
                Shared* s = static_cast<Shared*>(data);
                for (int i = 0; i < kIncrements; ++i)
                {
                    while (!s->lock.TryLock())
                        sched_yield();
                    long value = s->counter;
                    s->counter = value + 1;
                    s->lock.Unlock();
                }
                return nullptr;
            }
                       : +[](void* data) -> void*
            {
                Shared* s = static_cast<Shared*>(data);
                for (int i = 0; i < kIncrements; ++i)
                {
                    s->lock.Lock();
                    long value = s->counter;
                    s->counter = value + 1;
                    s->lock.Unlock();
                }
                return nullptr;
            },
            &shared));
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    // An increment lost between the two ways of locking would leave this below 20000.
    EXPECT_EQ(shared.counter, long(kThreads) * kIncrements);
}
