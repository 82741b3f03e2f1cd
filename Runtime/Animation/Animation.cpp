#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveKeys.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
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
#include "Runtime/Serialize/CopySerializedData.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace AnimationUnit
{
constexpr float kWeightThreshold = 1e-4f;
constexpr float kFinalSampleWeight = 0.0001001f;
constexpr uint32_t kDirtyRebind = 1;
constexpr uint32_t kDirtySort = 2;
const float kStateInfinity = std::numeric_limits<float>::infinity();

constexpr int kRendererClassId = 25;
constexpr int kMaterialClassId = 21;
// Change-mask bit of transforms that animation moves inside the physics step: bodies on them
// are moved there rather than placed.
constexpr int kTransformAnimatedByPhysics = 0x10;

// The animation manager's two update lists: components animated per frame and per fixed
// step. New members go to the front.
std::vector<Animation*>& FrameList()
{
    static std::vector<Animation*> list;
    return list;
}
std::vector<Animation*>& PhysicsList()
{
    static std::vector<Animation*> list;
    return list;
}

AnimationStateNetworkProvider* g_NetworkProvider = nullptr;
AnimationState::ReleaseManagedWrapperFunction g_ReleaseManagedWrapper = nullptr;

double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool NameLess(const std::string& a, const std::string& b) { return a < b; }

// Blend weights by layer: a higher layer takes as much of the total as its summed weight and
// lower layers share what is left; the result sums to 1 (or is all 0).
void ComputeLayerWeights(const AnimationState* const* states, float* weights, size_t count)
{
    float remaining = 1.0f;
    float total = 0.0f;
    size_t i = 0;
    while (i < count)
    {
        size_t end = i;
        float sum = 0.0f;
        while (end < count && states[end]->GetLayer() == states[i]->GetLayer())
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
    for (size_t k = 0; k < count; ++k)
        weights[k] = total > kWeightThreshold ? weights[k] / total : 0.0f;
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


void InitializeAnimationClass()
{
    AnimationClip::SetClipChangedCallback(&AnimationState::OnClipChanged);
    if (g_NetworkProvider == nullptr)
    {
        g_NetworkProvider = new AnimationStateNetworkProvider();
        SetAnimationStateNetworkProvider(g_NetworkProvider);
    }
    GetPlayerLoopModuleHooks().legacyAnimationUpdate = &UpdateAllHook;
    // The registry exists before any component module hands it a binding.
    AnimationBindingRegistry::Get();
}

void CleanupAnimationClass()
{
    AnimationClip::SetClipChangedCallback(nullptr);
    if (GetPlayerLoopModuleHooks().legacyAnimationUpdate == &UpdateAllHook)
        GetPlayerLoopModuleHooks().legacyAnimationUpdate = nullptr;
    FrameList().clear();
    PhysicsList().clear();
    if (g_NetworkProvider != nullptr)
    {
        if (GetAnimationStateNetworkProvider() == g_NetworkProvider)
            SetAnimationStateNetworkProvider(nullptr);
        delete g_NetworkProvider;
        g_NetworkProvider = nullptr;
    }
}
} // namespace AnimationUnit

using namespace AnimationUnit;

// Material values a clip names on class 21: "[slot].name", "name.x"/".r"..., "name_ST.sx".
// False when the text names no material value.
bool ParseLegacyMaterialAttribute(const std::string& attribute, int& slot, std::string& name, int& kind,
                                  int& component)
{
    std::string rest = attribute;
    slot = 0;
    if (!attribute.empty() && attribute[0] == '[')
    {
        const size_t dot = attribute.find('.');
        if (dot == std::string::npos)
            return false;
        slot = std::atoi(attribute.substr(1, dot - 1).c_str());
        rest = attribute.substr(dot + 1);
    }
    const size_t dot = rest.find('.');
    if (dot == std::string::npos)
    {
        name = rest;
        kind = 11;
        component = 0;
        return true;
    }
    name = rest.substr(0, dot);
    const std::string suffix = rest.substr(dot + 1);
    const char first = suffix.empty() ? '\0' : suffix[0];
    const char last = attribute.back();
    kind = 12;
    switch (first)
    {
    case 'x':
        component = 0;
        return true;
    case 'y':
    case 'g':
        component = 1;
        return true;
    case 'z':
    case 'b':
        component = 2;
        return true;
    case 'w':
    case 'a':
        component = 3;
        return true;
    case 'r':
        component = 0;
        return suffix.size() == 1;
    case 's':
        kind = 13;
        component = last == 'x' ? 0 : 1;
        return true;
    case 'o':
        kind = 13;
        component = last == 'x' ? 2 : 3;
        return true;
    default:
        return false;
    }
}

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

AnimationState::~AnimationState()
{
    UnlinkFromClip();
    m_MixingTransforms.clear();
    if (m_ManagedHandle != 0 && g_ReleaseManagedWrapper != nullptr)
        g_ReleaseManagedWrapper(*this);
    m_ManagedHandle = 0;
}

void AnimationState::SetReleaseManagedWrapperFunction(ReleaseManagedWrapperFunction function)
{
    g_ReleaseManagedWrapper = function;
}

void AnimationState::LinkToClip(AnimationClip* clip)
{
    UnlinkFromClip();
    if (clip == nullptr)
        return;
    clip->GetPlayingStates().push_back(this);
    m_LinkedClip = clip;
}

void AnimationState::UnlinkFromClip()
{
    if (m_LinkedClip == nullptr)
        return;
    std::vector<AnimationState*>& states = m_LinkedClip->GetPlayingStates();
    states.erase(std::remove(states.begin(), states.end(), this), states.end());
    m_LinkedClip = nullptr;
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, int wrapMode, double currentTime, bool isClone)
{
    m_ClipID = clip != nullptr ? clip->GetInstanceID() : 0;
    m_Range = clip != nullptr ? clip->GetRange() : std::make_pair(0.0f, 1.0f);
    m_ClipVersion = clip != nullptr ? clip->GetVersion() : 0;
    LinkToClip(clip);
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
    {
        m_ClipID = 0;
        UnlinkFromClip();
    }
    m_Range = clip != nullptr ? clip->GetRange() : std::make_pair(0.0f, 1.0f);
    m_ClipVersion = clip != nullptr ? clip->GetVersion() : 0;
    SetSpeed(m_Speed);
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
    for (AnimationState* state : linked)
    {
        state->m_ClipID = 0;
        state->m_LinkedClip = nullptr;
        state->m_ClipVersion = 0;
        state->m_DirtyMask |= kDirtyRebind;
    }
    states.clear();
}

void AnimationState::AddMixingTransform(Transform* transform, bool recursive)
{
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
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& [id, recursive] : m_MixingTransforms)
    {
        if (recursive)
        {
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
        if (speed != 0.0f)
        {
            // Resumes after the event a handler paused on, without firing it again. In ping-pong
            // an odd cycle runs backwards through the events.
            bool forward = speed > 0.0f;
            const double span = static_cast<double>(m_Range.second) - m_Range.first;
            if (m_WrapMode == kWrapPingPong && span >= 1e-6)
            {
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
    m_Speed = speed;
    m_EffectiveSpeed = speed;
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
        const float speedBefore = m_EffectiveSpeed;
        const float wrappedBefore = m_WrappedTime;
        m_CursorState = kCursorValid;
        FireAnimationEvent(event, this, component);
        if (m_ClipID != clipID || FindObjectByInstanceId(clipID) != clip)
            return false;
        if (m_CursorState == kCursorSeek)
        {
            if (SpeedSign(m_EffectiveSpeed) == SpeedSign(speedBefore) || m_WrappedTime != wrappedBefore)
                return false;
            // Only the direction changed: continue from the event's time the other way.
            m_Time = reversed ? baseTime - (event.time - base) : baseTime + (event.time - base);
            m_WrappedTime = event.time;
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
        const bool negative = m_EffectiveSpeed < 0.0f;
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
    const float advance = m_EffectiveSpeed * dt;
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
    UnregisterRendererCallbacks();
    RemoveFromManager();
    m_Queue.clear();
    ReleaseStates();
}

void Animation::DestroyState(AnimationState* state)
{
    // An event handler may remove the state that is firing: it lives until the update ends.
    if (m_UpdateDepth > 0)
        m_Retired.push_back(state);
    else
        delete state;
}

void Animation::ReleaseStates()
{
    for (AnimationState* state : m_States)
        DestroyState(state);
    m_States.clear();
    m_Queue.clear();
    m_ActiveCount = 0;
    if (m_UpdateDepth == 0)
    {
        for (AnimationState* state : m_Retired)
            delete state;
        m_Retired.clear();
    }
    m_BoundCurves.clear();
    m_AnimatedTransforms.clear();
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
    if (m_CullingType == kAnimateAlways)
        RemoveFromManager();
    else if (m_CullingType == kAnimateWhenVisible)
        UnregisterRendererCallbacks();
    m_CullingType = type == 2 || type == 3 ? kAnimateWhenVisible : type;
    if (m_CullingType == kAnimateWhenVisible)
        RegisterRendererCallbacks();
    else if (m_CullingType == kAnimateAlways && m_List == kNoList)
        AddToManager();
}

namespace
{
void OnAnimationRendererEvent(void* userData, Object* renderer, int event)
{
    auto* animation = static_cast<Animation*>(userData);
    if (event == 0)
        animation->SetVisible(true);
    else if (event == 1)
        animation->CheckRenderersVisible();
    else if (event == kObjectEventWillDestroy)
    {
        animation->UnwatchRenderer(renderer);
        animation->CheckRenderersVisible();
    }
}

void CollectRenderers(Transform& transform, std::vector<Object*>& renderers)
{
    if (GameObject* gameObject = transform.GetGameObject())
        if (Component* renderer = gameObject->FindComponentDerived(Renderer::kClassId))
            renderers.push_back(renderer);
    for (int i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectRenderers(*child, renderers);
}
} // namespace

void Animation::RegisterRendererCallbacks()
{
    UnregisterRendererCallbacks();
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    if (transform == nullptr)
        return;
    CollectRenderers(*transform, m_Renderers);
    for (Object* renderer : m_Renderers)
        renderer->AddEvent(&OnAnimationRendererEvent, this);
    CheckRenderersVisible();
}

void Animation::UnregisterRendererCallbacks()
{
    for (Object* renderer : m_Renderers)
        renderer->RemoveEvent(&OnAnimationRendererEvent, this);
    m_Renderers.clear();
}

void Animation::UnwatchRenderer(Object* renderer)
{
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        if (m_Renderers[i] == renderer)
        {
            m_Renderers[i] = m_Renderers.back();
            m_Renderers.pop_back();
            return;
        }
}

void Animation::CheckRenderersVisible()
{
    bool visible = false;
    for (Object* renderer : m_Renderers)
        visible = visible || static_cast<Renderer*>(renderer)->IsVisibleInScene();
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasListed = m_List != kNoList;
    AddToManager();
    // A component that comes into view shows its current pose in the same frame.
    if (!wasListed && m_List != kNoList)
        UpdateAnimation(TimeNow());
}

void Animation::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    UnregisterRendererCallbacks();
    if (m_CullingType == kAnimateWhenVisible)
        RegisterRendererCallbacks();
    GameObject* gameObject = GetGameObject();
    if (!m_PlayAutomatically || (mode & 0xD) == 0 || gameObject == nullptr || !gameObject->IsActive() ||
        !IsWorldPlaying())
        return;
    AnimationClip* clip = GetDefaultClip();
    if (clip == nullptr)
        return;
    if (AnimationState* state = GetStateByClip(clip))
        PlayStateWithMode(*state, kStopAllLayers);
    else
        LogString("Default clip could not be found in attached animations list.");
}

void Animation::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    if (mode == 1)
        return;
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
    m_BoundCurves.clear();
    m_AnimatedTransforms.clear();
    m_DirtyMask |= kDirtyRebind;
}

void Animation::AddToManager()
{
    RemoveFromManager();
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ListKind list = kFrameList;
    if (IsWorldPlaying())
    {
        if (!GetEnabled() || m_States.empty() || IsCulled())
            return;
        list = m_AnimatePhysics ? kPhysicsList : kFrameList;
    }
    std::vector<Animation*>& members = list == kPhysicsList ? PhysicsList() : FrameList();
    members.insert(members.begin(), this);
    m_List = list;
}

void Animation::RemoveFromManager()
{
    if (m_List == kNoList)
        return;
    std::vector<Animation*>& list = m_List == kPhysicsList ? PhysicsList() : FrameList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_List = kNoList;
}

void Animation::SetAnimatePhysics(bool on)
{
    m_AnimatePhysics = on;
    if (m_List == kNoList)
        return;
    RemoveFromManager();
    std::vector<Animation*>& members = on ? PhysicsList() : FrameList();
    members.insert(members.begin(), this);
    m_List = on ? kPhysicsList : kFrameList;
}

void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    const double now = CurrentTime();
    m_States.reserve(m_Animations.size());
    for (int32_t id : m_Animations)
    {
        AnimationClip* clip = dynamic_cast<AnimationClip*>(FindObjectByInstanceId(id));
        if (clip == nullptr)
            continue;
        if (clip->GetAnimationType() != AnimationClip::kLegacy)
        {
            WarningStringObject(FormatString("The AnimationClip '%s' used by the Animation component '%s' must be "
                                             "marked as Legacy.",
                                             clip->GetName(), GetName()),
                                clip->GetInstanceID());
            continue;
        }
        AnimationState* state = new AnimationState();
        state->Init(clip->GetName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, now);
        m_States.push_back(state);
    }
    m_DirtyMask |= kDirtyRebind | kDirtySort;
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

AnimationState* Animation::GetStateByClip(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (clip != nullptr && state->m_ClipID == clip->GetInstanceID())
            return state;
    return nullptr;
}

bool Animation::HasState(const AnimationState* state) const
{
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

void Animation::ReportNotAttached(const AnimationState& state) const
{
    ErrorStringObject(FormatString("The animation state %s could not be played because it is not attached to the "
                                   "animation component!\nYou have to provide an animation state that is attached "
                                   "to the same animation component.",
                                   state.GetName().c_str()),
                      GetInstanceID());
}

namespace AnimationUnit
{
void ReportNotFound(const Animation& animation, const std::string& name)
{
    ErrorStringObject(FormatString("The animation state %s could not be played because it couldn't be found!\nPlease "
                                   "attach an animation clip with the name '%s' or call this function only for "
                                   "existing animations.",
                                   name.c_str(), name.c_str()),
                      animation.GetInstanceID());
}

// Remaining play time of a state: none ends by itself in the looping modes.
float RemainingTime(const AnimationState& state)
{
    if (state.GetWrapMode() >= kWrapLoop)
        return kStateInfinity;
    return static_cast<float>(state.GetRange().second - state.GetTime());
}
} // namespace AnimationUnit

void Animation::DropQueueEntry(size_t index)
{
    AnimationState* clone = m_Queue[index].state;
    m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(index));
    // A clone that never started would stay in the states for good: it goes with its entry.
    auto found = std::find(m_States.begin(), m_States.end(), clone);
    if (found == m_States.end())
        return;
    m_States.erase(found);
    DestroyState(clone);
    m_DirtyMask |= kDirtySort;
    m_ActiveCount = 0;
}

void Animation::CrossFade(AnimationState& target, int mode, bool dropQueued, float fadeLength)
{
    const bool instant = !(fadeLength > 0.001f);
    const bool allLayers = (mode & kStopAllLayers) != 0;
    const double now = TimeNow();
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if (!allLayers && state->GetLayer() != target.GetLayer())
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
    if (dropQueued)
    {
        for (size_t i = m_Queue.size(); i-- > 0;)
        {
            AnimationState* clone = m_Queue[i].state;
            if (clone == &target || (!allLayers && clone->GetLayer() != target.GetLayer()))
                continue;
            clone->Stop();
            clone->m_Flags |= AnimationState::kDestroyWhenStopped | AnimationState::kMarkedForDestroy;
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!found)
        ReportNotAttached(target);
    AddToManager();
}

void Animation::CrossFadeState(const std::string& name, float fadeLength, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(*this, name);
        return;
    }
    CrossFade(*state, mode, true, fadeLength);
}

AnimationState* Animation::CloneStateForQueue(AnimationState& state)
{
    BuildAnimationStates();
    if (!HasState(&state))
    {
        ReportNotAttached(state);
        return nullptr;
    }
    AnimationState* clone = new AnimationState();
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), state.GetWrapMode(), TimeNow(), true);
    clone->m_ParentName = state.GetName();
    clone->m_Layer = state.GetLayer();
    clone->m_DirtyMask = 0;
    // The clone drives what its parent drives until the next rebind gives it its own slots.
    clone->m_Slots = state.m_Slots;
    m_States.push_back(clone);
    m_DirtyMask |= kDirtySort;
    return clone;
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, int queueMode, int playMode, float fadeLength)
{
    AnimationState* clone = CloneStateForQueue(state);
    if (clone == nullptr)
        return nullptr;
    clone->m_Flags |= AnimationState::kDestroyWhenStopped;
    if (queueMode == kCompleteOthers)
        m_Queue.push_back(QueuedAnimation{playMode, fadeLength, clone});
    else
        CrossFade(*clone, playMode, true, fadeLength);
    AddToManager();
    return clone;
}

AnimationState* Animation::QueueCrossFadeState(const std::string& name, int queueMode, int playMode, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(*this, name);
        return nullptr;
    }
    return QueueCrossFade(*state, queueMode, playMode, fadeLength);
}

void Animation::PlayStateWithMode(AnimationState& state, int mode)
{
    if (mode == kPlayQueued)
        QueueCrossFade(state, kCompleteOthers, kStopSameLayer, 0.0f);
    else
        CrossFade(state, mode, true, 0.0f);
}

bool Animation::Play(const std::string& name, int mode)
{
    // True even for a missing name: scripts rely on it.
    if (mode == kPlayQueued)
        QueueCrossFadeState(name, kCompleteOthers, kStopSameLayer, 0.0f);
    else
        CrossFadeState(name, 0.0f, mode);
    return true;
}

bool Animation::PlayDefault(int mode)
{
    AnimationClip* clip = GetDefaultClip();
    if (clip == nullptr)
        return false;
    AnimationState* state = GetStateByClip(clip);
    if (state == nullptr)
    {
        LogString("Default clip could not be found in attached animations list.");
        return false;
    }
    PlayStateWithMode(*state, mode);
    return true;
}

void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    if (!HasState(&state))
    {
        ReportNotAttached(state);
        return;
    }
    state.SetEnabled(true, TimeNow());
    state.SetupFade(false, targetWeight, fadeLength);
    state.SetFadeOutLength(fadeLength);
    AddToManager();
}

void Animation::BlendState(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(*this, name);
        return;
    }
    Blend(*state, targetWeight, fadeLength);
}

