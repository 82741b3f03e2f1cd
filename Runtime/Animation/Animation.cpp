#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace AnimationUnit
{
constexpr float kWeightThreshold = 1e-4f;
constexpr float kFinalSampleWeight = 0.0001001f;
constexpr uint32_t kDirtyRebind = 1;
constexpr uint32_t kDirtySort = 2;
const float kStateInfinity = std::numeric_limits<float>::infinity();

// Components in the frame list, in the order they joined.
std::vector<Animation*>& FrameList()
{
    static std::vector<Animation*> list;
    return list;
}

double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool NameLess(const std::string& a, const std::string& b) { return a < b; }

// Blend weights by layer: a higher layer takes as much of the total as its summed weight and
// lower layers share what is left; the result sums to 1 (or is all 0).
void ComputeLayerWeights(const std::vector<AnimationState*>& states, std::vector<float>& weights)
{
    float remaining = 1.0f;
    float total = 0.0f;
    size_t i = 0;
    while (i < states.size())
    {
        size_t end = i;
        float sum = 0.0f;
        while (end < states.size() && states[end]->GetLayer() == states[i]->GetLayer())
            sum += weights[end++];
        const float factor = remaining / std::max(sum, 1.0f);
        remaining = remaining - remaining * sum;
        if (!(remaining > 0.0f))
            remaining = 0.0f;
        for (size_t k = i; k < end; ++k)
        {
            weights[k] *= factor;
            total += weights[k];
        }
        i = end;
    }
    for (float& w : weights)
        w = total > kWeightThreshold ? w / total : 0.0f;
}

Quaternionf Accumulate(const Quaternionf& sum, const Quaternionf& q, float w)
{
    const Quaternionf signed_ = Dot(sum, q) < 0.0f ? q * -1.0f : q;
    return Quaternionf(sum.x + signed_.x * w, sum.y + signed_.y * w, sum.z + signed_.z * w, sum.w + signed_.w * w);
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(Dot(q, q));
    return length < 1e-5f ? Quaternionf::Identity() : q * (1.0f / length);
}

bool g_AnimationTrace = false;
unsigned (*g_AnimationTraceFrameSource)() = nullptr;
unsigned g_AnimationTraceLastFrame = ~0u;

void UpdateAllHook() { Animation::UpdateAll(); }

// A clip reference of the component: "PPtr<AnimationClip>" holding the file and path IDs.
template <class TransferFunction>
void TransferClipReference(TransferFunction& transfer, int32_t& id, const char* name, uint32_t metaFlags)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField(name, "PPtr<AnimationClip>", &id, metaFlags);
        TransferPPtrInstanceId(id, transfer);
        transfer.EndField();
    }
    else
        TransferPPtrInstanceId(id, transfer);
}

void RegisterAnimationRecord()
{
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Animation::kClassId, Behaviour::kClassId, Animation::GetClassStringStatic(), sizeof(Animation),
                  &ProduceObjectOf<Animation>, false);
    RegisterRenamedField("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterRenamedField("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void OnAnimationBecameVisible(void* receiver, int, MessageData&)
{
    if (Animation* animation = dynamic_cast<Animation*>(static_cast<Object*>(receiver)))
        animation->SetVisible(true);
}

void OnAnimationBecameInvisible(void* receiver, int, MessageData&)
{
    if (Animation* animation = dynamic_cast<Animation*>(static_cast<Object*>(receiver)))
        animation->SetVisible(false);
}

void InitializeAnimationClass()
{
    RegisterMessageHandler(Animation::kClassId, kBecameVisible, &OnAnimationBecameVisible, kMessageParameterNone);
    RegisterMessageHandler(Animation::kClassId, kBecameInvisible, &OnAnimationBecameInvisible, kMessageParameterNone);
    GetPlayerLoopModuleHooks().legacyAnimationUpdate = &UpdateAllHook;
    // The registry exists before any component module hands it a binding.
    AnimationBindingRegistry::Get();
}

void CleanupAnimationClass()
{
    if (GetPlayerLoopModuleHooks().legacyAnimationUpdate == &UpdateAllHook)
        GetPlayerLoopModuleHooks().legacyAnimationUpdate = nullptr;
}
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
    const float length = stop - start;
    // A range too short to divide by holds its start (and never yields NaN).
    if (!(length >= 1e-6f))
        return start;
    const float u = t - start;
    if (wrapMode == kWrapLoop)
    {
        const float wrapped = start + (u - length * std::floor(u / length));
        return wrapped < stop && wrapped >= start ? wrapped : start;
    }
    if (wrapMode == kWrapPingPong)
    {
        const float d = 2.0f * length;
        const float m = u - d * std::floor(u / d);
        return start + (length - std::fabs(m - length));
    }
    return t;
}

