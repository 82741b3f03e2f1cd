/*
 * Numbers the refreshes from the moment a link joins its run loop and schedules firings by number,
 * turning numbers into times only when asked. The loop reads the next firing time and calls back
 * when it is due; each firing sets the next number.
 */
#include "platform/uikit/CADisplayLink.h"

#include <algorithm>

#include "platform/uikit/RunLoop.h"

namespace
{
const int64_t kNanosecondsPerSecond = 1000000000;
}

CADisplayLink::CADisplayLink(std::function<void(CADisplayLink&)> action)
    : m_Action(std::move(action)), m_RunLoop(nullptr), m_FrameInterval(1), m_Paused(false), m_Origin(0),
      m_NextIndex(1), m_LastIndex(-1), m_Timestamp(0)
{
}

CADisplayLink::~CADisplayLink()
{
    Invalidate();
}

void CADisplayLink::AddToRunLoop(RunLoop& loop)
{
    if (m_RunLoop == &loop)
        return;
    Invalidate();
    m_RunLoop = &loop;
    m_Origin = loop.NowNanoseconds();
    m_NextIndex = 1;
    m_LastIndex = -1;
    loop.AddDisplayLink(this);
}

void CADisplayLink::Invalidate()
{
    if (m_RunLoop)
        m_RunLoop->RemoveDisplayLink(this);
    m_RunLoop = nullptr;
}

void CADisplayLink::SetFrameInterval(int interval)
{
    m_FrameInterval = std::max(interval, 1);
    // Counts from the last firing: after refresh 10, an interval of 3 gives 13, or the next
    // refresh if 13 has passed.
    if (m_RunLoop && m_LastIndex >= 0)
        m_NextIndex = std::max(m_LastIndex + m_FrameInterval, RefreshIndexAtOrAfter(m_RunLoop->NowNanoseconds()));
}

void CADisplayLink::SetPaused(bool paused)
{
    if (m_Paused && !paused && m_RunLoop)
        m_NextIndex = std::max(m_NextIndex, RefreshIndexAtOrAfter(m_RunLoop->NowNanoseconds()));
    m_Paused = paused;
}

int64_t CADisplayLink::RefreshTime(int64_t index) const
{
    // Multiplying before dividing keeps rounding from adding up: refresh 1 is at 16,666,666 ns,
    // refresh 60 at exactly one second.
    return m_Origin + index * kNanosecondsPerSecond / kRefreshesPerSecond;
}

int64_t CADisplayLink::RefreshIndexAtOrAfter(int64_t time) const
{
    if (time <= m_Origin)
        return 0;
    return ((time - m_Origin) * kRefreshesPerSecond + kNanosecondsPerSecond - 1) / kNanosecondsPerSecond;
}

int64_t CADisplayLink::NextFireTime() const
{
    if (m_Paused || !m_RunLoop)
        return kNoDeadline;
    return RefreshTime(m_NextIndex);
}

// With origin 0 and now at 40,000,000 ns, the latest refresh passed is 2. State is updated before
// the action runs, so the action can change the interval or pause.
void CADisplayLink::Fire(int64_t now)
{
    // A late turn fires once, for the latest refresh that has passed.
    int64_t index = std::max(m_NextIndex, RefreshIndexAtOrAfter(now + 1) - 1);
    m_LastIndex = index;
    m_Timestamp = RefreshTime(index);
    m_NextIndex = index + m_FrameInterval;
    if (m_Action)
        m_Action(*this);
}