bool Animation::ProcessQueue()
{
    bool started = false;
    bool allValid = false;
    float allRemaining = 0.0f;
    bool layerValid = false;
    int layerComputed = 0;
    float layerRemaining = 0.0f;
    auto remainingOf = [this](bool allLayers, int layer) {
        float remaining = 0.0f;
        for (const AnimationState* state : m_States)
            if (state->IsEnabled() && (allLayers || state->GetLayer() == layer))
                remaining = std::max(remaining, RemainingTime(*state));
        return remaining;
    };
    size_t i = 0;
    while (i < m_Queue.size())
    {
        const QueuedAnimation entry = m_Queue[i];
        float remaining;
        if (entry.playMode != kStopAllLayers)
        {
            if (!layerValid || layerComputed != entry.state->GetLayer())
            {
                layerComputed = entry.state->GetLayer();
                layerRemaining = remainingOf(false, layerComputed);
                layerValid = true;
            }
            remaining = layerRemaining;
        }
        else
        {
            if (!allValid)
            {
                allRemaining = remainingOf(true, 0);
                allValid = true;
            }
            remaining = allRemaining;
        }
        if (remaining <= entry.fadeLength)
        {
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
            CrossFade(*entry.state, entry.playMode, false, entry.fadeLength);
            allValid = layerValid = false;
            started = true;
            continue;
        }
        ++i;
    }
    return started;
}