// AnimationState

void AnimationState::Init(const std::string& name, AnimationClip* clip, int wrapMode, double currentTime)
{
    m_ClipID = clip != nullptr ? clip->GetInstanceID() : 0;
    m_Range = clip != nullptr ? clip->GetRange() : std::make_pair(0.0f, 1.0f);
    m_ClipVersion = clip != nullptr ? clip->GetVersion() : 0;
    m_Name = name;
    m_Flags = 0;
    m_Weight = 0.0f;
    m_Time = 0.0;
    m_LastGlobalTime = currentTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_FadeOutLength = 0.0f;
    m_BlendMode = kBlendWeighted;
    m_DirtyMask = 3;
    m_EventCursor = -1;
    m_CursorState = kCursorSeek;
    SetWrapMode(wrapMode);
    m_WrappedTime = WrapAnimationTime(m_Range, m_WrapMode, 0.0f);
}

AnimationClip* AnimationState::GetClip() const
{
    return m_ClipID != 0 ? dynamic_cast<AnimationClip*>(FindObjectByInstanceId(m_ClipID)) : nullptr;
}

void AnimationState::RefreshClip()
{
    AnimationClip* clip = GetClip();
    if (clip == nullptr)
        m_ClipID = 0;
    m_Range = clip != nullptr ? clip->GetRange() : std::make_pair(0.0f, 1.0f);
    m_ClipVersion = clip != nullptr ? clip->GetVersion() : 0;
    SetSpeed(m_Speed);
    m_DirtyMask |= kDirtyRebind;
}

void AnimationState::SetTime(float t)
{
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
    if (m_CursorState == kCursorPaused && speed != 0.0f)
    {
        // Resumes after the event a handler paused on, without firing it again.
        m_EventCursor += speed > 0.0f ? 1 : -1;
        m_CursorState = kCursorValid;
    }
    else if (SpeedSign(speed) != SpeedSign(m_Speed))
        m_CursorState = kCursorSeek;
    m_Speed = speed;
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce)
        m_StopTime = speed < 0.0f ? m_Range.first : m_Range.second;
    else
        m_StopTime = speed < 0.0f ? -kStateInfinity : kStateInfinity;
}

void AnimationState::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    m_WrappedTime = WrapAnimationTime(m_Range, wrapMode, static_cast<float>(m_Time));
    SetSpeed(m_Speed);
}

void AnimationState::SetEnabled(bool on, double currentTime)
{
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
    float speed = length > 0.001f ? (targetWeight - m_Weight) / length : (targetWeight - m_Weight) * 100000.0f;
    const bool sameTarget = (m_Flags & kFading) != 0 && std::fabs(m_TargetWeight - targetWeight) < 1e-4f;
    if (sameTarget && std::fabs(speed) < std::fabs(m_FadeSpeed))
        speed = m_FadeSpeed;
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
    m_Flags &= ~(kFading | kStopWhenFaded | kFadingOut);
}

bool AnimationState::UpdateFade(float dt, bool complete)
{
    m_Weight += m_FadeSpeed * dt;
    const bool done = complete || (m_FadeSpeed > 0.0f && m_Weight > m_TargetWeight) ||
                      (!(m_FadeSpeed > 0.0f) && m_Weight < m_TargetWeight);
    if (!done)
        return false;
    m_Weight = m_TargetWeight;
    const bool stop = (m_Flags & kStopWhenFaded) != 0;
    m_Flags &= ~(kFading | kFadingOut);
    if (!stop)
        return false;
    m_WrappedTimeAtStop = m_WrappedTime;
    Stop();
    return true;
}

void AnimationState::Stop()
{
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
    m_CursorState = found >= 0 ? kCursorValid : kCursorNotFound;
}

