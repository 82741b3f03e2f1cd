// Animation states: one clip's playback on a legacy Animation component, with its time and
// wrapping, speed, fades, mixing transforms and the clip events fired as its time passes.
#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationInternal.h"
#include "Runtime/Scene/Transform.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace AnimationUnit
{
// Advances one clip's playback and reports when it ends. UpdateTime moves m_Time, which runs on
// unwrapped in double, derives m_WrappedTime for evaluating curves, fires the events passed on the
// way and then runs the fades, which may stop the state. m_CursorState connects these parts:
// jumps, stops and reversals ask for a new seek through it, and FireEventsUpTo reads it after each
// handler to learn what the handler did. Clip and state point at each other, so a change of the
// link has to reach both sides.
constexpr float kFinalSampleWeight = 0.0001001f;

AnimationState::ReleaseManagedWrapperFunction g_ReleaseManagedWrapper = nullptr;
} // namespace AnimationUnit

using namespace AnimationUnit;

float WrapAnimationTime(std::pair<float, float> range, int wrapMode, float t)
{
    const float start = range.first;
    const float stop = range.second;
    if (t >= stop)
    {
        if (wrapMode == kWrapOnce || wrapMode == kWrapClampHold)
            return stop;
    }
    else if (t < start)
    {
        if (wrapMode == kWrapOnce || wrapMode == kWrapClampHold)
            return start;
    }
    else
        return t;
    // Modes that neither clamp nor repeat give the time back unchanged, even outside the range.
    if (wrapMode != kWrapLoop && wrapMode != kWrapPingPong)
        return t;
    const float length = stop - start;
    // A range too short to divide by holds its start (and never yields NaN).
    if (!(length >= 1e-6f))
        return start;
    // The floor keeps the remainder positive for times before the start too. In a loop from 1 to
    // 3, t = 6 has u = 5 and wraps to 1 + (5 - 4) = 2, and t = 0 has u = -1 and wraps to 1 + (-1 +
    // 2) = 2.
    const float u = t - start;
    if (wrapMode == kWrapLoop)
    {
        // A float remainder may round up onto the stop; a loop never shows its stop time.
        const float wrapped = start + (u - length * std::floor(u / length));
        return wrapped < stop && wrapped >= start ? wrapped : start;
    }
    // One period goes there and back, so it is twice the length. For a range of 0 to 2, t = 3
    // gives m = 3 and 2 - |3 - 2| = 1, on the way back.
    const float d = 2.0f * length;
    const float m = u - d * std::floor(u / d);
    return start + (length - std::fabs(m - length));
}

AnimationState::~AnimationState()
{
    // Takes this state out of the clip's list, which would otherwise keep a pointer to freed
    // memory.
    UnlinkFromClip();
    m_MixingTransforms.clear();
    if (m_ManagedHandle != 0 && g_ReleaseManagedWrapper != nullptr)
        g_ReleaseManagedWrapper(*this);
    // Cleared after the callback, so that the callback can still read the handle.
    m_ManagedHandle = 0;
}

void AnimationState::SetReleaseManagedWrapperFunction(ReleaseManagedWrapperFunction function)
{
    g_ReleaseManagedWrapper = function;
}

AnimationState::ReleaseManagedWrapperFunction AnimationState::GetReleaseManagedWrapperFunction()
{
    return g_ReleaseManagedWrapper;
}

void AnimationState::LinkToClip(AnimationClip* clip)
{
    // Linking the same clip again must not add a second entry to its list. Linking null just
    // unlinks.
    if (clip == m_Clip)
        return;
    UnlinkFromClip();
    if (clip == nullptr)
        return;
    clip->GetPlayingStates().push_back(this);
    m_Clip = clip;
}

void AnimationState::UnlinkFromClip()
{
    if (m_Clip == nullptr)
        return;
    std::vector<AnimationState*>& states = m_Clip->GetPlayingStates();
    states.erase(std::remove(states.begin(), states.end(), this), states.end());
    m_Clip = nullptr;
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, int wrapMode, double currentTime, bool isClone)
{
    LinkToClip(clip);
    m_Range = clip != nullptr ? clip->GetRange() : std::make_pair(0.0f, 1.0f);
    m_Name = name;
    m_Flags = isClone ? kIsClone : 0;
    m_Weight = 0.0f;
    m_Time = 0.0;
    m_LastGlobalTime = currentTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_EffectiveSpeed = 1.0f;
    m_FadeOutLength = 0.0f;
    m_BlendMode = kBlendWeighted;
    m_DirtyMask = 3;
    m_EventCursor = -1;
    m_CursorState = kCursorSeek;
    // Has to follow the range, time and speed set above, because it works out the wrapped time and
    // the stop time from them.
    SetWrapMode(wrapMode);
    m_WrappedTime = WrapAnimationTime(m_Range, m_WrapMode, 0.0f);
}