void Animation::SyncLayer(int layer)
{
    auto at = std::lower_bound(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer);
    if (at == m_SyncedLayers.end() || *at != layer)
        m_SyncedLayers.insert(at, layer);
}

void Animation::SyncLayerTimes(int layer)
{
    double speedSum = 0.0;
    double timeSum = 0.0;
    double weightSum = 0.0;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const double stop = state->GetRange().second;
        // A range stop of 0 has no normalised time: such a state does not take part.
        if (!(std::fabs(stop) > 0.0))
            continue;
        const double w = std::max(state->GetWeight(), 0.0f);
        speedSum += w * state->GetSpeed() / stop;
        timeSum += w * (state->GetTime() / stop);
        weightSum += w;
    }
    if (!(weightSum > 1e-4))
        return;
    for (AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const double stop = state->GetRange().second;
        if (!(std::fabs(stop) > 0.0))
            continue;
        state->SetEffectiveSpeed(static_cast<float>(speedSum / weightSum * stop));
        state->SetTime(static_cast<float>(timeSum / weightSum * stop));
    }
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    while (!m_Queue.empty())
        DropQueueEntry(m_Queue.size() - 1);
}

void Animation::StopState(const std::string& name)
{
    for (AnimationState* state : m_States)
        if (state->GetMatchName() == name)
            state->Stop();
    for (size_t i = m_Queue.size(); i-- > 0;)
        if (m_Queue[i].state->GetParentName() == name)
            DropQueueEntry(i);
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
        if (!state->IsClone() && state->GetName() == name)
        {
            if (state->IsEnabled())
                return true;
            break;
        }
    for (const AnimationState* state : m_States)
        if (state->IsClone() && state->GetParentName() == name && state->IsEnabled())
            return true;
    return false;
}

