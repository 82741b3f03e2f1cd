/*
 * Keeps a game clock, a fixed-step clock and an active copy of one of them, which the general time
 * getters read. Update counts a frame and moves game time on by a captured, nominal or measured
 * step, mostly through SetTime. StepFixedTime then brings the fixed clock up to game time, one
 * step per call, and switches the active copy so that code run between calls sees fixed time. The
 * setters and CheckConsistency keep the fixed step, its upper limit and the scale in range.
 */
#include "Runtime/Scene/TimeManager.h"

#include <cmath>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace
{
const float kMinimumFixedDelta = 0.0001f;
const float kMaximumFixedDelta = 10.0f;
const float kNominalStep = 0.02f;


void RegisterTimeManager()
{
    EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(TimeManager::kClassId, GlobalGameManager::kClassId, "TimeManager", sizeof(TimeManager),
                  &ProduceObjectOf<TimeManager>, false);
}

// NaN fails both comparisons and comes back unchanged, so callers test for it first.
float ClampFixedDelta(float value)
{
    return value < kMinimumFixedDelta ? kMinimumFixedDelta : (value > kMaximumFixedDelta ? kMaximumFixedDelta : value);
}
}

float GuardedReciprocal(float x)
{
    return x > 1e-5f ? 1.0f / x : 1.0f;
}

TimeManager* GetTimeManagerPtr()
{
    return GetManagerFromTable<TimeManager>(kTimeManager);
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

void RegisterTimeManagerClass()
{
    AddClassRegistration(TimeManager::kClassId, &RegisterTimeManager);
}

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

TimeManager::TimeManager(MemoryLabel label, int mode)
    : GlobalGameManager(label, mode), m_FirstFrame(true), m_ResetFrame(true), m_FirstFixedFrame(true), m_FrameCount(0),
      m_RenderFrameCount(0), m_CaptureFramerate(0), m_ZeroTime(0.0), m_RealtimeStartup(0.0), m_LevelLoadOffset(0.0),
      m_UnscaledTime(0.0), m_UnscaledDeltaTime(0.0), m_InFixedStep(false), m_TimeScale(1.0f),
      m_MaximumTimestep(0.33333334f)
{
    // Must be set before ResetTime, which divides by this step; the record's default is zero.
    m_FixedTime.deltaTime = kNominalStep;
    m_FixedTime.smoothDeltaTime = kNominalStep;
    ResetTime();
}

void TimeManager::OnAfterLoad(int)
{
    // Stored data holds the step alone, so the values derived from it are rebuilt here.
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    // NaN read from a file would survive a plain clamp; it falls back to the default step.
    if (std::isnan(m_FixedTime.deltaTime))
        m_FixedTime.deltaTime = kNominalStep;
    m_FixedTime.deltaTime = ClampFixedDelta(m_FixedTime.deltaTime);
    // Written as a negation so that a NaN limit is replaced too. The step is clamped first because
    // it serves as the lower bound here.
    if (!(m_MaximumTimestep >= m_FixedTime.deltaTime))
        m_MaximumTimestep = m_FixedTime.deltaTime;
    // A stored scale that the setter would refuse (NaN, negative, above 100) would stall the
    // frame loop; it falls back to normal speed.
    if (!(m_TimeScale >= 0.0f && m_TimeScale <= 100.0f))
    {
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
        m_TimeScale = 1.0f;
    }
}

void TimeManager::SetTime(double time)
{
    TimeRecord& t = m_DynamicTime;
    t.lastTime = t.currentTime;
    t.currentTime = time;
    t.deltaTime = static_cast<float>(time - t.lastTime);
    t.invDeltaTime = GuardedReciprocal(t.deltaTime);
    // The weight climbs from 0 towards 1: 0.2, 0.36 and so on. The factor is therefore 1 on the
    // first call, which takes the delta outright, then about 0.56, and settles at 0.2.
    t.smoothingWeight = t.smoothingWeight * 0.8f + 0.2f;
    const float factor = 0.2f / t.smoothingWeight;
    t.smoothDeltaTime = (1.0f - factor) * t.smoothDeltaTime + factor * t.deltaTime;
    m_ActiveTime = m_DynamicTime;
    // Moves the origin so that the clock minus m_ZeroTime equals game time again. Without this,
    // time cut off by the maximum step would return in the next frame.
    m_ZeroTime = GetMonotonicSeconds() - time;
}

void TimeManager::ResetTime()
{
    m_DynamicTime.currentTime = 0.0;
    m_DynamicTime.lastTime = 0.0;
    if (IsWorldPlaying())
    {
        m_DynamicTime.deltaTime = kNominalStep;
        m_DynamicTime.invDeltaTime = 50.0f;
    }
    else
    {
        m_DynamicTime.deltaTime = 0.0f;
        m_DynamicTime.invDeltaTime = 0.0f;
    }
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;
    m_FixedTime.currentTime = 0.0;
    m_FixedTime.lastTime = 0.0;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_ActiveTime = m_DynamicTime;
    m_FirstFrame = true;
    m_ResetFrame = true;
    m_FirstFixedFrame = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    const double now = GetMonotonicSeconds();
    m_ZeroTime = now;
    m_RealtimeStartup = now;
    m_CaptureFramerate = 0;
    m_UnscaledTime = 0.0;
    m_UnscaledDeltaTime = 0.0;
    m_LevelLoadOffset = 0.0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    if (m_CaptureFramerate > 0)
    {
        // Independent of the real clock: at 25 captured frames and scale 0.5, game time gains 0.02
        // and unscaled time 0.04.
        SetTime(m_DynamicTime.currentTime + (1.0 / m_CaptureFramerate) * m_TimeScale);
        // Unscaled time steps by one captured frame as well. Left alone it would stand still at
        // its reset value for the whole captured run: scroll inertia and springs, fades that
        // ignore the time scale, caret blinks and click intervals would never advance.
        m_UnscaledDeltaTime = 1.0 / m_CaptureFramerate;
        m_UnscaledTime += m_UnscaledDeltaTime;
        return;
    }
    // ResetTime and OnLevelLoaded set both flags, so one frame leaves time alone and the next
    // takes a nominal step. The SetTime call there moves the origin, which keeps loading time out
    // of game time.
    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        return;
    }
    if (m_ResetFrame)
    {
        m_ResetFrame = false;
        SetTime(m_DynamicTime.currentTime + m_TimeScale * kNominalStep);
        // Clearing the weight in both copies keeps the nominal step out of the average; the next
        // measured delta replaces it.
        m_ActiveTime.smoothingWeight = 0.0f;
        m_DynamicTime.smoothingWeight = 0.0f;
        return;
    }
    const double now = GetMonotonicSeconds();
    m_UnscaledDeltaTime = (now - m_RealtimeStartup) - m_UnscaledTime;
    m_UnscaledTime = now - m_RealtimeStartup;

    const double elapsed = (now - m_ZeroTime) - m_DynamicTime.currentTime;
    // The limit applies to real time before scaling: a one-second stall with limit 0.33 and scale
    // 2 advances game time by about 0.67.
    if (elapsed > m_MaximumTimestep)
    {
        SetTime(m_DynamicTime.currentTime + static_cast<double>(m_MaximumTimestep) * m_TimeScale);
    }
    else if (elapsed < 1e-5)
    {
        SetTime(m_DynamicTime.currentTime + 1e-5 * m_TimeScale);
    }
    else if (std::fabs(m_TimeScale - 1.0f) <= 1e-6f)
    {
        // At normal speed the time comes straight from the clock and m_ZeroTime stays put, so
        // repeated shifts of the origin add no drift.
        TimeRecord& t = m_DynamicTime;
        const double time = now - m_ZeroTime;
        t.lastTime = t.currentTime;
        t.currentTime = time;
        t.deltaTime = static_cast<float>(time - t.lastTime);
        t.invDeltaTime = GuardedReciprocal(t.deltaTime);
        t.smoothingWeight = t.smoothingWeight * 0.8f + 0.2f;
        const float factor = 0.2f / t.smoothingWeight;
        t.smoothDeltaTime = (1.0f - factor) * t.smoothDeltaTime + factor * t.deltaTime;
        m_ActiveTime = m_DynamicTime;
    }
    else
    {
        SetTime(m_DynamicTime.currentTime + elapsed * m_TimeScale);
    }
}