bool AnimationState::FireEventsUpTo(bool forward, Object& component, bool reversed, float limit, float base,
                                    double baseTime)
{
    AnimationClip* clip = GetClip();
    if (clip == nullptr)
        return true;
    const int32_t clipID = m_ClipID;
    auto count = [clip]() { return static_cast<int32_t>(clip->GetEvents().size()); };
    if (m_CursorState == kCursorSeek)
        SeekEventCursor(forward, m_WrappedTime);
    while (m_EventCursor >= 0 && m_EventCursor < count())
    {
        // A copy: a handler may add events to the clip and move its list.
        AnimationEvent event = clip->GetEvents()[size_t(m_EventCursor)];
        if (forward ? event.time > limit : event.time < limit)
            return true;
        const float speedBefore = m_Speed;
        const float wrappedBefore = m_WrappedTime;
        m_CursorState = kCursorValid;
        FireAnimationEvent(event, this, component);
        if (m_ClipID != clipID || FindObjectByInstanceId(clipID) != clip)
            return false;
        if (m_CursorState == kCursorSeek)
        {
            if (SpeedSign(m_Speed) == SpeedSign(speedBefore) || m_WrappedTime != wrappedBefore)
                return false;
            // Only the direction changed: continue from the event's time the other way.
            m_Time = reversed ? baseTime - (event.time - base) : baseTime + (event.time - base);
            m_WrappedTime = event.time;
            if (m_Speed != 0.0f)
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
    const bool fwd = m_Speed >= 0.0f;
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
        FireEventsUpTo(fwd, component, false, static_cast<float>(T), start, start);
        break;
    case kWrapDefault:
        FireEventsUpTo(fwd, component, false, w, start, start);
        break;
    case kWrapLoop:
        if (candidate >= stop)
        {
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
        const bool dir = (c1 % 2 != 0) ? !fwd : fwd;
        const bool negative = m_Speed < 0.0f;
        const std::vector<AnimationEvent>& events = clip->GetEvents();
        if (c0 == c1)
            FireEventsUpTo(dir, component, false, w, start, static_cast<float>(T - (w - start)));
        else if (!dir)
        {
            const double B = negative ? T + (stop - w) : T - (stop - w);
            if (FireEventsUpTo(true, component, negative, stop, stop, static_cast<float>(B)))
            {
                m_EventCursor = !events.empty() && events.back().time == stop ? n - 2 : n - 1;
                m_CursorState = kCursorValid;
                FireEventsUpTo(false, component, !negative, w, start, static_cast<float>(B));
            }
        }
        else
        {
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
    const float dt = static_cast<float>(currentTime - m_LastGlobalTime);
    m_LastGlobalTime = currentTime;
    const float advance = m_Speed * dt;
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
            m_WrappedTime = m_Time < start ? start : m_Time > stop ? stop : static_cast<float>(m_Time);
            break;
        case kWrapLoop:
            if (!(stop - start >= 1e-6f))
                m_WrappedTime = start;
            else if (candidate >= stop || candidate < start)
            {
                const double u = m_Time - start;
                const double length = stop - start;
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
    if ((m_Flags & kFadingOut) == 0 && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        const double overDouble = m_Speed >= 0.0f ? m_Time - (m_StopTime - m_FadeOutLength)
                                                   : (m_StopTime + m_FadeOutLength) - m_Time;
        const float over = static_cast<float>(overDouble);
        if (over > 0.0f)
        {
            SetupFade(true, 0.0f, m_FadeOutLength);
            m_Flags |= kFadingOut;
            return UpdateFade(over, m_FadeOutLength == 0.0f);
        }
    }
    if ((m_Flags & kFading) != 0)
        stopped = UpdateFade(dt, false);
    return stopped;
}

void AnimationState::BeginFinalSample()
{
    std::swap(m_WrappedTime, m_WrappedTimeAtStop);
    m_SavedWeight = m_Weight;
    m_Weight = kFinalSampleWeight;
    m_Flags |= kEnabled;
}

void AnimationState::EndFinalSample()
{
    std::swap(m_WrappedTime, m_WrappedTimeAtStop);
    m_Weight = m_SavedWeight;
    m_Flags &= ~kEnabled;
}

// Animation

Animation::Animation(MemoryLabel label, int mode) : Behaviour(label, mode) {}

Animation::~Animation()
{
    RemoveFromManager();
    ReleaseStates();
}

void Animation::ReleaseStates()
{
    for (AnimationState* state : m_States)
        (m_UpdateDepth > 0 ? m_Retired.push_back(state) : delete state);
    m_States.clear();
    if (m_UpdateDepth == 0)
    {
        for (AnimationState* state : m_Retired)
            delete state;
        m_Retired.clear();
    }
    m_BoundCurves.clear();
    m_DirtyMask |= kDirtyRebind;
}

AnimationClip* Animation::GetDefaultClip() const
{
    return m_Animation != 0 ? dynamic_cast<AnimationClip*>(FindObjectByInstanceId(m_Animation)) : nullptr;
}

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    Behaviour::Transfer(transfer);
    TransferClipReference(transfer, m_Animation, "m_Animation", 0x800);
    if constexpr (TransferFunction::kIsTypeTree)
    {
        int32_t count = 0;
        int32_t entry = 0;
        transfer.BeginField("m_Animations", "vector", nullptr, 0x800);
        transfer.BeginArrayField("Array", "Array", &count, 0);
        TransferClipReference(transfer, entry, "data", 0);
        transfer.EndArrayField();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsRemap)
    {
        for (int32_t& id : m_Animations)
            TransferPPtrInstanceId(id, transfer);
    }
    else
    {
        int32_t count = static_cast<int32_t>(m_Animations.size());
        transfer.TransferBasicData(count);
        if constexpr (TransferFunction::kIsReading)
        {
            if (!transfer.CheckStoredCount(count, 8))
                count = 0;
            m_Animations.assign(static_cast<size_t>(count), 0);
        }
        for (int32_t& id : m_Animations)
            TransferPPtrInstanceId(id, transfer);
    }
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 0x800);
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Align();
        transfer.Transfer(m_CullingType, "m_CullingType");
        if constexpr (TransferFunction::kIsReading)
        {
            if (m_CullingType == 2 || m_CullingType == 3)
                m_CullingType = 1;
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)

void Animation::SetCullingType(int type)
{
    m_CullingType = type;
    if (IsCulled())
        RemoveFromManager();
}

void Animation::SetVisible(bool visible)
{
    if (m_Visible == visible)
        return;
    m_Visible = visible;
    if (m_CullingType != 1)
        return;
    if (visible)
        AddToManager();
    else
        RemoveFromManager();
}

void Animation::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    GameObject* gameObject = GetGameObject();
    if (m_PlayAutomatically && (mode & 0xD) != 0 && gameObject != nullptr && gameObject->IsActive() &&
        IsWorldPlaying() && GetDefaultClip() != nullptr)
    {
        PlayDefault(kStopAllLayers);
    }
}

void Animation::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    if (mode == 1)
        return;
    for (AnimationState* state : m_States)
        state->Stop();
    m_BoundCurves.clear();
    m_DirtyMask |= kDirtyRebind;
}

void Animation::AddToManager()
{
    RemoveFromManager();
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    if (IsWorldPlaying() && (!GetEnabled() || m_States.empty() || IsCulled()))
        return;
    FrameList().insert(FrameList().begin(), this);
    m_InManager = true;
}

void Animation::RemoveFromManager()
{
    if (!m_InManager)
        return;
    std::vector<Animation*>& list = FrameList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_InManager = false;
}

void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    const double now = CurrentTime();
    for (int32_t id : m_Animations)
    {
        AnimationClip* clip = dynamic_cast<AnimationClip*>(FindObjectByInstanceId(id));
        if (clip == nullptr)
            continue;
        if (clip->GetAnimationType() != AnimationClip::kLegacy)
        {
            WarningStringMsg("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                             clip->GetName(), GetName());
            continue;
        }
        AnimationState* state = new AnimationState();
        state->Init(clip->GetName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, now);
        m_States.push_back(state);
    }
    m_DirtyMask |= kDirtyRebind | kDirtySort;
    if (GetEnabled())
        AddToManager();
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return static_cast<int>(m_States.size());
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    return index >= 0 && index < static_cast<int>(m_States.size()) ? m_States[size_t(index)] : nullptr;
}

void Animation::CrossFade(AnimationState& target, int mode, float fadeLength)
{
    const bool instant = !(fadeLength > 0.001f);
    const double now = CurrentTime();
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if ((mode & kStopAllLayers) == 0 && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            found = true;
            state->SetEnabled(true, now);
            if (instant)
                state->SetWeightImmediate(1.0f);
            else
                state->SetupFade(false, 1.0f, fadeLength);
            state->SetFadeOutLength(fadeLength);
        }
        else if (instant)
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
        else
            state->SetupFade(true, 0.0f, fadeLength);
    }
    if (!found)
    {
        ErrorStringMsg("The animation state %s could not be played because it is not attached to the animation "
                       "component!\nYou have to provide an animation state that is attached to the same animation "
                       "component.",
                       target.GetName().c_str());
    }
    AddToManager();
}

void Animation::CrossFadeState(const std::string& name, float fadeLength, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ErrorStringMsg("The animation state %s could not be played because it couldn't be found!\nPlease attach an "
                       "animation clip with the name '%s' or call this function only for existing animations.",
                       name.c_str(), name.c_str());
        return;
    }
    CrossFade(*state, mode, fadeLength);
}