void AnimationState::RefreshClip()
{
    m_Range = m_Clip != nullptr ? m_Clip->GetRange() : std::make_pair(0.0f, 1.0f);
    // A stop time kept from the old range would end the state at the clip's former length.
    UpdateStopTime();
    // The curve slots hold pointers into the clip's curves, which may have moved or gone after a
    // change.
    m_DirtyMask |= kDirtyRebind;
}

void AnimationState::OnClipChanged(AnimationClip* clip, std::vector<AnimationState*>& states)
{
    if (clip != nullptr)
    {
        for (AnimationState* state : states)
            state->RefreshClip();
        return;
    }
    // The clip is going away: its states forget it and contribute nothing from now on.
    const std::vector<AnimationState*> linked = states;
    // UnlinkFromClip isn't used here: it would edit the clip's list once per state. The pointers
    // are dropped directly and the list is emptied at the end.
    for (AnimationState* state : linked)
    {
        state->m_Clip = nullptr;
        state->m_DirtyMask |= kDirtyRebind;
    }
    states.clear();
}

void AnimationState::AddMixingTransform(Transform* transform, bool recursive)
{
    // The id is kept instead of the pointer, so a transform destroyed later just stops matching.
    // Null is stored as id 0.
    const int32_t id = transform != nullptr ? transform->GetInstanceID() : 0;
    m_MixingTransforms.emplace(id, recursive);
    m_DirtyMask |= kDirtyRebind;
}

bool AnimationState::RemoveMixingTransform(Transform* transform)
{
    const int32_t id = transform != nullptr ? transform->GetInstanceID() : 0;
    m_DirtyMask |= kDirtyRebind;
    if (m_MixingTransforms.erase(id) != 0)
        return true;
    ErrorString(FormatString("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. You "
                             "can only remove transforms that have been added through AddMixingTransform",
                             transform != nullptr ? transform->GetName() : ""));
    return false;
}

bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    // An empty list means no restriction. A list whose transforms have all been destroyed isn't
    // empty and admits nothing.
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& [id, recursive] : m_MixingTransforms)
    {
        if (recursive)
        {
            // A recursive entry admits the transform itself and everything below it; a
            // non-recursive one admits only the transform with that id.
            const Transform* mixing = dynamic_cast<Transform*>(FindObjectByInstanceId(id));
            if (mixing != nullptr && (mixing == &transform || transform.IsChildOf(mixing)))
                return true;
        }
        else if (id == transform.GetInstanceID())
            return true;
    }
    return false;
}

void AnimationState::SetTime(float t)
{
    // The time is stored as given and only the wrapped time is brought into the range. The seek
    // makes the next update place the cursor at the new time, so events jumped over don't fire.
    m_Time = t;
    m_WrappedTime = WrapAnimationTime(m_Range, m_WrapMode, t);
    m_CursorState = kCursorSeek;
}

namespace AnimationUnit
{
int SpeedSign(float speed) { return speed > 0.0f ? 1 : speed < 0.0f ? -1 : 0; }
} // namespace AnimationUnit

void AnimationState::SetSpeed(float speed)
{
    if (m_CursorState == kCursorPaused)
    {
        // Speed 0 leaves a paused state paused, with the cursor still on the event that paused it.
        if (speed != 0.0f)
        {
            // Resumes after the event a handler paused on, without firing it again. In ping-pong
            // an odd cycle runs backwards through the events.
            bool forward = speed > 0.0f;
            const double span = static_cast<double>(m_Range.second) - m_Range.first;
            if (m_WrapMode == kWrapPingPong && span >= 1e-6)
            {
                // Numbers the cycle the time is in. Truncation goes towards zero, so negative
                // values are first lowered by almost 1: -0.25 becomes about -1.25 and then cycle
                // -1, which is odd.
                float c = static_cast<float>((m_Time - m_Range.first) / span);
                if (c < 0.0f)
                    c -= 0.99999994f;
                if (static_cast<int64_t>(c) % 2 != 0)
                    forward = !forward;
            }
            m_EventCursor += forward ? 1 : -1;
            m_CursorState = kCursorValid;
        }
    }
    else if (SpeedSign(speed) != SpeedSign(m_Speed))
        m_CursorState = kCursorSeek;
    // Stored only after the sign comparison above, which needs the old speed, and before
    // UpdateStopTime, which needs the new one.
    m_Speed = speed;
    m_EffectiveSpeed = speed;
    UpdateStopTime();
}