void Animation::AddClip(AnimationClip* clip, const std::string& name, int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (clip == nullptr)
        return;
    if (clip->GetAnimationType() != AnimationClip::kLegacy)
    {
        WarningStringObject(FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked "
                                         "as Legacy.",
                                         clip->GetName(), GetName()),
                            clip->GetInstanceID());
        return;
    }
    const bool range = firstFrame != INT32_MIN || lastFrame != INT32_MAX;
    const float rate = clip->GetSampleRate();
    if ((range || addLoopFrame) && !(rate > 0.0f && std::isfinite(rate)))
    {
        // Frames mean nothing without a rate: nothing is added rather than a clip of NaN times.
        ErrorStringObject(FormatString("The AnimationClip '%s' has no usable frame rate (%g), so frames %d to %d "
                                       "cannot be cut from it.",
                                       clip->GetName(), static_cast<double>(rate), firstFrame, lastFrame),
                          GetInstanceID());
        return;
    }
    if (addLoopFrame || range || name != clip->GetName())
    {
        AnimationClip* copy = dynamic_cast<AnimationClip*>(
            ProduceObject(AnimationClip::kClassId, 0, GetMemoryLabel(), kCreateObjectDefault));
        if (copy == nullptr)
            return;
        CopySerializedData(*clip, *copy);
        copy->SetName(name.c_str());
        if (range || addLoopFrame)
        {
            copy->ClearCurves();
            CopyClipTimeRange(*clip, *copy, addLoopFrame, static_cast<float>(static_cast<double>(firstFrame) / rate),
                              static_cast<float>(static_cast<double>(lastFrame) / rate));
            copy->ClipWasModified(true);
        }
        clip = copy;
    }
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
        return;
    m_DirtyMask |= kDirtyRebind | kDirtySort;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        if (m_States[i]->GetName() == name)
        {
            DestroyState(m_States[i]);
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            m_ActiveCount = 0;
            break;
        }
    }
    AnimationState* state = new AnimationState();
    state->Init(name, clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, TimeNow());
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
            AnimationState* state = m_States[i];
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                         [state](const QueuedAnimation& q) { return q.state == state; }),
                          m_Queue.end());
            DestroyState(state);
        }
    }
    m_ActiveCount = 0;
    m_DirtyMask |= kDirtyRebind | kDirtySort;
}