bool Animation::Play(const std::string& name, int mode)
{
    // Queued play is not supported here; it starts at once on the target's layer.
    CrossFadeState(name, 0.0f, mode == 1 ? kStopSameLayer : mode);
    return true;
}

bool Animation::PlayDefault(int mode)
{
    AnimationClip* clip = GetDefaultClip();
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        if (state->GetClip() == clip)
        {
            CrossFade(*state, mode == 1 ? kStopSameLayer : mode, 0.0f);
            return true;
        }
    }
    LogString("Default clip could not be found in attached animations list.");
    return false;
}

void Animation::BlendState(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ErrorStringMsg("The animation state %s could not be played because it couldn't be found!\nPlease attach an "
                       "animation clip with the name '%s' or call this function only for existing animations.",
                       name.c_str(), name.c_str());
        return;
    }
    state->SetEnabled(true, CurrentTime());
    state->SetupFade(false, targetWeight, fadeLength);
    AddToManager();
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
}

void Animation::StopState(const std::string& name)
{
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            state->Stop();
}

void Animation::Rewind()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0f);
}

void Animation::RewindState(const std::string& name)
{
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
        {
            state->SetTime(0.0f);
            return;
        }
}

bool Animation::IsPlaying() const
{
    for (const AnimationState* state : m_States)
        if (state->IsEnabled())
            return true;
    return false;
}