void AnimationState::UpdateStopTime()
{
    // Only these two modes end by themselves, at the end of the range the speed leads to. The
    // others get an infinite stop time that is never passed.
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce)
        m_StopTime = m_Speed < 0.0f ? m_Range.first : m_Range.second;
    else
        m_StopTime = m_Speed < 0.0f ? -kStateInfinity : kStateInfinity;
}

void AnimationState::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    m_WrappedTime = WrapAnimationTime(m_Range, wrapMode, static_cast<float>(m_Time));
    UpdateStopTime();
}

void AnimationState::SetEnabled(bool on, double currentTime)
{
    // Restarts the clock only on a real switch from off to on, so the time spent disabled isn't
    // played back in one step, and enabling a running state again loses no time.
    if (on && !IsEnabled())
        m_LastGlobalTime = currentTime;
    m_Flags = on ? (m_Flags | kEnabled) : (m_Flags & ~kEnabled);
}

void AnimationState::SetLayer(int layer)
{
    m_Layer = layer;
    m_DirtyMask |= kDirtySort;
}

void AnimationState::SetupFade(bool stopWhenDone, float targetWeight, float length)
{
    // Weight change per second: from 0.2 to 1 in 0.4 seconds is 2. Very short lengths get a huge
    // speed instead of a division by nearly zero.
    float speed = length > 0.001f ? (targetWeight - m_Weight) / length : (targetWeight - m_Weight) * 100000.0f;
    const bool sameTarget = (m_Flags & kFading) != 0 && std::fabs(m_TargetWeight - targetWeight) < 1e-4f;
    // Asking again for a fade already under way must not slow it. From 0 to 1 in one second,
    // repeated at 0.5 with the same length, would drop from speed 1 to 0.5, so the old speed
    // stays.
    if (sameTarget && std::fabs(speed) < std::fabs(m_FadeSpeed))
        speed = m_FadeSpeed;
    // The weight is practically at its target. A zero speed would never pass the target, so a
    // large one makes the next update finish the fade.
    if (std::fabs(speed) < 1e-4f)
        speed = 100000.0f;
    m_FadeSpeed = speed;
    m_TargetWeight = targetWeight;
    m_Flags |= kFading;
    m_Flags = stopWhenDone ? (m_Flags | kStopWhenFaded) : (m_Flags & ~kStopWhenFaded);
    m_Flags &= ~kFadingOut;
}

void AnimationState::SetWeightImmediate(float weight)
{
    m_Weight = weight;
    // Also drops a pending stop, so a state that was fading out keeps running at the new weight.
    m_Flags &= ~(kFading | kStopWhenFaded | kFadingOut);
}

bool AnimationState::UpdateFade(float dt, bool complete)
{
    m_Weight += m_FadeSpeed * dt;
    // The fade ends once the weight has passed the target in its direction, and the overshoot is
    // cut off below. The caller can force the end, which a fade of zero length needs. The result
    // is true only if the state was stopped.
    const bool done = complete || (m_FadeSpeed > 0.0f && m_Weight > m_TargetWeight) ||
                      (!(m_FadeSpeed > 0.0f) && m_Weight < m_TargetWeight);
    if (!done)
        return false;
    m_Weight = m_TargetWeight;
    const bool stop = (m_Flags & kStopWhenFaded) != 0;
    m_Flags &= ~(kFading | kFadingOut);
    if (!stop)
        return false;
    // Stop rewinds the time, so the place where the state ended is saved first; BeginFinalSample
    // brings it back.
    m_WrappedTimeAtStop = m_WrappedTime;
    Stop();
    return true;
}

