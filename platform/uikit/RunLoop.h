#pragma once
// The main thread's run loop: blocks dispatched to the main queue (from any
// thread) and the display links registered with it, driven turn by turn. Time
// comes from a clock object so that tests can drive the loop without sleeping.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CADisplayLink;

inline constexpr int64_t kNoDeadline = INT64_MAX;

class RunLoopClock
{
public:
    virtual ~RunLoopClock() = default;
    // Monotonic time in nanoseconds.
    virtual int64_t NowNanoseconds() = 0;
    // Returns at the deadline (never for kNoDeadline) or earlier when the
    // condition is notified; the lock is held on entry and on return.
    virtual void WaitUntil(int64_t deadline, std::unique_lock<std::mutex>& lock, std::condition_variable& wake) = 0;
};

// CLOCK_MONOTONIC, waiting on the condition variable.
class MonotonicClock : public RunLoopClock
{
public:
    int64_t NowNanoseconds() override;
    void WaitUntil(int64_t deadline, std::unique_lock<std::mutex>& lock, std::condition_variable& wake) override;
};

class RunLoop
{
public:
    // Null: the monotonic clock. The clock must outlive the loop.
    explicit RunLoop(RunLoopClock* clock = nullptr);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main run loop (monotonic clock).
    static RunLoop& Main();

    // Queues a block for a later turn; safe from any thread. Blocks queued
    // while a turn runs its blocks wait for the next turn.
    void Dispatch(std::function<void()> block);

    // One turn: the blocks queued before it, then every display link that is
    // due. When neither ran, waits until the next display link is due or a
    // block arrives. Answers whether anything ran.
    bool RunOnce();
    // Turns until Stop.
    void Run();
    // Ends Run after the current turn, and every later Run at once; safe from any thread.
    void Stop();
    bool IsStopped() const;

    bool HasPendingBlocks() const;
    // Number of display-link firings since the loop was made.
    uint64_t GetDisplayLinkFireCount() const { return m_FireCount; }

    int64_t NowNanoseconds() { return m_Clock->NowNanoseconds(); }

private:
    friend class CADisplayLink;
    void AddDisplayLink(CADisplayLink* link);
    void RemoveDisplayLink(CADisplayLink* link);

    std::unique_ptr<RunLoopClock> m_OwnClock;
    RunLoopClock* m_Clock;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Blocks;
    bool m_Stopped;
    // Touched on the main thread only.
    std::vector<CADisplayLink*> m_DisplayLinks;
    uint64_t m_FireCount;
};

// Queues a block on the main queue (the main run loop).
void DispatchMainAsync(std::function<void()> block);
