#pragma once
// The protocol client's process-wide worker pool, the one-second timer with its
// observers, the scheduler of timed tasks it drives, and the whole-second clock that
// sessions use for idle measurements.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Game::QNET
{
// Anything the pool can run.
class Task
{
public:
    virtual ~Task() = default;
    virtual void Run() = 0;
};
using TaskPtr = std::shared_ptr<Task>;

// A task made from a function, for timed tasks and tests.
TaskPtr MakeTask(std::function<void()> body);

class ThreadPool
{
public:
    static void AddTask(TaskPtr task);
    // Starts one more worker; writes its number to the console.
    static void CreateThread();
    static void RequestExit();
    static void RequestExitAll();
    static int32_t GetThreadCount();
    // At exit, before the engine's memory is torn down: every worker ends after the task it is
    // running (at once when idle) and is waited for. Queued tasks stay queued.
    static void JoinAll();
    // Queued tasks not yet taken by a worker (tests).
    static size_t QueuedCount();
};

class ObserverList;
class Observer
{
public:
    virtual ~Observer() = default;
    virtual void Update(ObserverList* observable, void* argument) = 0;
};

class ObserverList
{
public:
    virtual ~ObserverList() = default;
    // A null observer is an argument error (std::invalid_argument).
    void AddObserver(Observer* observer);
    void RemoveObserver(Observer* observer);
    void RemoveAll();
    bool HasChanged();
    int32_t CountObservers();
    void SetChanged();
    // When changed: clears the flag and calls every observer, last added first, outside the lock.
    void Notify(void* argument = nullptr);

private:
    std::mutex m_Lock;
    std::vector<Observer*> m_Observers;
    bool m_Changed = false;
};

// The one-second timer. Its system timer thread starts with the instance unless the
// process asked for a hand-driven timer first (tests tick it with Fire).
class Timer : public ObserverList
{
public:
    static Timer& Instance();
    // Before first use: no system timer; Fire is called by hand.
    static void UseManualTicks(bool manual);
    // One firing: set changed, notify with no argument.
    void Fire();
    void Stop();
    // At exit: stops the system timer thread, if the timer was ever built, and waits for it.
    static void StopAndJoin();

private:
    Timer();
    std::thread m_Thread;
    std::mutex m_StopLock;
    std::condition_variable m_StopSignal;
    bool m_Stopped = false;
};

class TaskScheduler : public Observer
{
public:
    static TaskScheduler& Instance();
    // Queued on the pool at the tick when the counter reaches counter + delay (next tick for 0 or less).
    void AddTask(TaskPtr task, int32_t delaySeconds);
    void Update(ObserverList* observable, void* argument) override;
    int32_t Elapsed();

private:
    TaskScheduler();
    std::mutex m_Lock;
    std::map<int64_t, std::vector<TaskPtr>> m_Due;
    int32_t m_Counter = 0;
};

// Whole seconds since 1970-01-01 UTC, truncated.
class Clock
{
public:
    Clock();
    explicit Clock(int64_t start);
    int64_t Elapsed() const;
    int64_t Reset();
    int64_t Start() const { return m_Start; }

    static int64_t Now();
    // Tests replace the source of "now"; null restores the system clock.
    static void SetNowSource(std::function<int64_t()> source);

private:
    int64_t m_Start;
};
} // namespace Game::QNET