void AnimationState::Stop()
{
    // Tested before the enabled flag is cleared, so only a state that was really running is marked
    // for destruction.
    if ((m_Flags & (kEnabled | kDestroyWhenStopped)) == (kEnabled | kDestroyWhenStopped))
        m_Flags |= kMarkedForDestroy;
    m_CursorState = kCursorSeek;
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded);
    m_Time = 0.0;
    m_WrappedTime = WrapAnimationTime(m_Range, m_WrapMode, 0.0f);
}

void AnimationState::SeekEventCursor(bool forward, float wrappedTime)
{
    AnimationClip* clip = GetClip();
    if (clip == nullptr)
        return;
    const std::vector<AnimationEvent>& events = clip->GetEvents();
    const int32_t n = static_cast<int32_t>(events.size());
    int32_t found = -1;
    // Both searches take the first match and so depend on the events being sorted by time. An
    // event exactly at the given time is included in either direction.
    if (forward)
    {
        for (int32_t i = 0; i < n && found < 0; ++i)
            if (events[size_t(i)].time >= wrappedTime)
                found = i;
    }
    else
    {
        for (int32_t i = n - 1; i >= 0 && found < 0; --i)
            if (events[size_t(i)].time <= wrappedTime)
                found = i;
    }
    // No event ahead: the cursor goes past the end of the walk rather than keeping an old
    // place from which events behind the time would fire.
    m_EventCursor = found >= 0 ? found : forward ? n : -1;
    // With events at 0.2 and 0.8 and the time at 0.9, a forward seek ends at cursor 2 with nothing
    // found, and a backward one at cursor 1.
    m_CursorState = found >= 0 ? kCursorValid : kCursorNotFound;
}

// Fires events from the cursor up to and including limit. True means the stretch was finished and
// the caller may go on with the next one; false means a handler changed the playback and the rest
// of the update's events must be left alone. base and baseTime are the same moment in clip time
// and in m_Time.
bool AnimationState::FireEventsUpTo(bool forward, Object& component, bool reversed, float limit, float base,
                                    double baseTime)
{
    AnimationClip* clip = GetClip();
    if (clip == nullptr)
        return true;
    auto count = [clip]() { return static_cast<int32_t>(clip->GetEvents().size()); };
    if (m_CursorState == kCursorSeek)
        SeekEventCursor(forward, m_WrappedTime);
    while (m_EventCursor >= 0 && m_EventCursor < count())
    {
        // A copy: a handler may add events to the clip and move its list.
        AnimationEvent event = clip->GetEvents()[size_t(m_EventCursor)];
        // The cursor stays on the event not yet due, and the next update continues from it.
        if (forward ? event.time > limit : event.time < limit)
            return true;
        const float speedBefore = m_EffectiveSpeed;
        const float wrappedBefore = m_WrappedTime;
        // Set before the call, so a seek request found afterwards can only have come from the
        // handler.
        m_CursorState = kCursorValid;
        FireAnimationEvent(event, this, component);
        // The handler destroyed the clip (or gave the state another): its events are gone.
        if (m_Clip != clip)
            return false;
        if (m_CursorState == kCursorSeek)
        {
            // An unchanged direction or a moved time means a jump or a stop. The seek request is
            // left standing, so the next update starts from the new place.
            if (SpeedSign(m_EffectiveSpeed) == SpeedSign(speedBefore) || m_WrappedTime != wrappedBefore)
                return false;
            // Only the direction changed: continue from the event's time the other way.
            m_Time = reversed ? baseTime - (event.time - base) : baseTime + (event.time - base);
            m_WrappedTime = event.time;
            // Playing the other way, the next event is the one before this. At speed 0 the cursor
            // stays on this event, and SetSpeed steps off it when playback resumes.
            if (m_EffectiveSpeed != 0.0f)
            {
                m_EventCursor += forward ? -1 : 1;
                m_CursorState = kCursorValid;
            }
            else
                m_CursorState = kCursorPaused;
            return false;
        }
        m_EventCursor += forward ? 1 : -1;
    }
    return true;
}