bool Animation::IsPlayingState(const std::string& name) const
{
    for (const AnimationState* state : m_States)
        if (state->GetName() == name)
            return state->IsEnabled();
    return false;
}

void Animation::AddClip(AnimationClip* clip, const std::string& name)
{
    if (clip == nullptr)
        return;
    if (clip->GetAnimationType() != AnimationClip::kLegacy)
    {
        WarningStringMsg("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                         clip->GetName(), GetName());
        return;
    }
    // The state takes the name given; the clip itself is shared, not copied.
    bool replaced = false;
    for (size_t i = 0; i < m_Animations.size() && !replaced; ++i)
    {
        AnimationClip* held = dynamic_cast<AnimationClip*>(FindObjectByInstanceId(m_Animations[i]));
        if (held != nullptr && name == held->GetName())
        {
            m_Animations[i] = clip->GetInstanceID();
            replaced = true;
        }
    }
    if (!replaced)
        m_Animations.push_back(clip->GetInstanceID());
    if (m_States.empty())
    {
        // Built on demand, except that the given name must survive.
        BuildAnimationStates();
        for (AnimationState* state : m_States)
            if (state->m_ClipID == clip->GetInstanceID() && state->GetName() == clip->GetName())
                state->m_Name = name;
        return;
    }
    m_DirtyMask |= kDirtyRebind | kDirtySort;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        if (m_States[i]->GetName() == name)
        {
            delete m_States[i];
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    AnimationState* state = new AnimationState();
    state->Init(name, clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, CurrentTime());
    m_States.push_back(state);
}

void Animation::RemoveClip(AnimationClip* clip)
{
    if (clip == nullptr)
        return;
    const int32_t id = clip->GetInstanceID();
    const size_t before = m_Animations.size();
    m_Animations.erase(std::remove(m_Animations.begin(), m_Animations.end(), id), m_Animations.end());
    if (m_Animations.size() == before)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
    {
        if (m_States[i]->m_ClipID == id)
        {
            // An event handler may remove the clip of the state that is firing: that state
            // lives until the update ends.
            if (m_UpdateDepth > 0)
                m_Retired.push_back(m_States[i]);
            else
                delete m_States[i];
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    m_DirtyMask |= kDirtyRebind | kDirtySort;
}

void Animation::SortStates()
{
    std::stable_sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return NameLess(b->GetName(), a->GetName());
    });
    m_DirtyMask &= ~kDirtySort;
}

void Animation::RebuildBoundCurves()
{
    m_BoundCurves.clear();
    m_DirtyMask &= ~kDirtyRebind;
    GameObject* gameObject = GetGameObject();
    Transform* root = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    // Curve keys met so far, each with its bound-curve index.
    struct Key
    {
        std::string path;
        int classID;
        std::string attribute;
        int32_t script;
    };
    std::vector<Key> keys;
    auto indexOf = [&keys](const Key& key) {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i].classID == key.classID && keys[i].script == key.script && keys[i].path == key.path &&
                keys[i].attribute == key.attribute)
                return static_cast<int>(i);
        return -1;
    };
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    auto bind = [&](const Key& key) {
        int index = indexOf(key);
        if (index >= 0)
            return index;
        keys.push_back(key);
        LegacyBoundCurve bound;
        Transform* target = root == nullptr ? nullptr
                            : key.path.empty() ? root
                                               : root->FindByPath(key.path.c_str());
        if (target != nullptr && key.attribute == "m_LocalRotation" && IsTransformClassID(key.classID))
        {
            bound.rotation = true;
            bound.bound.targetObject = target;
            bound.bound.targetType = kBindLocalRotation;
            bound.targetID = target->GetInstanceID();
        }
        else if (target != nullptr && key.classID == 4 &&
                 (key.attribute == "m_LocalPosition" || key.attribute == "m_LocalScale"))
        {
            bound.vectorKind = key.attribute == "m_LocalPosition" ? kBindLocalPosition : kBindLocalScale;
            bound.bound.targetObject = target;
            bound.bound.targetType = bound.vectorKind;
            bound.targetID = target->GetInstanceID();
        }
        else if (target != nullptr)
        {
            GenericBinding generic;
            generic.path = key.path.empty() ? 0 : AnimationAttributeHash(key.path);
            generic.script = key.script;
            generic.classID = static_cast<uint16_t>(key.classID);
            // Properties a component module animates first, then the built-in kinds.
            if (!registry.ParseCustomAttribute(key.classID, key.attribute, false, generic))
                generic.attribute = AnimationAttributeHash(key.attribute);
            registry.BindFloat(generic, *target, bound.bound);
            if (bound.bound.targetObject != nullptr)
                bound.targetID = bound.bound.targetObject->GetInstanceID();
        }
        m_BoundCurves.push_back(bound);
        return static_cast<int>(m_BoundCurves.size() - 1);
    };
    // Keys in state order (rotations, then float curves), then each state's slots.
    for (AnimationState* state : m_States)
    {
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        for (const QuaternionCurve& c : clip->GetRotationCurves())
            bind(Key{c.path, 4, "m_LocalRotation", 0});
        for (const Vector3Curve& c : clip->GetPositionCurves())
            bind(Key{c.path, 4, "m_LocalPosition", 0});
        for (const Vector3Curve& c : clip->GetScaleCurves())
            bind(Key{c.path, 4, "m_LocalScale", 0});
        for (const FloatCurve& c : clip->GetFloatCurves())
            bind(Key{c.path, c.classID, c.attribute, c.script});
    }
    for (AnimationState* state : m_States)
    {
        std::vector<AnimationState::CurveSlot>& slots = state->GetCurveSlots();
        slots.assign(m_BoundCurves.size(), AnimationState::CurveSlot());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        // Curves with fewer than two keys are bound but drive nothing.
        for (const QuaternionCurve& c : clip->GetRotationCurves())
            if (c.curve.keys.size() > 1)
                slots[size_t(indexOf(Key{c.path, 4, "m_LocalRotation", 0}))].rotationCurve = &c.curve;
        for (const Vector3Curve& c : clip->GetPositionCurves())
            if (c.curve.keys.size() > 1)
                slots[size_t(indexOf(Key{c.path, 4, "m_LocalPosition", 0}))].vectorCurve = &c.curve;
        for (const Vector3Curve& c : clip->GetScaleCurves())
            if (c.curve.keys.size() > 1)
                slots[size_t(indexOf(Key{c.path, 4, "m_LocalScale", 0}))].vectorCurve = &c.curve;
        for (const FloatCurve& c : clip->GetFloatCurves())
            if (c.curve.GetKeyCount() > 1)
                slots[size_t(indexOf(Key{c.path, c.classID, c.attribute, c.script}))].floatCurve = &c.curve;
    }
}