// Call until it answers false. With step 0.02 and game time 0.05 after a reset, three calls answer
// true at 0, 0.02 and 0.04; the fourth restores the game clock. The first call answers true even
// when game time is shorter than one step.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.currentTime + m_FixedTime.deltaTime;
    if (next > m_DynamicTime.currentTime)
    {
        if (!m_FirstFixedFrame)
        {
            m_ActiveTime = m_DynamicTime;
            m_InFixedStep = false;
            return false;
        }
        m_FixedTime.lastTime = m_FixedTime.currentTime;
    }
    else
    {
        m_FixedTime.lastTime = m_FixedTime.currentTime;
        if (!m_FirstFixedFrame)
            m_FixedTime.currentTime = next;
    }
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedFrame = false;
    return true;
}

void TimeManager::OnLevelLoaded()
{
    // Game time runs on; the offset alone makes the time since level load start at zero.
    m_LevelLoadOffset = -m_DynamicTime.currentTime;
    m_FirstFrame = true;
    m_ResetFrame = true;
}

bool TimeManager::SetTimeScale(float scale)
{
    if (!(scale >= 0.0f && scale <= 100.0f))
    {
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
        return false;
    }
    m_TimeScale = scale;
    return true;
}

bool TimeManager::SetFixedDeltaTime(float fixedDeltaTime)
{
    // A NaN step would pass the clamp unchanged and stall or flood the fixed-step loop.
    if (std::isnan(fixedDeltaTime))
    {
        ErrorString("Time.fixedDeltaTime must be a number.");
        return false;
    }
    const float value = ClampFixedDelta(fixedDeltaTime);
    m_FixedTime.deltaTime = value;
    m_FixedTime.smoothDeltaTime = value;
    m_FixedTime.invDeltaTime = 1.0f / value;
    // Raises the limit with the step, so one full fixed step still fits into a frame.
    if (m_MaximumTimestep < value)
        m_MaximumTimestep = value;
    return true;
}

void TimeManager::SetMaximumDeltaTime(float maximumDeltaTime)
{
    m_MaximumTimestep = maximumDeltaTime > m_FixedTime.deltaTime ? maximumDeltaTime : m_FixedTime.deltaTime;
}
