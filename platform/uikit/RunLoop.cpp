/*
 * Drives queued blocks and display links in turns on one thread, with other threads allowed to
 * hand in work. Dispatch and Stop change state under m_Mutex and then signal m_Wake, which is what
 * ends a wait inside RunOnce. The display-link list and the firing count are used without the
 * lock, so they belong to the thread that runs the loop.
 */
#include "platform/uikit/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/uikit/CADisplayLink.h"

int64_t MonotonicClock::NowNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before the multiplication so that the product is computed in 64 bits; 2 s and 5 ns
    // give 2000000005.
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

void MonotonicClock::WaitUntil(int64_t deadline, std::unique_lock<std::mutex>& lock, std::condition_variable& wake)
{
    if (deadline == kNoDeadline)
    {
        wake.wait(lock);
        return;
    }
    int64_t remaining = deadline - NowNanoseconds();
    // A deadline already reached returns at once. The wait may also end early, so callers must
    // look at their state again.
    if (remaining > 0)
        wake.wait_for(lock, std::chrono::nanoseconds(remaining));
}

RunLoop::RunLoop(RunLoopClock* clock) : m_Clock(clock), m_Stopped(false), m_FireCount(0)
{
    if (!m_Clock)
    {
        m_OwnClock = std::make_unique<MonotonicClock>();
        m_Clock = m_OwnClock.get();
    }
}

RunLoop::~RunLoop()
{
    // Links outlive the loop only by mistake; they must not point at it afterwards.
    std::vector<CADisplayLink*> links = m_DisplayLinks;
    // The copy keeps the iteration valid if invalidating a link takes it out of m_DisplayLinks.
    for (CADisplayLink* link : links)
        link->Invalidate();
}

// Never destroyed: threads left to the process's exit (the browser engine's) and pumps stopped
// by other statics' destructors still hand blocks to it while the exit handlers run.
RunLoop& RunLoop::Main()
{
    static RunLoop* s_Main = new RunLoop();
    return *s_Main;
}

void RunLoop::Dispatch(std::function<void()> block)
{
    // Calling an empty std::function would throw during the turn, so it is dropped here.
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Blocks.push_back(std::move(block));
    }
    m_Wake.notify_one();
}

bool RunLoop::RunOnce()
{
    std::deque<std::function<void()>> blocks;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Taking the whole queue lets the blocks run without the lock, so a block can call
        // Dispatch or Stop without deadlocking.
        blocks.swap(m_Blocks);
    }
    bool ran = !blocks.empty();
    for (std::function<void()>& block : blocks)
        block();

    // A link may remove itself or others while firing: walk a copy and skip the departed.
    const int64_t now = m_Clock->NowNanoseconds();
    std::vector<CADisplayLink*> links = m_DisplayLinks;
    for (CADisplayLink* link : links)
    {
        // Only the pointer's value is compared, so a link that has been removed is never
        // dereferenced.
        if (std::find(m_DisplayLinks.begin(), m_DisplayLinks.end(), link) == m_DisplayLinks.end())
            continue;
        if (link->NextFireTime() <= now)
        {
            ++m_FireCount;
            link->Fire(now);
            ran = true;
        }
    }
    if (ran)
        return true;

    // kNoDeadline is the largest int64_t, so any link's earlier time replaces it, and with no
    // links the wait is open-ended.
    int64_t deadline = kNoDeadline;
    for (CADisplayLink* link : m_DisplayLinks)
        deadline = std::min(deadline, link->NextFireTime());
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Checked under the same lock that the wait releases: a block or stop arriving since the queue
    // was swapped is seen here, and a later one wakes the wait.
    if (m_Blocks.empty() && !m_Stopped)
        m_Clock->WaitUntil(deadline, lock, m_Wake);
    return false;
}

void RunLoop::Run()
{
    while (!IsStopped())
        RunOnce();
}

void RunLoop::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopped = true;
    }
    m_Wake.notify_all();
}

bool RunLoop::IsStopped() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Stopped;
}

// Blocks already taken by the turn in progress are not counted.
bool RunLoop::HasPendingBlocks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_Blocks.empty();
}

void RunLoop::AddDisplayLink(CADisplayLink* link)
{
    // Registering a link twice has no effect, so it fires at most once a turn.
    if (std::find(m_DisplayLinks.begin(), m_DisplayLinks.end(), link) == m_DisplayLinks.end())
        m_DisplayLinks.push_back(link);
}

void RunLoop::RemoveDisplayLink(CADisplayLink* link)
{
    m_DisplayLinks.erase(std::remove(m_DisplayLinks.begin(), m_DisplayLinks.end(), link), m_DisplayLinks.end());
}

// The block is queued even when called on the main thread; it never runs before this returns
// there.
void DispatchMainAsync(std::function<void()> block)
{
    RunLoop::Main().Dispatch(std::move(block));
}
