#pragma once
// A timer locked to the display's refresh (60 per second): it fires on every
// n-th refresh while it is not paused. A firing that comes late skips the
// refreshes it missed, and a link resumed after its time fires at the next
// refresh, so frames never pile up.
#include <cstdint>
#include <functional>

class RunLoop;

class CADisplayLink
{
public:
    static constexpr int64_t kRefreshesPerSecond = 60;

    explicit CADisplayLink(std::function<void(CADisplayLink&)> action);
    // Leaves its run loop.
    ~CADisplayLink();
    CADisplayLink(const CADisplayLink&) = delete;
    CADisplayLink& operator=(const CADisplayLink&) = delete;

    // Joins the loop; the first firing is at the next refresh. A link is in
    // at most one loop.
    void AddToRunLoop(RunLoop& loop);
    void Invalidate();

    // Refreshes per firing; values below 1 count as 1.
    void SetFrameInterval(int interval);
    int GetFrameInterval() const { return m_FrameInterval; }

    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused; }

    // Time of the refresh of the last firing (0 before the first), nanoseconds
    // of the loop's clock.
    int64_t GetTimestamp() const { return m_Timestamp; }

    // Time of the refresh with the given number, counted from joining the loop.
    int64_t RefreshTime(int64_t index) const;

private:
    friend class RunLoop;
    // The next firing time, kNoDeadline while paused or outside a loop.
    int64_t NextFireTime() const;
    void Fire(int64_t now);
    // The first refresh at or after the time.
    int64_t RefreshIndexAtOrAfter(int64_t time) const;

    std::function<void(CADisplayLink&)> m_Action;
    RunLoop* m_RunLoop;
    int m_FrameInterval;
    bool m_Paused;
    int64_t m_Origin;
    int64_t m_NextIndex;
    int64_t m_LastIndex;
    int64_t m_Timestamp;
};