void Animation::RemoveClipByName(const std::string& name)
{
    const size_t before = m_Animations.size();
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* held = dynamic_cast<AnimationClip*>(FindObjectByInstanceId(m_Animations[i]));
        if (held != nullptr && name == held->GetName())
            m_Animations.erase(m_Animations.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (m_Animations.size() == before)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
    {
        if (m_States[i]->GetName() == name)
        {
            AnimationState* state = m_States[i];
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                         [state](const QueuedAnimation& q) { return q.state == state; }),
                          m_Queue.end());
            DestroyState(state);
        }
    }
    m_ActiveCount = 0;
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
    m_ActiveCount = 0;
}

uint32_t LegacyCurveKeyHash(const char* path, const char* attribute)
{
    auto elf = [](const char* text) {
        uint32_t h = 0;
        for (const char* c = text; *c != '\0'; ++c)
        {
            // Bytes are taken sign-extended, as the stored hashes were made.
            h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
            const uint32_t g = h & 0xF0000000u;
            if (g != 0)
                h ^= g >> 24;
            h &= ~g;
        }
        return h;
    };
    const uint32_t hash = elf(path) ^ 4u ^ elf(attribute);
    return hash < 2 ? 2 : hash;
}

int Animation::BindCurves(const std::vector<LegacyCurveKey>& keys, Transform* root,
                          std::vector<LegacyBoundCurve>& boundCurves, std::vector<Transform*>& animatedTransforms)
{
    boundCurves.assign(keys.size(), LegacyBoundCurve());
    animatedTransforms.clear();
    int kinds = 0;
    if (root == nullptr)
        return kinds;
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    std::unordered_set<Transform*> animated;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const LegacyCurveKey& key = keys[k];
        LegacyBoundCurve& bound = boundCurves[k];
        Transform* target = key.path.empty() ? root : root->FindByPath(key.path.c_str());
        if (target == nullptr)
            continue;
        int slot = 0, kind = 0, component = 0;
        std::string property;
        if (key.classID == Transform::kClassId &&
            (key.attribute == "m_LocalRotation" || key.attribute == "m_LocalPosition" ||
             key.attribute == "m_LocalScale"))
        {
            bound.bound.targetObject = target;
            bound.targetID = target->GetInstanceID();
            if (key.attribute == "m_LocalRotation")
            {
                bound.rotation = true;
                bound.bound.targetType = kBindLocalRotation;
                kinds |= kBoundRotation;
            }
            else
            {
                bound.vectorKind = key.attribute == "m_LocalPosition" ? kBindLocalPosition : kBindLocalScale;
                bound.bound.targetType = bound.vectorKind;
                kinds |= bound.vectorKind == kBindLocalPosition ? kBoundPosition : kBoundScale;
            }
            animated.insert(target);
        }
        else if (key.classID == kMaterialClassId)
        {
            // Material values go to the first renderer's own material of the slot.
            GameObject* holder = target->GetGameObject();
            Renderer* renderer =
                holder != nullptr ? dynamic_cast<Renderer*>(holder->FindComponentDerived(kRendererClassId)) : nullptr;
            if (renderer != nullptr && ParseLegacyMaterialAttribute(key.attribute, slot, property, kind, component))
            {
                bound.materialKind = kind;
                bound.materialSlot = slot;
                bound.materialProperty = FastPropertyName(property.c_str()).index;
                bound.materialComponent = component;
                bound.bound.targetObject = renderer;
                bound.bound.targetType = kBindRendererMaterialProperty;
                bound.targetID = renderer->GetInstanceID();
            }
        }
        else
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
            {
                bound.targetID = bound.bound.targetObject->GetInstanceID();
                if (key.classID == Transform::kClassId)
                    animated.insert(target);
            }
        }
    }
    // Change handling starts at the topmost animated transforms: what lies below them hears it
    // through them.
    std::vector<Transform*> pending{root};
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (animated.count(transform) != 0)
        {
            animatedTransforms.push_back(transform);
            continue;
        }
        for (int i = transform->GetChildCount(); i-- > 0;)
            if (Transform* child = transform->GetChild(i))
                pending.push_back(child);
    }
    return kinds;
}