void Animation::SampleInternal()
{
    // A target that died, or a clip whose curves changed, asks for a rebind.
    for (const LegacyBoundCurve& curve : m_BoundCurves)
    {
        if (curve.bound.targetObject != nullptr && FindObjectByInstanceId(curve.targetID) != curve.bound.targetObject)
        {
            m_DirtyMask |= kDirtyRebind;
            break;
        }
    }
    for (AnimationState* state : m_States)
    {
        m_DirtyMask |= state->TakeDirtyMask();
        AnimationClip* clip = state->GetClip();
        if ((clip == nullptr) != (state->m_ClipID == 0) ||
            (clip != nullptr && clip->GetVersion() != state->m_ClipVersion))
        {
            state->RefreshClip();
            m_DirtyMask |= kDirtyRebind;
        }
    }
    if (m_DirtyMask & kDirtySort)
        SortStates();
    if (m_DirtyMask & kDirtyRebind)
        RebuildBoundCurves();
    if (m_BoundCurves.empty())
        return;

    std::vector<AnimationState*> blended;
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_States)
    {
        if (state->GetClip() == nullptr || !state->IsEnabled() || !(state->GetWeight() > kWeightThreshold))
            continue;
        (state->GetBlendMode() == kBlendWeighted ? blended : additive).push_back(state);
    }

    std::vector<AnimationState*> contributing;
    std::vector<float> weights;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        const LegacyBoundCurve& curve = m_BoundCurves[c];
        if (curve.bound.targetType == kUnbound)
            continue;
        contributing.clear();
        weights.clear();
        for (AnimationState* state : blended)
        {
            const AnimationState::CurveSlot& slot = state->GetCurveSlots()[c];
            if (slot.Drives())
            {
                contributing.push_back(state);
                weights.push_back(state->GetWeight());
            }
        }
        if (!contributing.empty())
        {
            ComputeLayerWeights(contributing, weights);
            if (curve.rotation)
            {
                Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
                for (size_t k = 0; k < contributing.size(); ++k)
                {
                    const AnimationState::CurveSlot& slot = contributing[k]->GetCurveSlots()[c];
                    sum = Accumulate(sum, EvaluateRotationCurve(*slot.rotationCurve, contributing[k]->GetWrappedTime()),
                                     weights[k]);
                }
                static_cast<Transform*>(curve.bound.targetObject)->SetLocalRotation(NormalizeOrIdentity(sum));
            }
            else if (curve.vectorKind != kUnbound)
            {
                Vector3f sum{0.0f, 0.0f, 0.0f};
                for (size_t k = 0; k < contributing.size(); ++k)
                {
                    const AnimationState::CurveSlot& slot = contributing[k]->GetCurveSlots()[c];
                    const Vector3f v = EvaluateVector3Curve(*slot.vectorCurve, contributing[k]->GetWrappedTime());
                    sum = Vector3f{sum.x + v.x * weights[k], sum.y + v.y * weights[k], sum.z + v.z * weights[k]};
                }
                Transform* transform = static_cast<Transform*>(curve.bound.targetObject);
                if (curve.vectorKind == kBindLocalPosition)
                    transform->SetLocalPosition(sum);
                else
                    transform->SetLocalScale(sum);
            }
            else
            {
                float value = 0.0f;
                for (size_t k = 0; k < contributing.size(); ++k)
                {
                    const AnimationState::CurveSlot& slot = contributing[k]->GetCurveSlots()[c];
                    value += weights[k] * const_cast<AnimationCurve*>(slot.floatCurve)
                                              ->Evaluate(contributing[k]->GetWrappedTime());
                }
                if (curve.bound.SetFloatValue(value) && curve.bound.targetObject != nullptr)
                    curve.bound.targetObject->OnAfterLoad(0);
            }
        }
        // Additive states add their rotation change from the first key on top.
        if (!curve.rotation || additive.empty())
            continue;
        Transform* transform = static_cast<Transform*>(curve.bound.targetObject);
        Quaternionf target = transform->GetLocalRotation();
        bool contributed = false;
        for (AnimationState* state : additive)
        {
            const QuaternionAnimationCurve* rotation = state->GetCurveSlots()[c].rotationCurve;
            if (rotation == nullptr)
                continue;
            const float f = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            const Quaternionf reference = rotation->keys.front().value;
            Quaternionf d = Conjugate(reference) * EvaluateRotationCurve(*rotation, state->GetWrappedTime());
            if (d.w < 0.0f)
                d = d * -1.0f;
            const Quaternionf e = NormalizeOrIdentity(Quaternionf((1 - f) * 0.0f + f * d.x, (1 - f) * 0.0f + f * d.y,
                                                                  (1 - f) * 0.0f + f * d.z, (1 - f) * 1.0f + f * d.w));
            target = target * e;
            contributed = true;
        }
        if (contributed)
            transform->SetLocalRotation(NormalizeOrIdentity(target));
    }
}