void AnimationState::FireEventsOfUpdate(Object& component, double previousTime, float candidate)
{
    AnimationClip* clip = GetClip();
    if (clip == nullptr || !clip->HasAnyEvent())
        return;
    const bool fwd = m_EffectiveSpeed >= 0.0f;
    const double T = m_Time;
    const float w = m_WrappedTime;
    const float start = m_Range.first;
    const float stop = m_Range.second;
    const double span = static_cast<double>(stop) - start;
    const int32_t n = static_cast<int32_t>(clip->GetEvents().size());
    switch (m_WrapMode)
    {
    case kWrapOnce:
    case kWrapClampHold:
        // The limit is the unwrapped time, which may lie past the range, so events at its very end
        // are reached although the wrapped time is clamped.
        FireEventsUpTo(fwd, component, false, static_cast<float>(T), start, start);
        break;
    case kWrapDefault:
        FireEventsUpTo(fwd, component, false, w, start, start);
        break;
    case kWrapLoop:
        if (candidate >= stop)
        {
            // B is the m_Time at which the finished cycle began. In a range of 0 to 2 with T = 4.5
            // and w = 0.5 it is 2. The first pass runs to the stop and the second from the first
            // event to w, with base time 4.
            const double B = T - (w - start) - span;
            if (FireEventsUpTo(fwd, component, false, stop, start, static_cast<float>(B)))
            {
                m_EventCursor = 0;
                m_CursorState = kCursorValid;
                FireEventsUpTo(fwd, component, false, w, start, static_cast<float>(B + span));
            }
        }
        else if (candidate < start)
        {
            // The mirror case: B is the m_Time at which the start was crossed. With T = -0.5, w =
            // 1.5 and stop 2 it is 0, and the second pass comes down from the last event with base
            // time -2.
            const double B = T + (stop - w);
            if (FireEventsUpTo(fwd, component, false, start, start, static_cast<float>(B)))
            {
                m_EventCursor = n - 1;
                m_CursorState = kCursorValid;
                FireEventsUpTo(fwd, component, false, w, start, static_cast<float>(B - span));
            }
        }
        else
            FireEventsUpTo(fwd, component, false, w, start, static_cast<float>(T - (w - start)));
        break;
    case kWrapPingPong:
    {
        if (!(span >= 1e-6))
            break;
        auto cycle = [start, span](double t) {
            float c = static_cast<float>((t - start) / span);
            if (c < 0.0f)
                c -= 0.99999994f;
            return static_cast<int64_t>(c);
        };
        const int64_t c0 = cycle(previousTime);
        const int64_t c1 = cycle(T);
        // The direction in clip time at the end of the step: odd cycles run against the speed.
        const bool dir = (c1 % 2 != 0) ? !fwd : fwd;
        const bool negative = m_EffectiveSpeed < 0.0f;
        const std::vector<AnimationEvent>& events = clip->GetEvents();
        if (c0 == c1)
            FireEventsUpTo(dir, component, false, w, start, static_cast<float>(T - (w - start)));
        else if (!dir)
        {
            // The step turned at the stop, and B is the m_Time of the turn. Going forwards over 0
            // to 2 with T = 2.5, w is 1.5 and B = 2.5 - 0.5 = 2.
            const double B = negative ? T + (stop - w) : T - (stop - w);
            if (FireEventsUpTo(true, component, negative, stop, stop, static_cast<float>(B)))
            {
                // An event exactly at the stop has fired in the pass towards it, so the way back
                // begins at the one before.
                m_EventCursor = !events.empty() && events.back().time == stop ? n - 2 : n - 1;
                m_CursorState = kCursorValid;
                FireEventsUpTo(false, component, !negative, w, start, static_cast<float>(B));
            }
        }
        else
        {
            // The same for a turn at the start, with the passes in the opposite order; an event
            // exactly at the start is likewise skipped the second time.
            const double B = negative ? T + (w - start) : T - (w - start);
            if (FireEventsUpTo(false, component, !negative, start, start, static_cast<float>(B)))
            {
                m_EventCursor = !events.empty() && events.front().time == start ? 1 : 0;
                m_CursorState = kCursorValid;
                FireEventsUpTo(true, component, negative, w, stop, static_cast<float>(B));
            }
        }
        break;
    }
    default:
        break;
    }
}