void Animation::RebuildBoundCurves()
{
    m_BoundCurves.clear();
    m_AnimatedTransforms.clear();
    m_AnimatedTransformKinds = 0;
    m_ActiveCount = 0;
    m_DirtyMask &= ~kDirtyRebind;
    GameObject* gameObject = GetGameObject();
    Transform* root = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    // Identical curves of all clips share one bound curve: keys by hash, then compared whole.
    using Key = LegacyCurveKey;
    std::vector<Key> keys;
    std::unordered_multimap<uint32_t, int> lookup;
    auto indexOf = [&keys, &lookup](const Key& key) {
        auto [first, last] = lookup.equal_range(LegacyCurveKeyHash(key.path.c_str(), key.attribute.c_str()));
        for (auto it = first; it != last; ++it)
        {
            const Key& k = keys[size_t(it->second)];
            if (k.classID == key.classID && k.script == key.script && k.path == key.path && k.attribute == key.attribute)
                return it->second;
        }
        return -1;
    };
    auto bind = [&](const Key& key) {
        if (indexOf(key) >= 0)
            return;
        lookup.emplace(LegacyCurveKeyHash(key.path.c_str(), key.attribute.c_str()), static_cast<int>(keys.size()));
        keys.push_back(key);
    };
    // Keys in state order (rotations, positions, scales, then float curves), then each
    // state's slots.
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
    std::vector<Transform*> animated;
    m_AnimatedTransformKinds = BindCurves(keys, root, m_BoundCurves, animated);
    for (Transform* transform : animated)
        m_AnimatedTransforms.push_back(transform->GetInstanceID());
    for (AnimationState* state : m_States)
    {
        std::vector<AnimationState::CurveSlot>& slots = state->GetCurveSlots();
        slots.assign(m_BoundCurves.size(), AnimationState::CurveSlot());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        // Transforms outside a state's mixing transforms stay with the other states.
        auto admits = [this, state](int index) {
            const LegacyBoundCurve& bound = m_BoundCurves[size_t(index)];
            Transform* transform = dynamic_cast<Transform*>(bound.bound.targetObject);
            return transform == nullptr || state->ShouldMixTransform(*transform);
        };
        // Curves with fewer than two keys are bound but drive nothing.
        for (const QuaternionCurve& c : clip->GetRotationCurves())
        {
            const int index = indexOf(Key{c.path, 4, "m_LocalRotation", 0});
            if (c.curve.keys.size() > 1 && admits(index))
                slots[size_t(index)].rotationCurve = &c.curve;
        }
        for (const Vector3Curve& c : clip->GetPositionCurves())
        {
            const int index = indexOf(Key{c.path, 4, "m_LocalPosition", 0});
            if (c.curve.keys.size() > 1 && admits(index))
                slots[size_t(index)].vectorCurve = &c.curve;
        }
        for (const Vector3Curve& c : clip->GetScaleCurves())
        {
            const int index = indexOf(Key{c.path, 4, "m_LocalScale", 0});
            if (c.curve.keys.size() > 1 && admits(index))
                slots[size_t(index)].vectorCurve = &c.curve;
        }
        for (const FloatCurve& c : clip->GetFloatCurves())
            if (c.curve.GetKeyCount() > 1)
                slots[size_t(indexOf(Key{c.path, c.classID, c.attribute, c.script}))].floatCurve = &c.curve;
    }
}

bool Animation::WriteMaterialValue(const LegacyBoundCurve& curve, float value) const
{
    Renderer* renderer = static_cast<Renderer*>(curve.bound.targetObject);
    if (curve.materialSlot < 0 || curve.materialSlot >= renderer->GetMaterialCount())
        return false;
    Material* material = renderer->GetMaterialInstance(curve.materialSlot);
    if (material == nullptr)
        return false;
    if (curve.materialKind == 11)
        material->SetFloat(curve.materialProperty, value);
    else if (curve.materialKind == 12)
        material->SetColorComponent(curve.materialProperty, curve.materialComponent, value);
    else
        material->SetTextureScaleOffsetComponent(curve.materialProperty, curve.materialComponent, value);
    return true;
}