void Animation::Sample()
{
    BuildAnimationStates();
    SampleInternal();
}

void Animation::UpdateAnimation(double currentTime)
{
    ++m_UpdateDepth;
    UpdateAnimationStates(currentTime);
    if (--m_UpdateDepth == 0)
    {
        for (AnimationState* state : m_Retired)
            delete state;
        m_Retired.clear();
    }
}

void Animation::UpdateAnimationStates(double currentTime)
{
    bool sample = false;
    std::vector<AnimationState*> justStopped;
    // By index: event handlers may add states.
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* state = m_States[i];
        if (state->IsEnabled() && state->UpdateTime(currentTime, this))
            justStopped.push_back(state);
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kWeightThreshold)
            sample = true;
        m_DirtyMask |= state->TakeDirtyMask();
    }
    for (AnimationState* state : justStopped)
    {
        state->BeginFinalSample();
        sample = true;
    }
    if (sample)
        SampleInternal();
    for (AnimationState* state : justStopped)
        state->EndFinalSample();
}

void Animation::UpdateAll()
{
    // A copy: a component may leave the list while another one updates.
    const std::vector<Animation*> list = FrameList();
    const double now = CurrentTime();
    for (Animation* animation : list)
    {
        const std::vector<Animation*>& current = FrameList();
        if (std::find(current.begin(), current.end(), animation) != current.end())
            animation->UpdateAnimation(now);
    }
    if (g_AnimationTrace)
    {
        const unsigned frame = g_AnimationTraceFrameSource != nullptr ? g_AnimationTraceFrameSource() : 0;
        if (frame != g_AnimationTraceLastFrame)
        {
            g_AnimationTraceLastFrame = frame;
            const std::string text = DescribePlayingAnimationStates(frame);
            if (!text.empty())
                ConsolePrintf("%s", text.c_str());
        }
    }
}

void SetAnimationTrace(bool enabled, unsigned (*frameSource)())
{
    g_AnimationTrace = enabled;
    g_AnimationTraceFrameSource = frameSource;
    g_AnimationTraceLastFrame = ~0u;
}

std::string DescribePlayingAnimationStates(unsigned frame)
{
    std::string text;
    for (Animation* animation : FrameList())
    {
        for (int i = 0; i < animation->GetStateCount(); ++i)
        {
            AnimationState* state = animation->GetStateAtIndex(i);
            if (state == nullptr || !state->IsEnabled())
                continue;
            text += FormatString("anim frame=%u object=%s state=%s time=%.3f weight=%.3f layer=%d\n", frame,
                                 animation->GetName(), state->GetName().c_str(), static_cast<double>(state->GetTime()),
                                 static_cast<double>(state->GetWeight()), state->GetLayer());
        }
    }
    return text;
}

void RegisterAnimationClasses()
{
    AddClassRegistration(Animation::kClassId, &RegisterAnimationRecord, &InitializeAnimationClass, nullptr,
                         &CleanupAnimationClass);
    RegisterAnimationClipClass();
}