bool AnimationState::UpdateTime(double currentTime, Object* eventTarget)
{
    // Subtracted in double and only then narrowed, so small steps survive when the global time has
    // grown large.
    const float dt = static_cast<float>(currentTime - m_LastGlobalTime);
    m_LastGlobalTime = currentTime;
    const float advance = m_EffectiveSpeed * dt;
    // At zero speed time and events stand still, but the fades below still advance by dt.
    if (advance != 0.0f)
    {
        const double previousTime = m_Time;
        const float candidateTime = m_WrappedTime + advance;
        // After a start or a jump the cursor is placed from where the time stood, so that an
        // event exactly there fires.
        if (eventTarget != nullptr && m_CursorState == kCursorSeek)
            SeekEventCursor(advance > 0.0f, m_WrappedTime);
        m_Time += advance;
        const float candidate = m_WrappedTime + advance;
        const float start = m_Range.first;
        const float stop = m_Range.second;
        switch (m_WrapMode)
        {
        case kWrapDefault:
            m_WrappedTime = candidate;
            break;
        case kWrapOnce:
        case kWrapClampHold:
            // Clamped from m_Time, which itself runs on past the edge, so the pose holds while the
            // stop check below sees how far it went.
            m_WrappedTime = m_Time < start ? start : m_Time > stop ? stop : static_cast<float>(m_Time);
            break;
        case kWrapLoop:
            if (!(stop - start >= 1e-6f))
                m_WrappedTime = start;
            else if (candidate >= stop || candidate < start)
            {
                // Taken from the double time at each wrap, so rounding from the float steps inside
                // a cycle isn't carried into the next.
                const double u = m_Time - start;
                const double length = static_cast<double>(stop) - start;
                m_WrappedTime = static_cast<float>(start + (u - length * std::floor(u / length)));
                // The float step and the double time can disagree by a rounding at the stop:
                // the wrapped time always lies within the range and on the far side of the
                // wrap the step crossed, or the events of a whole cycle would fire again.
                const float span = stop - start;
                if (candidate >= stop && m_WrappedTime > candidate - span)
                    m_WrappedTime = std::max(start, candidate - span);
                else if (candidate < start && m_WrappedTime < candidate + span)
                    m_WrappedTime = std::min(candidate + span, std::nextafter(stop, start));
                if (!(m_WrappedTime < stop) || m_WrappedTime < start)
                    m_WrappedTime = start;
            }
            else
                m_WrappedTime = candidate;
            break;
        case kWrapPingPong:
            m_WrappedTime = WrapAnimationTime(m_Range, kWrapPingPong, static_cast<float>(m_Time));
            break;
        default:
            ErrorString("Unknown wrapMode");
            m_WrappedTime = candidate;
            break;
        }
        if (eventTarget != nullptr)
            FireEventsOfUpdate(*eventTarget, previousTime, candidateTime);
    }
    bool stopped = false;
    // The flag keeps the automatic fade-out from being set up again on each update once it has
    // begun.
    if ((m_Flags & kFadingOut) == 0 && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // In double: a fade shorter than the stop time's float step still starts before it.
        const double stopTime = m_StopTime;
        // How far the time is past the point where the fade-out should begin. With stop 2, a fade
        // of 0.3 and m_Time 1.8, that is 1.8 - 1.7 = 0.1.
        const double overDouble = m_Speed >= 0.0f ? m_Time - (stopTime - m_FadeOutLength)
                                                   : (stopTime + m_FadeOutLength) - m_Time;
        const float over = static_cast<float>(overDouble);
        if (over > 0.0f)
        {
            SetupFade(true, 0.0f, m_FadeOutLength);
            // SetupFade clears this flag, so it has to be set afterwards.
            m_Flags |= kFadingOut;
            // Advanced by the overshoot instead of dt, as if the fade had begun on time: from
            // weight 1 over 0.3, an overshoot of 0.1 gives about 0.67. A length of zero finishes
            // at once.
            return UpdateFade(over, m_FadeOutLength == 0.0f);
        }
    }
    if ((m_Flags & kFading) != 0)
        stopped = UpdateFade(dt, false);
    return stopped;
}

void AnimationState::BeginFinalSample()
{
    // Brings back the time saved before Stop rewound it, so the end pose can be sampled once more.
    // The weight is tiny: blending scales it up where this state drives a curve alone, and it
    // hardly counts beside others.
    std::swap(m_WrappedTime, m_WrappedTimeAtStop);
    m_SavedWeight = m_Weight;
    m_Weight = kFinalSampleWeight;
    m_Flags |= kEnabled;
}

void AnimationState::EndFinalSample()
{
    // The second swap undoes the first, so each begin needs exactly one end. The state is left
    // disabled, as it was after stopping.
    std::swap(m_WrappedTime, m_WrappedTimeAtStop);
    m_Weight = m_SavedWeight;
    m_Flags &= ~kEnabled;
}