void Animation::WriteBlendedCurve(size_t c, const AnimationState* const* states, const float* weights, size_t count,
                                  Object*& pendingNotify)
{
    LegacyBoundCurve& curve = m_BoundCurves[c];
    if (curve.rotation)
    {
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (size_t k = 0; k < count; ++k)
            sum = Accumulate(sum,
                             EvaluateCachedSegment(*states[k]->m_Slots[c].rotationCurve, states[k]->GetWrappedTime()),
                             weights[k]);
        static_cast<Transform*>(curve.bound.targetObject)->SetLocalRotationDeferred(NormalizeOrIdentity(sum));
        return;
    }
    if (curve.vectorKind != kUnbound)
    {
        Vector3f sum{0.0f, 0.0f, 0.0f};
        for (size_t k = 0; k < count; ++k)
        {
            const Vector3f v = EvaluateCachedSegment(*states[k]->m_Slots[c].vectorCurve, states[k]->GetWrappedTime());
            sum = Vector3f{sum.x + v.x * weights[k], sum.y + v.y * weights[k], sum.z + v.z * weights[k]};
        }
        Transform* transform = static_cast<Transform*>(curve.bound.targetObject);
        if (curve.vectorKind == kBindLocalPosition)
            transform->SetLocalPositionDeferred(sum);
        else
            transform->SetLocalScaleDeferred(sum);
        return;
    }
    float value = 0.0f;
    for (size_t k = 0; k < count; ++k)
        value += weights[k] * const_cast<AnimationCurve*>(states[k]->m_Slots[c].floatCurve)
                                  ->Evaluate(states[k]->GetWrappedTime());
    if (curve.materialKind != 0)
    {
        WriteMaterialValue(curve, value);
        return;
    }
    // Fields written on one object are announced to it once per run of curves.
    if (curve.bound.SetFloatValue(value) && curve.bound.targetObject != nullptr &&
        curve.bound.targetObject != pendingNotify)
    {
        if (pendingNotify != nullptr)
            pendingNotify->OnAfterLoad(0);
        pendingNotify = curve.bound.targetObject;
    }
}

namespace AnimationUnit
{
bool IsBlendCandidate(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetBlendMode() == kBlendWeighted &&
           state.GetWeight() > kWeightThreshold;
}
} // namespace AnimationUnit

void Animation::BlendActiveStates()
{
    const AnimationState* states[32];
    float weights[32];
    size_t count = 0;
    uint32_t weightsMask = 0;
    bool weightsValid = false;
    Object* pendingNotify = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        const uint32_t mask = m_BoundCurves[c].stateMask;
        if (mask == 0 || m_BoundCurves[c].bound.targetType == kUnbound)
            continue;
        if (!weightsValid || mask != weightsMask)
        {
            count = 0;
            for (int k = 0; k < m_ActiveCount; ++k)
                if (mask & (1u << k))
                {
                    states[count] = m_ActiveStates[k];
                    weights[count] = m_ActiveStates[k]->GetWeight();
                    ++count;
                }
            ComputeLayerWeights(states, weights, count);
            weightsMask = mask;
            weightsValid = true;
        }
        WriteBlendedCurve(c, states, weights, count, pendingNotify);
    }
    if (pendingNotify != nullptr)
        pendingNotify->OnAfterLoad(0);
}

void Animation::BlendAllStates()
{
    std::vector<const AnimationState*> states;
    std::vector<float> weights;
    Object* pendingNotify = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        if (m_BoundCurves[c].bound.targetType == kUnbound)
            continue;
        states.clear();
        weights.clear();
        for (const AnimationState* state : m_States)
            if (IsBlendCandidate(*state) && state->SlotAt(c).Drives())
            {
                states.push_back(state);
                weights.push_back(state->GetWeight());
            }
        ComputeLayerWeights(states.data(), weights.data(), states.size());
        size_t kept = 0;
        for (size_t k = 0; k < states.size(); ++k)
            if (weights[k] > kWeightThreshold)
            {
                states[kept] = states[k];
                weights[kept] = weights[k];
                ++kept;
            }
        if (kept > 0)
            WriteBlendedCurve(c, states.data(), weights.data(), kept, pendingNotify);
    }
    if (pendingNotify != nullptr)
        pendingNotify->OnAfterLoad(0);
}

void Animation::ApplyAdditiveStates()
{
    std::vector<const AnimationState*> additive;
    for (const AnimationState* state : m_States)
        if (state->GetBlendMode() == kBlendAdditive && state->GetClip() != nullptr && state->IsEnabled() &&
            state->GetWeight() > kWeightThreshold)
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        const LegacyBoundCurve& curve = m_BoundCurves[c];
        Transform* transform = dynamic_cast<Transform*>(curve.bound.targetObject);
        if (transform == nullptr || (!curve.rotation && curve.vectorKind == kUnbound))
            continue;
        if (curve.rotation)
        {
            Quaternionf target = transform->GetLocalRotation();
            bool contributed = false;
            for (const AnimationState* state : additive)
            {
                const QuaternionAnimationCurve* rotation = state->SlotAt(c).rotationCurve;
                if (rotation == nullptr)
                    continue;
                // Weights above 1 add the change once.
                const float f = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                const Quaternionf reference = rotation->keys.front().value;
                Quaternionf d = Conjugate(reference) * EvaluateCachedSegment(*rotation, state->GetWrappedTime());
                if (d.w < 0.0f)
                    d = d * -1.0f;
                const Quaternionf e =
                    NormalizeOrIdentity(Quaternionf(f * d.x, f * d.y, f * d.z, (1.0f - f) + f * d.w));
                target = target * e;
                contributed = true;
            }
            if (contributed)
                transform->SetLocalRotationDeferred(NormalizeOrIdentity(target));
            continue;
        }
        Vector3f target = curve.vectorKind == kBindLocalPosition ? transform->GetLocalPosition()
                                                                 : transform->GetLocalScale();
        bool contributed = false;
        for (const AnimationState* state : additive)
        {
            const Vector3AnimationCurve* vector = state->SlotAt(c).vectorCurve;
            if (vector == nullptr)
                continue;
            const float f = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            const Vector3f r = vector->keys.front().value;
            const Vector3f v = EvaluateCachedSegment(*vector, state->GetWrappedTime());
            target = Vector3f{target.x + f * (v.x - r.x), target.y + f * (v.y - r.y), target.z + f * (v.z - r.z)};
            contributed = true;
        }
        if (!contributed)
            continue;
        if (curve.vectorKind == kBindLocalPosition)
            transform->SetLocalPositionDeferred(target);
        else
            transform->SetLocalScaleDeferred(target);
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
    if (m_DirtyMask & kDirtyRebind)
        RebuildBoundCurves();
    if (m_DirtyMask & kDirtySort)
        SortStates();
    if (m_BoundCurves.empty())
        return;

    // Up to 32 candidates, all at the head of the states, blend through per-curve masks of
    // the active states; more take the per-curve path.
    bool changed = false;
    int count = 0;
    size_t next = 0;
    for (; next < m_States.size() && count < 32; ++next)
    {
        AnimationState* state = m_States[next];
        if (!IsBlendCandidate(*state))
            continue;
        changed = changed || m_ActiveStates[count] != state;
        m_ActiveStates[count++] = state;
    }
    if (next < m_States.size())
    {
        m_ActiveCount = 0;
        BlendAllStates();
    }
    else
    {
        if (changed || count != m_ActiveCount)
        {
            m_ActiveCount = count;
            for (size_t c = 0; c < m_BoundCurves.size(); ++c)
            {
                uint32_t mask = 0;
                for (int k = 0; k < count; ++k)
                    if (m_ActiveStates[k]->SlotAt(c).Drives())
                        mask |= 1u << k;
                m_BoundCurves[c].stateMask = mask;
            }
        }
        if (m_ActiveCount != 0)
            BlendActiveStates();
    }
    ApplyAdditiveStates();
    NotifyAnimatedTransforms();
}

