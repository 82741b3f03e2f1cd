#pragma once
// Counting semaphore that wakes its waiters in the order they arrived, and the
// lock built on it that costs one atomic operation when nobody contends.
#include <pthread.h>

#include <atomic>

// Waiters queue up in arrival order and each is handed exactly one signal, so the
// wake order is first-in-first-out (kernel semaphores do not promise that).
// Every operation reports its own failure; a failed wait answers false and has
// taken no signal.
class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Creates the semaphore with count 0; done by the constructor.
    bool Create();
    void Destroy();
    bool IsCreated() const { return m_Created; }

    // Adds one to the count, or hands the signal to the longest-waiting thread.
    bool Signal();
    // Blocks until a signal is available and takes it. False only on failure.
    bool WaitForSignal();

    // Threads blocked in WaitForSignal right now (diagnostics and tests).
    int GetWaitingThreadCount();

private:
    struct Waiter;

    pthread_mutex_t m_Mutex;
    Waiter* m_Head = nullptr;
    Waiter* m_Tail = nullptr;
    unsigned m_Count = 0;
    int m_WaitingCount = 0;
    bool m_Created = false;
};

// Non-recursive lock: the counter says how many threads hold or want it; only
// contenders touch the semaphore, which lets them in one at a time in arrival order.
class SemaphoreLock
{
public:
    SemaphoreLock() = default;
    SemaphoreLock(const SemaphoreLock&) = delete;
    SemaphoreLock& operator=(const SemaphoreLock&) = delete;

    // True when the lock is held; false only when waiting for it failed (reported).
    bool Lock();
    // Takes the lock only when nobody holds or wants it; never waits.
    bool TryLock()
    {
        int expected = 0;
        return m_Counter.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void Unlock();

    int GetWaitingThreadCount() { return m_Semaphore.GetWaitingThreadCount(); }

private:
    std::atomic<int> m_Counter{0};
    Semaphore m_Semaphore;
};