void Animation::NotifyAnimatedTransforms()
{
    const int mask = m_AnimatedTransformKinds | (m_AnimatePhysics ? kTransformAnimatedByPhysics : 0);
    for (int32_t id : m_AnimatedTransforms)
        if (Transform* transform = dynamic_cast<Transform*>(FindObjectByInstanceId(id)))
            transform->SendTransformChanged(mask);
}

void Animation::Sample()
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        m_DirtyMask |= state->TakeDirtyMask();
    for (const AnimationState* state : m_States)
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kWeightThreshold)
        {
            SampleInternal();
            return;
        }
}

double Animation::TimeNow() const { return m_UpdateDepth > 0 ? m_UpdateTime : CurrentTime(); }

void Animation::UpdateAnimation(double currentTime)
{
    const double outerTime = m_UpdateTime;
    m_UpdateTime = currentTime;
    ++m_UpdateDepth;
    UpdateAnimationStates(currentTime);
    m_UpdateTime = outerTime;
    if (--m_UpdateDepth == 0)
    {
        for (AnimationState* state : m_Retired)
            delete state;
        m_Retired.clear();
    }
}

void Animation::UpdateAnimationStates(double currentTime)
{
    for (int layer : m_SyncedLayers)
        SyncLayerTimes(layer);
    bool sample = false;
    std::vector<AnimationState*> justStopped;
    // By index: event handlers may add states.
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* state = m_States[i];
        if (state->IsEnabled() && state->UpdateTime(currentTime, this) && !state->IsMarkedForDestroy())
            justStopped.push_back(state);
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kWeightThreshold)
            sample = true;
        m_DirtyMask |= state->TakeDirtyMask();
        if (state->IsMarkedForDestroy())
        {
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            justStopped.erase(std::remove(justStopped.begin(), justStopped.end(), state), justStopped.end());
            m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                         [state](const QueuedAnimation& q) { return q.state == state; }),
                          m_Queue.end());
            DestroyState(state);
            m_DirtyMask |= kDirtySort;
            m_ActiveCount = 0;
            --i;
        }
    }
    if (ProcessQueue())
        sample = true;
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
    TimeManager* time = GetTimeManagerPtr();
    const bool fixedStep = time != nullptr && time->IsUsingFixedTimeStep();
    std::vector<Animation*>& members = fixedStep ? PhysicsList() : FrameList();
    // A copy: a component may leave the list while another one updates (and is skipped), one
    // that joins is first visited at the next call.
    const std::vector<Animation*> list = members;
    const double now = CurrentTime();
    for (Animation* animation : list)
    {
        const std::vector<Animation*>& current = fixedStep ? PhysicsList() : FrameList();
        if (std::find(current.begin(), current.end(), animation) != current.end())
            animation->UpdateAnimation(now);
    }
    if (g_AnimationTrace && !fixedStep)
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

// Legacy networking

Animation* AnimationStateNetworkProvider::AsAnimation(Movra::Component& component)
{
    return dynamic_cast<Animation*>(&component);
}

int AnimationStateNetworkProvider::GetStateCount(Animation& animation) { return animation.GetStateCount(); }

void AnimationStateNetworkProvider::WriteStates(Animation& animation, NetworkAnimationState* records, int count)
{
    // At most one record per state, whatever count a caller passes.
    count = std::min(count, animation.GetStateCount());
    for (int i = 0; i < count; ++i)
    {
        const AnimationState* state = animation.GetStateAtIndex(i);
        records[i].enabled = state->IsEnabled();
        records[i].weight = state->GetWeight();
        records[i].time = static_cast<float>(state->GetTime());
    }
}

void AnimationStateNetworkProvider::ReadStates(Animation& animation, const NetworkAnimationState* records, int count)
{
    count = std::min(count, animation.GetStateCount());
    const double now = CurrentTime();
    for (int i = 0; i < count; ++i)
    {
        AnimationState* state = animation.GetStateAtIndex(i);
        state->SetEnabled(records[i].enabled, now);
        state->SetWeight(records[i].weight);
        state->SetTime(records[i].time);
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
    std::vector<Animation*> listed = FrameList();
    listed.insert(listed.end(), PhysicsList().begin(), PhysicsList().end());
    for (Animation* animation : listed)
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
    RegisterAvatarClass();
}
