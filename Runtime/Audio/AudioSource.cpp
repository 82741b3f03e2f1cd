/*
 * Plays a clip, or a script's audio filter, on one main channel, and any number of overlapping
 * one-shots beside it. The setters store a value and push it to every channel held; ApplySettings
 * replays them all, which is how a new channel gets its state before it is unpaused. Channels feed
 * a dry group, which runs through a wet group carrying the filters or goes straight to one of the
 * manager's outputs. Each update moves the channels with the transform, drops finished one-shots
 * and publishes a copy of the rolloff settings, from which the kit's distance callback computes
 * the gain. Playback state is shared through m_Channel, m_OneShots and the pause and delay flags.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "base/FormatString.h"
#include "base/ThreadId.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "base/Logging.h"
#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StoredValueCheck.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// A NaN passes through unchanged, because every comparison with it is false. That is why the
// setters below turn NaN away before they clamp.
float ClampTo(float value, float low, float high) { return std::min(std::max(value, low), high); }

// Replaces the whole curve with a constant. The cache is reset because the key list was edited
// directly.
void SingleKey(AnimationCurve& curve, float value)
{
    curve.GetKeys().clear();
    curve.AddKey(AnimationCurve::Key(0.0f, value));
    curve.ResetCache();
}

// A one-key curve keeps its value within 0..1; an empty one gets `fallback`.
void ConsistentSingleKeyCurve(AnimationCurve& curve, float fallback)
{
    // Curves of two or more keys are left alone here; Apply3DAttributes clamps what they evaluate
    // to instead.
    if (curve.GetKeyCount() == 0)
        SingleKey(curve, fallback);
    else if (curve.GetKeyCount() == 1)
    {
        curve.GetKeys()[0].value = ClampTo(curve.GetKeys()[0].value, 0.0f, 1.0f);
        curve.ResetCache();
    }
}

// The value of a curve at t, clamped to its key range; a single key is the value.
float CurveAt(AnimationCurve& curve, float t)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    return curve.EvaluateClamp(t);
}

// Reports a failed kit call and carries on, so callers must still check whatever the call was
// meant to produce.
void LogKitError(int result)
{
    if (result != AudioKit::kOk)
        ErrorString(AudioKit::ErrorText(result));
}

// Marks the user data of a one-shot channel. OneShot holds pointers and so is aligned to more than
// one byte, which leaves the lowest bit of its address free for the mark.
constexpr uintptr_t kOneShotTag = 1;
} // namespace

// What ComputeRolloff works from in place of the live fields. A change to the mode, the distances
// or the curve is heard only after PublishRolloff has copied it here.
struct AudioSource::RolloffSnapshot
{
    int mode = 0;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float scale = 1.0f;
    AnimationCurve curve;
};

AudioSource::AudioSource(MemoryLabel label, int mode)
    : Behaviour(label, mode), m_PanLevelCurve(std::make_unique<AnimationCurve>()),
      m_SpreadCurve(std::make_unique<AnimationCurve>()), m_RolloffCurve(std::make_unique<AnimationCurve>()),
      m_Snapshot(std::make_unique<RolloffSnapshot>())
{
    // The rolloff curve stays empty at this point; CheckConsistency gives it its default keys.
    SingleKey(*m_PanLevelCurve, 1.0f);
    SingleKey(*m_SpreadCurve, 0.0f);
    PublishRolloff();
    // The kit is not shared with loading threads: a source made there routes on its after-load step.
    if (CurrentThreadIsMainThread())
        ApplySettings();
}

AudioSource::~AudioSource()
{
    // The game object's other components may be gone already: only this source's own
    // channels, records and groups are let go.
    if (AudioKit::System* system = GetAudioManager().GetExistingSystem())
    {
        if (m_Channel != 0)
            system->Stop(m_Channel);
        for (OneShot* shot : m_OneShots)
            system->Stop(shot->channel);
    }
    // Stop is not used here because it ends in ForgetChannels, which walks the game object's
    // components. The records are deleted even when no system is left to stop their channels.
    for (OneShot* shot : m_OneShots)
        delete shot;
    m_OneShots.clear();
    m_Channel = 0;
    ReleaseChannelGroups();
    GetAudioManager().RemoveSource(this);
}

void AudioSource::SetDefaultValues()
{
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Priority = 128;
    m_Loop = false;
    m_Pan = 0.0f;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_ConeInsideAngle = m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_Mute = m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    // Emptied on purpose: CheckConsistency at the end fills an empty rolloff curve with keys 1 and
    // 0, the pan level with 1 and the spread with 0.
    m_RolloffCurve->GetKeys().clear();
    m_PanLevelCurve->GetKeys().clear();
    m_SpreadCurve->GetKeys().clear();
    CheckConsistency();
}

namespace
{
// A curve the distance evaluation can search: finite times in ascending order, finite values,
// slopes that are numbers (an infinite slope marks a step).
bool CurveIsSearchable(const AnimationCurve& curve)
{
    const auto& keys = curve.GetKeys();
    for (int i = 0; i < keys.size(); ++i)
    {
        const Keyframe& key = keys[i];
        // Equal times are accepted; only a step backwards is refused. The finite checks are needed
        // because a NaN time would pass the order comparison. An empty curve counts as searchable.
        if (!std::isfinite(key.time) || !std::isfinite(key.value) || std::isnan(key.inSlope) ||
            std::isnan(key.outSlope) || (i > 0 && key.time < keys[i - 1].time))
            return false;
    }
    return true;
}

// A damaged curve is told and emptied, so that the rules below give it its default keys.
void CheckCurve(const StoredValueCheck& check, AnimationCurve& curve, const char* field)
{
    if (CurveIsSearchable(curve))
        return;
    check.Report(field, FormatString("a curve of %d keys", curve.GetKeyCount()),
                 "have finite keys in ascending time", "its default keys are used instead");
    curve.GetKeys().clear();
    curve.ResetCache();
}

// The value of a one-key curve: one outside 0..1 is told as well as clamped.
void CheckSingleKey(const StoredValueCheck& check, AnimationCurve& curve, const char* field, float fallback)
{
    // Runs after CheckCurve, so a damaged curve has already been emptied and is not reported a
    // second time.
    if (curve.GetKeyCount() == 1)
        check.Clamped(curve.GetKeys()[0].value, 0.0f, 1.0f, field, fallback);
}
} // namespace

void AudioSource::CheckConsistency()
{
    // Values outside these rules come only from a damaged record (the setters keep within
    // them): each is told in one line before the rules below bring it back; a value that is
    // not a number, which no clamp can place, gets its default.
    const StoredValueCheck check(*this);
    check.Clamped(m_Volume, 0.0f, 1.0f, "m_Volume", 1.0f);
    // Only the report happens here; the clamp further down changes the field. Both use the same
    // bounds, so the value named in the message is the one that ends up stored: 300 is reported
    // and becomes 255.
    if (m_Priority < 0 || m_Priority > 255)
    {
        const int32_t used = std::clamp(m_Priority, 0, 255);
        check.Report("Priority", std::to_string(m_Priority), "lie between 0 and 255",
                     std::to_string(used) + " is used instead");
    }
    check.Clamped(m_Pitch, -3.0f, 3.0f, "m_Pitch", 1.0f);
    check.Clamped(m_DopplerLevel, 0.0f, 5.0f, "DopplerLevel", 1.0f);
    // NaN and infinity are split off first, since they need a default, while a negative number
    // only needs raising to 0.
    if (!std::isfinite(m_MinDistance))
        check.Finite(m_MinDistance, "MinDistance", 1.0f);
    else if (m_MinDistance < 0.0f)
        check.Report("MinDistance", StoredValueCheck::Number(m_MinDistance), "be at least 0", "0 is used instead");
    // A maximum below the minimum is what a minimum set above it leaves, and is raised below; one
    // below 0 no setter stores.
    if (check.Finite(m_MaxDistance, "MaxDistance", 500.0f) && m_MaxDistance < 0.0f)
        check.Report("MaxDistance", StoredValueCheck::Number(m_MaxDistance), "be at least 0",
                     StoredValueCheck::Number(std::max(m_MinDistance, 0.0f) + 0.000001f) + " is used instead");
    check.Clamped(m_Pan, -1.0f, 1.0f, "Pan2D", 0.0f);
    check.Within(m_RolloffMode, kRolloffLogarithmic, kRolloffCustom, "rolloffMode", kRolloffLogarithmic);
    CheckCurve(check, *m_RolloffCurve, "rolloffCustomCurve");
    CheckCurve(check, *m_PanLevelCurve, "panLevelCustomCurve");
    CheckCurve(check, *m_SpreadCurve, "spreadCustomCurve");
    CheckSingleKey(check, *m_RolloffCurve, "rolloffCustomCurve", 1.0f);
    CheckSingleKey(check, *m_PanLevelCurve, "panLevelCustomCurve", 1.0f);
    CheckSingleKey(check, *m_SpreadCurve, "spreadCustomCurve", 0.0f);

    m_Volume = ClampTo(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 255);
    m_Pitch = ClampTo(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = ClampTo(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Relies on the minimum already being settled. A minimum of 1 with a maximum of 0.5 gives a
    // maximum of 1.000001, so the linear rolloff has a span to divide by.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);
    if (m_RolloffCurve->GetKeyCount() == 0)
    {
        m_RolloffCurve->AddKey(AnimationCurve::Key(0.0f, 1.0f));
        m_RolloffCurve->AddKey(AnimationCurve::Key(1.0f, 0.0f));
        m_RolloffCurve->ResetCache();
    }
    else if (m_RolloffCurve->GetKeyCount() == 1)
    {
        m_RolloffCurve->GetKeys()[0].value = ClampTo(m_RolloffCurve->GetKeys()[0].value, 0.0f, 1.0f);
        m_RolloffCurve->ResetCache();
    }
    ConsistentSingleKeyCurve(*m_PanLevelCurve, 1.0f);
    ConsistentSingleKeyCurve(*m_SpreadCurve, 0.0f);
    // The distances, mode and curve may all have changed above, so the copy used for the rolloff
    // is refreshed last.
    PublishRolloff();
}

namespace
{
// A source's curve as a stored field.
struct AudioSourceCurveField
{
    // A reference, so that reading fills the source's own curve in place. The wrapper need only
    // live as long as the transfer call.
    AnimationCurve& curve;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAnimationCurve(curve, transfer);
    }
};
} // namespace

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    // The clip is the one object reference added here, so it comes before the branch, and a
    // remapping pass stops right after it.
    transfer.Transfer(m_Clip, "m_audioClip");
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
        // Each run of bools is closed by an Align before wider fields follow. Adding a bool, or
        // moving one across an Align, shifts everything stored after it. The quoted names belong
        // to the stored form and often differ from the members, as with Pan2D for m_Pan.
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_Loop, "Loop");
        transfer.Transfer(m_Mute, "Mute");
        transfer.Align();
        transfer.Transfer(m_Priority, "Priority");
        transfer.Transfer(m_DopplerLevel, "DopplerLevel");
        transfer.Transfer(m_MinDistance, "MinDistance");
        transfer.Transfer(m_MaxDistance, "MaxDistance");
        transfer.Transfer(m_Pan, "Pan2D");
        transfer.Transfer(m_RolloffMode, "rolloffMode");
        transfer.Transfer(m_BypassEffects, "BypassEffects");
        transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
        transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
        transfer.Align();
        AudioSourceCurveField rolloff{*m_RolloffCurve};
        AudioSourceCurveField panLevel{*m_PanLevelCurve};
        AudioSourceCurveField spread{*m_SpreadCurve};
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(spread, "spreadCustomCurve");
    }
}

IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

void AudioSource::OnAfterLoad(int mode)
{
    GameObject* gameObject = GetGameObject();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    if (active)
        ApplyRouting();
    ApplySettings();
    // Seeds the position that velocity is differenced from. Otherwise an object loaded at x = 100
    // with a last position of 0 would seem to move 5000 units a second over a step of 0.02 s.
    if ((mode & (0x1 | 0x4 | 0x8)) != 0 && active)
        if (Transform* transform = GetTransformOf(gameObject))
            m_LastPosition = transform->GetPosition();
    Behaviour::OnAfterLoad(mode);
}

void AudioSource::Deactivate(int operation)
{
    // Operation 1 skips the base class as well and leaves the channel groups in place. After any
    // other operation ApplyRouting makes the groups again when they are next needed.
    if (operation == 1)
        return;
    Behaviour::Deactivate(operation);
    ReleaseChannelGroups();
}

void AudioSource::AddToManager()
{
    GameObject* gameObject = GetGameObject();
    // Repeats the tests of CanPlay so that a disabled or inactive source is passed over without
    // its warning. The IsPlaying test keeps a source that already sounds from being restarted.
    if (m_PlayOnAwake && IsWorldPlaying() && !IsPlaying() && gameObject != nullptr && gameObject->IsActive() &&
        GetEnabled())
        Play(0.0);
}

void AudioSource::RemoveFromManager() { Stop(true); }

void AudioSource::ReleaseChannelGroups()
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system != nullptr)
    {
        // The dry group hangs under the wet one: release it first.
        if (m_DryGroup != nullptr)
            LogKitError(system->ReleaseChannelGroup(m_DryGroup));
        if (m_WetGroup != nullptr)
            LogKitError(system->ReleaseChannelGroup(m_WetGroup));
    }
    // Cleared even without a system, because ApplyRouting creates a group only where the pointer
    // is null.
    m_DryGroup = m_WetGroup = nullptr;
}

AudioSource* AudioSource::FromChannel(AudioKit::ChannelHandle channel)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    void* data = nullptr;
    // A channel that is unknown to the kit or carries no user data yields null, so callers such as
    // the rolloff callback must expect it.
    if (system == nullptr || system->GetUserData(channel, &data) != AudioKit::kOk || data == nullptr)
        return nullptr;
    const auto bits = reinterpret_cast<uintptr_t>(data);
    // The main channel carries the source pointer itself, a one-shot its tagged record. A record
    // at 0x5000 is stored as 0x5001; the set low bit picks this branch and the mask gives 0x5000
    // back.
    if ((bits & kOneShotTag) != 0)
        return reinterpret_cast<OneShot*>(bits & ~kOneShotTag)->source;
    return static_cast<AudioSource*>(data);
}

AudioSource* AudioSource::OnGameObjectOf(Object* component)
{
    auto* unit = dynamic_cast<Component*>(component);
    GameObject* gameObject = unit != nullptr ? unit->GetGameObject() : nullptr;
    return gameObject == nullptr ? nullptr : dynamic_cast<AudioSource*>(gameObject->FindComponentDerived(kClassId));
}

// Calls fn for the main channel with a null shot, then for each one-shot with its record. Without
// a system nothing is called, so the setters still store their value and ApplySettings delivers it
// once a channel exists. The function must not add or remove one-shots, as the list is being
// walked.
template <class Fn>
void AudioSource::ForEachChannel(Fn fn)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr)
        return;
    if (m_Channel != 0)
        fn(*system, m_Channel, static_cast<OneShot*>(nullptr));
    for (OneShot* shot : m_OneShots)
        fn(*system, shot->channel, shot);
}

// ---- settings ----

void AudioSource::SetVolume(float volume)
{
    if (std::isnan(volume))
        return;
    // A one-shot is scaled on top of the source: volume 0.5 with a scale of 0.4 plays at 0.2.
    m_Volume = ClampTo(volume, 0.0f, 1.0f);
    ForEachChannel([this](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot* shot)
                   { kit.SetVolume(channel, shot ? m_Volume * shot->volumeScale : m_Volume); });
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        ErrorString("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    if (std::isnan(pitch))
    {
        ErrorString("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    // A web stream cannot be given a negative pitch: -1 becomes 0 for such a clip.
    AudioClip* clip = m_Clip;
    if (clip != nullptr && clip->IsWebStream())
        pitch = ClampTo(pitch, 0.0f, 3.0f);
    m_Pitch = pitch;
    // The kit plays every sound at its own rate times the pitch.
    ForEachChannel([this, clip](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot* shot)
                   {
                       // A main channel without a clip is playing a filter, and its pitch is left
                       // alone.
                       if (shot == nullptr && clip == nullptr)
                           return;
                       kit.SetPitch(channel, m_Pitch);
                   });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 255);
    ForEachChannel([this](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot*)
                   { kit.SetPriority(channel, m_Priority); });
}

void AudioSource::SetPan(float pan)
{
    if (std::isnan(pan))
        return;
    m_Pan = ClampTo(pan, -1.0f, 1.0f);
    ForEachChannel([this](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot*)
                   { kit.SetPan(channel, m_Pan); });
}

void AudioSource::SetMinDistance(float distance)
{
    if (std::isnan(distance))
        return;
    // The maximum is not moved here, so it can lie below the new minimum until SetMaxDistance runs
    // again. ComputeRolloff answers a span that is not positive with full gain.
    m_MinDistance = std::max(distance, 0.0f);
    ForEachChannel([this](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot*)
                   { kit.Set3DMinMaxDistance(channel, m_MinDistance, m_MaxDistance); });
    PublishRolloff();
}

void AudioSource::SetMaxDistance(float distance)
{
    if (std::isnan(distance))
        return;
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachChannel([this](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot*)
                   { kit.Set3DMinMaxDistance(channel, m_MinDistance, m_MaxDistance); });
    // The kit has the new distances already, but the rolloff callback reads the snapshot, which
    // has to be refreshed separately.
    PublishRolloff();
}

void AudioSource::SetDopplerLevel(float level)
{
    if (std::isnan(level))
        return;
    m_DopplerLevel = ClampTo(level, 0.0f, 5.0f);
    ForEachChannel([this](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot*)
                   { kit.Set3DDopplerLevel(channel, m_DopplerLevel); });
}

// The kit sets the loop and dimension bits together: one-shots never loop.
uint32_t AudioSource::ChannelModeFor(const OneShot* shot, bool loop) const
{
    // A one-shot is judged by the clip it was started with, which may differ from the source's
    // own. Without a clip the channel counts as 3D, matching the mode that PlayFilterAsSound sets.
    AudioClip* clip = shot != nullptr ? shot->clip : static_cast<AudioClip*>(m_Clip);
    const uint32_t dimension = clip == nullptr || clip->Is3D() ? AudioKit::k3D : AudioKit::k2D;
    return (shot == nullptr && loop ? AudioKit::kLoopNormal : AudioKit::kLoopOff) | dimension;
}

void AudioSource::SetLoop(bool loop)
{
    // The new value is passed along because m_Loop still holds the old one while the channels are
    // being set.
    ForEachChannel([this, loop](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot* shot)
                   { kit.SetMode(channel, ChannelModeFor(shot, loop)); });
    m_Loop = loop;
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([mute](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot*)
                   { kit.SetMute(channel, mute); });
}

// Only the first key is reported, even when the curve has several.
float AudioSource::GetPanLevel() const { return m_PanLevelCurve->GetKeyCount() > 0 ? m_PanLevelCurve->GetKey(0).value : 1.0f; }

void AudioSource::SetPanLevel(float level)
{
    if (std::isnan(level))
        return;
    // Replaces a distance curve with one constant level. Nothing is pushed to the kit here;
    // Apply3DAttributes evaluates the curve and sets the level.
    SingleKey(*m_PanLevelCurve, ClampTo(level, 0.0f, 1.0f));
}

float AudioSource::GetSpread() const
{
    return m_SpreadCurve->GetKeyCount() > 0 ? m_SpreadCurve->GetKey(0).value * 360.0f : 0.0f;
}

void AudioSource::SetSpread(float spread)
{
    if (std::isnan(spread))
        return;
    // Stored as a fraction of a full circle, so that the curve stays within 0 to 1: 90 degrees is
    // kept as 0.25, and GetSpread multiplies it back to 90.
    SingleKey(*m_SpreadCurve, ClampTo(spread, 0.0f, 360.0f) / 360.0f);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    ApplyRouting();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    ApplyRouting();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_BypassReverbZones = bypass;
    ApplyRouting();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (ignore == m_IgnoreListenerVolume)
        return;
    // The flag changes which of the manager's groups is the output, so the groups have to be
    // connected again.
    m_IgnoreListenerVolume = ignore;
    ApplyRouting();
}

void AudioSource::SetClip(AudioClip* clip)
{
    // Setting the same clip again leaves playback running. A different one stops everything first,
    // one-shots included, so that no channel of the old clip goes on under the new one.
    if (m_Clip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : 0))
        return;
    Stop(true);
    m_Clip = clip;
}

void AudioSource::ApplyChannelMode()
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    AudioClip* clip = m_Clip;
    // Touches the main channel alone, and only when it plays a clip; a filter played as sound is
    // left out.
    if (system != nullptr && clip != nullptr && m_Channel != 0)
        system->SetMode(m_Channel, ChannelModeFor(nullptr, m_Loop));
}

// Pushes the whole stored state by running the setters on their own values, so it can be repeated
// freely. The minimum distance goes before the maximum, since SetMaxDistance raises its value to
// the current minimum.
void AudioSource::ApplySettings()
{
    ForEachChannel([this](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot*)
                   { kit.Set3DConeSettings(channel, m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume); });
    ApplyRouting();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    ApplyChannelMode();
}

// Brings groups, filters and reverb level in line with the bypass flags. Play runs it before a
// channel exists, because the dry group must be there to receive it, and again through
// ApplySettings, because the reverb level is set per channel.
void AudioSource::ApplyRouting()
{
    AudioManager& manager = GetAudioManager();
    AudioKit::System* system = manager.GetExistingSystem();
    if (system == nullptr)
        return;
    if (m_DryGroup == nullptr)
        LogKitError(system->CreateChannelGroup("Dry Group", &m_DryGroup));
    if (m_WetGroup == nullptr)
        LogKitError(system->CreateChannelGroup("Wet Group", &m_WetGroup));
    // The two flags choose among four outputs: with or without the listener's effects, and with or
    // without the listener's volume.
    AudioKit::ChannelGroup* output =
        m_BypassListenerEffects
            ? (m_IgnoreListenerVolume ? manager.GetChannelGroupNoFX_IgnoreVolume() : manager.GetChannelGroupNoFX_UseVolume())
            : (m_IgnoreListenerVolume ? manager.GetChannelGroupFX_IgnoreVolume() : manager.GetChannelGroupFX_UseVolume());
    if (output != nullptr && m_DryGroup != nullptr && m_WetGroup != nullptr)
    {
        // Bypassing hangs the dry group directly under the output, so the sound no longer passes
        // the units on the wet group. Otherwise the path is dry, wet, output.
        if (m_BypassEffects)
            LogKitError(output->AddGroup(m_DryGroup));
        else
        {
            LogKitError(m_WetGroup->AddGroup(m_DryGroup));
            LogKitError(output->AddGroup(m_WetGroup));
        }
    }
    if (GameObject* gameObject = GetGameObject())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (AudioFilter* filter = IsAudioFilter(gameObject->GetComponentAtIndex(i)); filter && filter->GetUnit())
                filter->GetUnit()->SetActive(!m_BypassEffects);
    // Bypassing sends -10000, the bottom of the room range that AudioReverbZone uses; 0 leaves the
    // level unreduced.
    const int room = m_BypassReverbZones ? -10000 : 0;
    ForEachChannel([room](AudioKit::System& kit, AudioKit::ChannelHandle channel, OneShot*)
                   { kit.SetReverbRoom(channel, room); });
}

// Gathers the units in component order, starting from an emptied list. With create false it
// returns just those that exist already, so a stopping source does not build units only to remove
// them. The result tells whether any unit was found.
bool AudioSource::CollectFilterUnits(std::vector<AudioKit::DSP*>& units, bool create)
{
    units.clear();
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentAtIndex(i);
        if (AudioFilter* filter = IsAudioFilter(component))
        {
            if (AudioKit::DSP* unit = create ? filter->GetOrCreateUnit() : filter->GetUnit())
                units.push_back(unit);
        }
        else if (auto* script = dynamic_cast<MovraBehaviour*>(component))
        {
            // Through the audio module: a new unit only for a filter script on an active object.
            void* unit = create ? script->GetOrCreateAudioFilterDSP() : script->GetAudioFilterDSP();
            if (unit != nullptr)
                units.push_back(static_cast<AudioKit::DSP*>(unit));
        }
    }
    return !units.empty();
}

// Answers from the components alone and creates no unit, which lets Play ask before it starts the
// kit.
bool AudioSource::HasFilterComponent()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentAtIndex(i);
        if (IsAudioFilter(component) != nullptr || AudioCustomFilter::IsScriptFilter(dynamic_cast<Behaviour*>(component)))
            return true;
    }
    return false;
}

AudioKit::ChannelHandle AudioSource::PlayFilterAsSound(AudioKit::System& system)
{
    std::vector<AudioKit::DSP*> units;
    if (!CollectFilterUnits(units, true))
        return 0;
    // Only the first unit in component order is considered, so a custom filter has to stand before
    // any other filter to be played as a sound.
    AudioKit::DSP* unit = units.front();
    // The read callback is what identifies a custom filter; the cast of the user data below is
    // valid only after this test.
    if (unit->ReadCallback() != &AudioCustomFilter::ReadCallback || unit->UserData() == nullptr)
    {
        GameObject* gameObject = GetGameObject();
        WarningStringObject(FormatString("Only custom filters can be played. Please add a custom filter or an "
                                         "audioclip to the audiosource (%s).",
                                         gameObject != nullptr ? gameObject->GetName() : ""),
                            GetInstanceID());
        return 0;
    }
    static_cast<AudioCustomFilter*>(unit->UserData())->SetPlayingSource(this);
    m_CustomFilterUnit = unit;
    // The unit may still sit in the wet group's chain from an earlier play. It is taken out before
    // it becomes a sound of its own.
    LogKitError(unit->Remove());
    AudioKit::ChannelHandle channel = 0;
    LogKitError(system.PlayDSP(unit, true, &channel));
    if (channel != 0)
        LogKitError(system.SetMode(channel, AudioKit::k3D));
    else
        ForgetCustomFilterUnit();
    // May be 0 when the kit refuses; by then ForgetCustomFilterUnit has undone the link between
    // filter and source, so no half-started state is left.
    return channel;
}

void AudioSource::ForgetCustomFilterUnit()
{
    if (m_CustomFilterUnit == nullptr)
        return;
    // Detaches the unit and clears the filter's playing source, undoing what PlayFilterAsSound set
    // up. Does nothing when no filter is playing, so Stop can call it every time.
    LogKitError(m_CustomFilterUnit->Remove());
    if (auto* filter = static_cast<AudioCustomFilter*>(m_CustomFilterUnit->UserData()))
        filter->SetPlayingSource(nullptr);
    m_CustomFilterUnit = nullptr;
}

void AudioSource::ApplyFilters()
{
    if (m_WetGroup == nullptr)
        return;
    std::vector<AudioKit::DSP*> units;
    CollectFilterUnits(units, true);
    for (AudioKit::DSP* unit : units)
    {
        // This unit is the sound itself, and adding it to the wet group as well would pull it out
        // of that role.
        if (unit == m_CustomFilterUnit)
            continue;
        // Removed before it is added, so that repeated plays do not leave the same unit in the
        // chain twice.
        LogKitError(unit->Remove());
        LogKitError(m_WetGroup->AddDSP(unit));
    }
}

// ---- playback ----

bool AudioSource::CanPlay()
{
    // Disabled audio refuses silently, while a disabled source or an inactive object also logs a
    // warning.
    if (GetAudioManager().IsAudioDisabled())
        return false;
    GameObject* gameObject = GetGameObject();
    if (!GetEnabled() || gameObject == nullptr || !gameObject->IsActive())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return false;
    }
    return true;
}

void AudioSource::Play(double when)
{
    if (!CanPlay())
        return;
    AudioManager& manager = GetAudioManager();
    AudioClip* clip = m_Clip;
    // Without a clip only a filter on the game object could play: a source without either
    // (a play-on-awake one, say) must not start the kit.
    if (clip == nullptr && m_Channel == 0 && !HasFilterComponent())
        return;
    // Unlike GetExistingSystem elsewhere, this may start the kit, which is why everything that can
    // rule out playback cheaply is tested above.
    AudioKit::System* system = manager.GetSystem();
    if (system == nullptr)
        return;
    ApplyRouting();
    // Returns before the held channel is touched, so a clip that is not ready does not interrupt
    // what is playing.
    if (clip != nullptr && !clip->IsReadyToPlay())
        return;
    // Under a paused listener the channel is set up in full but left paused, unless the source
    // ignores that pause. The manager is told which of the two applies.
    const bool listenerPaused = manager.IsPaused() && !m_IgnoreListenerPause;
    if (m_Channel != 0)
    {
        system->SetChannelGroup(m_Channel, m_DryGroup);
        bool paused = false;
        // Any held channel resumes where it was, whoever paused it.
        if (system->GetPaused(m_Channel, &paused) == AudioKit::kOk && paused)
        {
            // Settings are sent again before the channel is let go. The start time passed in plays
            // no part when a held channel resumes.
            ApplySettings();
            m_PausedFlag = false;
            system->SetPaused(m_Channel, listenerPaused);
            ApplyChannelMode();
            manager.AddPlayingSource(this, listenerPaused);
            return;
        }
        // A channel still running is restarted from scratch; one-shots keep playing.
        Stop(false);
    }
    m_Channel = clip != nullptr ? clip->CreateChannel(this) : PlayFilterAsSound(*system);
    if (m_Channel == 0)
        return;
    system->SetChannelGroup(m_Channel, m_DryGroup);
    ApplyFilters();
    // Lets FromChannel, and through it the rolloff callback, find this source from the channel
    // handle.
    system->SetUserData(m_Channel, this);
    // Volume, position and start sample are all set before the pause is lifted, so the first
    // audible samples already use them.
    ApplySettings();
    Apply3DAttributes(m_Channel, nullptr);
    system->SetPosition(m_Channel, m_SamplePosition);
    m_PausedFlag = false;
    // Flags from an earlier channel must not carry over, or ShiftScheduledTimes would move delays
    // that this channel never had.
    m_StartDelaySet = m_EndDelaySet = false;
    if (when != 0.0)
    {
        // The channel waits, paused, for the manager's next update to put its start on the
        // DSP clock (an absolute audio time, or a delay from that update's clock).
        manager.ScheduleSource(this, when);
        return;
    }
    system->SetPaused(m_Channel, listenerPaused);
    manager.AddPlayingSource(this, listenerPaused);
}

// Starts a separate channel with its own record, which this source owns and deletes when the
// channel ends or is stopped. The main channel is not affected. Filters and groups are shared with
// it.
void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    if (clip == nullptr || !CanPlay())
        return;
    AudioManager& manager = GetAudioManager();
    AudioKit::System* system = manager.GetSystem();
    if (system == nullptr)
        return;
    ApplyRouting();
    auto* shot = new OneShot;
    shot->channel = clip->CreateChannel(this);
    if (shot->channel == 0)
    {
        delete shot;
        return;
    }
    ApplyFilters();
    shot->clip = clip;
    shot->volumeScale = volumeScale;
    shot->source = this;
    // The tagged record goes in as user data, so FromChannel can tell this channel from the main
    // one and still reach the source.
    system->SetUserData(shot->channel, reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(shot) | kOneShotTag));
    if (m_DryGroup != nullptr)
        system->SetChannelGroup(shot->channel, m_DryGroup);
    if (Transform* transform = GetTransformOf(GetGameObject()))
    {
        const Vector3f position = transform->GetPosition();
        const float at[3] = {position.x, position.y, position.z};
        // No velocity is given at the start; the next update supplies one through
        // Apply3DAttributes.
        system->Set3DAttributes(shot->channel, at, nullptr);
    }
    m_OneShots.push_back(shot);
    // Must follow the push_back: ForEachChannel reaches only one-shots in the list, and SetVolume
    // is what applies volumeScale.
    ApplySettings();
    const bool paused = manager.IsPaused() && !m_IgnoreListenerPause;
    system->SetPaused(shot->channel, paused);
    manager.AddPlayingSource(this, paused);
}

void AudioSource::ForgetChannels()
{
    // Nothing plays through the chain any more: its units leave it until the next play.
    std::vector<AudioKit::DSP*> units;
    CollectFilterUnits(units, false);
    for (AudioKit::DSP* unit : units)
        LogKitError(unit->Remove());
    // Only for a source with no channels left. Callers check that the main channel and the
    // one-shots are both gone, since either may still sound through the filters.
    GetAudioManager().RemoveSource(this);
}

void AudioSource::Stop(bool stopOneShots)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    m_StartDelaySet = m_EndDelaySet = false;
    if (m_Channel != 0 && system != nullptr)
        system->Stop(m_Channel);
    m_Channel = 0;
    // Comes after the channel has stopped, as the unit was the sound being played on it.
    ForgetCustomFilterUnit();
    if (stopOneShots)
    {
        for (OneShot* shot : m_OneShots)
        {
            if (system != nullptr)
                system->Stop(shot->channel);
            delete shot;
        }
        m_OneShots.clear();
    }
    // With one-shots still playing the filter chain and the manager's entry are kept. They go when
    // the last one ends, through OnChannelEnded.
    if (m_OneShots.empty())
        ForgetChannels();
}

void AudioSource::OnChannelEnded(AudioKit::ChannelHandle channel)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (channel == m_Channel)
    {
        m_StartDelaySet = m_EndDelaySet = false;
        if (system != nullptr)
            system->Stop(m_Channel);
        m_Channel = 0;
        ForgetCustomFilterUnit();
    }
    else
    {
        auto it = std::find_if(m_OneShots.begin(), m_OneShots.end(),
                               [channel](const OneShot* shot) { return shot->channel == channel; });
        // A handle matching neither the main channel nor a one-shot is ignored, for instance one
        // that Stop has already forgotten.
        if (it == m_OneShots.end())
            return;
        if (system != nullptr)
            system->Stop((*it)->channel);
        delete *it;
        m_OneShots.erase(it);
    }
    if (m_Channel == 0 && m_OneShots.empty())
        ForgetChannels();
}

void AudioSource::Shutdown()
{
    // Playback ends before the units are released, and the groups go last because the units are
    // attached to the wet group.
    Stop(true);
    if (GameObject* gameObject = GetGameObject())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentAtIndex(i);
            if (AudioFilter* filter = IsAudioFilter(component))
                filter->ReleaseUnit();
            else if (AudioCustomFilter* custom = AudioCustomFilter::ForBehaviour(dynamic_cast<Behaviour*>(component), false))
                custom->ReleaseUnit();
        }
    ReleaseChannelGroups();
}

void AudioSource::Pause()
{
    // Set even when no channel is held. One-shots are not touched here; PauseOneShots handles
    // them.
    m_PausedFlag = true;
    if (AudioKit::System* system = GetAudioManager().GetExistingSystem(); system != nullptr && m_Channel != 0)
        system->SetPaused(m_Channel, true);
}

bool AudioSource::IsPlaying()
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr || m_Channel == 0)
        return false;
    bool playing = false, paused = false;
    system->IsPlaying(m_Channel, &playing);
    if (system->GetPaused(m_Channel, &paused) != AudioKit::kOk)
        return false;
    // Without an explicit Pause a valid channel counts as playing, even when it is held back by
    // the listener's pause or waiting for a scheduled start. After Pause the kit's own state
    // decides.
    if (!m_PausedFlag)
        return true;
    return playing && !paused;
}

void AudioSource::ShiftScheduledTimes(uint64_t ticks)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr || m_Channel == 0)
        return;
    // The kit hands out the 64-bit clock as two halves, which are joined before adding so that a
    // carry is kept. High 1 and low 0xFFFFFFF0 plus 0x20 ticks gives high 2 and low 0x10.
    auto shift = [&](int type)
    {
        uint32_t high = 0, low = 0;
        if (system->GetDelay(m_Channel, type, &high, &low) != AudioKit::kOk)
            return;
        const uint64_t clock = ((static_cast<uint64_t>(high) << 32) | low) + ticks;
        system->SetDelay(m_Channel, type, static_cast<uint32_t>(clock >> 32), static_cast<uint32_t>(clock & 0xFFFFFFFFu));
    };
    // Only delays this source has set are moved; an end without a start, or the reverse, is
    // possible.
    if (m_StartDelaySet)
        shift(AudioKit::kDelayDspClockStart);
    if (m_EndDelaySet)
        shift(AudioKit::kDelayDspClockEnd);
}

void AudioSource::PauseOneShots()
{
    if (AudioKit::System* system = GetAudioManager().GetExistingSystem())
        for (OneShot* shot : m_OneShots)
            system->SetPaused(shot->channel, true);
}

void AudioSource::ResumeOneShots()
{
    AudioManager& manager = GetAudioManager();
    if (AudioKit::System* system = manager.GetExistingSystem())
        for (OneShot* shot : m_OneShots)
            system->SetPaused(shot->channel, manager.IsPaused() && !m_IgnoreListenerPause);
}

void AudioSource::SetScheduledStartTime(double time)
{
    AudioManager& manager = GetAudioManager();
    AudioKit::System* system = manager.GetExistingSystem();
    if (system == nullptr || m_Channel == 0)
        return;
    m_StartDelaySet = true;
    // Turns seconds into output samples and adds the ticks spent paused, since the kit's clock
    // keeps counting through a pause. At 48000 Hz, 2.5 s with 4800 paused ticks gives 120000 +
    // 4800 = 124800. Negative times count as 0.
    const uint64_t clock = static_cast<uint64_t>(manager.GetOutputRate() * std::max(time, 0.0)) + manager.pausedTicks;
    system->SetDelay(m_Channel, AudioKit::kDelayDspClockStart, static_cast<uint32_t>(clock >> 32),
                     static_cast<uint32_t>(clock & 0xFFFFFFFFu));
}

void AudioSource::SetScheduledEndTime(double time)
{
    AudioManager& manager = GetAudioManager();
    AudioKit::System* system = manager.GetExistingSystem();
    if (system == nullptr || m_Channel == 0)
        return;
    m_EndDelaySet = true;
    const uint64_t clock = static_cast<uint64_t>(manager.GetOutputRate() * std::max(time, 0.0)) + manager.pausedTicks;
    system->SetDelay(m_Channel, AudioKit::kDelayDspClockEnd, static_cast<uint32_t>(clock >> 32),
                     static_cast<uint32_t>(clock & 0xFFFFFFFFu));
}

// ---- per-update 3D ----

void AudioSource::Update()
{
    // Mode 0 means undecided and is resolved on first use. Mode 2 moves the channels here, mode 1
    // in FixedUpdate, so only one of the two loops drives a source.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateChannels();
}

void AudioSource::UpdateChannels()
{
    GameObject* gameObject = GetGameObject();
    if (!GetEnabled() || gameObject == nullptr || !gameObject->IsActive())
        return;
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr)
        return;
    // Repeated each update so that a change of the manager's rolloff scale reaches sources whose
    // own settings stayed the same.
    PublishRolloff();
    for (size_t i = 0; i < m_OneShots.size();)
    {
        OneShot* shot = m_OneShots[i];
        bool playing = false;
        // A one-shot is kept only while it plays and can still be positioned. Erasing shifts the
        // next record into slot i, so the index advances only on the path that keeps one.
        if (system->IsPlaying(shot->channel, &playing) == AudioKit::kOk && playing &&
            Apply3DAttributes(shot->channel, shot))
        {
            ++i;
            continue;
        }
        system->Stop(shot->channel);
        delete shot;
        m_OneShots.erase(m_OneShots.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (m_Channel != 0)
    {
        bool paused = false;
        // The kit no longer knows the handle, so it is dropped along with its delay flags. A
        // paused channel is valid but is not moved until it runs again.
        if (system->GetPaused(m_Channel, &paused) == AudioKit::kErrInvalidHandle)
        {
            m_StartDelaySet = m_EndDelaySet = false;
            m_Channel = 0;
        }
        else if (!paused)
            Apply3DAttributes(m_Channel, nullptr);
    }
}

bool AudioSource::Apply3DAttributes(AudioKit::ChannelHandle channel, OneShot* /*oneShot*/)
{
    AudioManager& manager = GetAudioManager();
    AudioKit::System* system = manager.GetExistingSystem();
    bool playing = false;
    if (system == nullptr || channel == 0 || system->IsPlaying(channel, &playing) == AudioKit::kErrInvalidHandle)
        return false;
    Transform* transform = GetTransformOf(GetGameObject());
    if (transform == nullptr)
        return false;
    const Vector3f position = transform->GetPosition();
    Vector3f velocity;
    // A body's own velocity, through the physics interface; else the position differenced.
    constexpr int kRigidbodyClassId = 54;
    Component* body = GetGameObject() != nullptr ? GetGameObject()->FindComponentDerived(kRigidbodyClassId) : nullptr;
    IPhysics* physics = GetPhysicsInterface();
    if (body != nullptr && physics != nullptr)
        velocity = physics->GetRigidbodyVelocity(*body);
    else
    {
        const TimeManager* time = GetTimeManagerPtr();
        const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
        // A zero step, or no time manager, gives zero velocity instead of a division by zero.
        // Moving 0.5 units in 0.02 s gives 25 units a second.
        const float inverse = delta > 0.0f ? 1.0f / delta : 0.0f;
        velocity = Vector3f((position.x - m_LastPosition.x) * inverse, (position.y - m_LastPosition.y) * inverse,
                            (position.z - m_LastPosition.z) * inverse);
    }

    Vector3f cone = transform->GetRotation().ToEuler();
    const float coneLength = std::sqrt(cone.x * cone.x + cone.y * cone.y + cone.z * cone.z);
    cone = coneLength > 0.00001f ? Vector3f(cone.x / coneLength, cone.y / coneLength, cone.z / coneLength)
                                 : Vector3f(0.0f, 0.0f, 0.0f);
    const float orientation[3] = {cone.x, cone.y, cone.z};
    system->Set3DConeOrientation(channel, orientation);
    const float at[3] = {position.x, position.y, position.z};
    const float moving[3] = {velocity.x, velocity.y, velocity.z};
    system->Set3DAttributes(channel, at, moving);

    if (const AudioListener* listener = manager.GetActiveListener())
    {
        const Vector3f ears = listener->GetLastPosition();
        const float dx = position.x - ears.x, dy = position.y - ears.y, dz = position.z - ears.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The distance curves run over 0 to 1 as a share of the maximum distance: 50 units away
        // with a maximum of 500 reads them at 0.1.
        const float t = m_MaxDistance > 0.0f ? d / m_MaxDistance : 0.0f;
        system->Set3DPanLevel(channel, ClampTo(CurveAt(*m_PanLevelCurve, t), 0.0f, 1.0f));
        if (m_Clip.GetInstanceID() != 0)
            system->Set3DSpread(channel, ClampTo(CurveAt(*m_SpreadCurve, t) * 360.0f, 0.0f, 360.0f));
        // A low-pass filter with a distance curve closes as the source goes away.
        if (GameObject* gameObject = GetGameObject())
            if (auto* lowPass = dynamic_cast<AudioLowPassFilter*>(gameObject->FindComponentDerived(AudioLowPassFilter::kClassId));
                lowPass != nullptr && lowPass->lowpassLevelCustomCurve.GetKeyCount() >= 2)
            {
                // Overwrites the filter's own cutoff, so a value set by hand lasts only while the
                // curve has fewer than two keys. A curve value of 0 gives 22000, 0.5 gives 11005
                // and 1 gives 10.
                lowPass->m_CutoffFrequency = 22000.0f - 21990.0f * lowPass->lowpassLevelCustomCurve.EvaluateClamp(t);
                lowPass->Update();
            }
    }
    m_LastPosition = position;
    return true;
}

void AudioSource::PublishRolloff()
{
    // The curve is copied whole, so later edits to the live one do not show until the next call.
    m_Snapshot->mode = m_RolloffMode;
    m_Snapshot->minDistance = m_MinDistance;
    m_Snapshot->maxDistance = m_MaxDistance;
    m_Snapshot->scale = GetAudioManager().rolloffScale;
    m_Snapshot->curve = *m_RolloffCurve;
}

float AudioSource::ComputeRolloff(float d) const
{
    const RolloffSnapshot& s = *m_Snapshot;
    float gain = 1.0f;
    switch (s.mode)
    {
    case kRolloffLogarithmic:
        // The scale stretches only the part beyond the minimum distance. With minimum 1, distance
        // 4 and scale 2 the distance counts as 7 and the gain is 1/7 rather than 1/4.
        if (s.minDistance < d && s.scale != 1.0f)
            d = s.minDistance + s.scale * (d - s.minDistance);
        gain = s.minDistance / std::max(d, 0.000001f);
        break;
    case kRolloffLinear:
        // Minimum 10, maximum 110 and distance 60 give 50/100 = 0.5. Inside the minimum the
        // quotient exceeds 1 and is clamped below.
        gain = s.maxDistance - s.minDistance > 0.0f ? (s.maxDistance - d) / (s.maxDistance - s.minDistance) : 1.0f;
        break;
    case kRolloffCustom:
        // Uses the evaluation that leaves the curve's cache alone, as this method is const and
        // reads a shared snapshot.
        gain = s.maxDistance > 0.0f ? s.curve.EvaluateWithoutCache(d / s.maxDistance) : 1.0f;
        break;
    default:
        break;
    }
    // A result that is not a number becomes silence, because the clamp alone would let it through.
    return std::isnan(gain) ? 0.0f : ClampTo(gain, 0.0f, 1.0f);
}

// The kit supplies only a channel and a distance; the source is found through the channel's user
// data. An unknown channel is silent.
float AudioSourceRolloffCallback(AudioKit::ChannelHandle channel, float distance)
{
    const AudioSource* source = AudioSource::FromChannel(channel);
    return source == nullptr ? 0.0f : source->ComputeRolloff(distance);
}

// ---- time ----

float AudioSource::GetTime()
{
    AudioClip* clip = m_Clip;
    const int frequency = clip != nullptr ? clip->GetFrequency() : 0;
    if (m_Channel != 0)
    {
        // The kit counts in PCM frames of the sound; seconds follow from the clip's rate.
        if (frequency <= 0)
            return 0.0f;
        return static_cast<float>(GetTimeSamples()) / static_cast<float>(frequency);
    }
    // Without a channel this is the position the next Play starts from: 22050 samples at 44100 Hz
    // read as 0.5 s.
    return frequency > 0 ? static_cast<float>(m_SamplePosition) / static_cast<float>(frequency) : 0.0f;
}

void AudioSource::SetTime(float seconds)
{
    AudioClip* clip = m_Clip;
    // NaN, infinity and negative times all mean the start. Without a clip there is no rate to
    // convert with, so the position becomes 0.
    const float s = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    m_SamplePosition = clip != nullptr ? static_cast<uint32_t>(static_cast<float>(clip->GetFrequency()) * s) : 0u;
    if (AudioKit::System* system = GetAudioManager().GetExistingSystem(); system != nullptr && m_Channel != 0)
        system->SetPosition(m_Channel, m_SamplePosition);
}

uint32_t AudioSource::GetTimeSamples()
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr || m_Channel == 0)
        return m_SamplePosition;
    uint32_t position = 0;
    // A held channel that the kit cannot answer for reports 0, not the stored start position.
    if (system->GetPosition(m_Channel, &position) != AudioKit::kOk)
        return 0;
    return position;
}

void AudioSource::GetOutputData(float* out, int count, int channel)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    // When there is nothing to read the buffer is left untouched, so the caller should clear it
    // beforehand. It must have room for count floats.
    if (system == nullptr || m_Channel == 0 || out == nullptr || count <= 0)
        return;
    system->GetWaveData(m_Channel, out, count, channel);
}

void AudioSource::GetSpectrumData(float* out, int count, int channel, int window)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr || m_Channel == 0 || out == nullptr || count <= 0)
        return;
    system->GetSpectrum(m_Channel, out, count, channel, window);
}

void AudioSource::SetTimeSamples(uint32_t samples)
{
    if (AudioKit::System* system = GetAudioManager().GetExistingSystem(); system != nullptr && m_Channel != 0)
        system->SetPosition(m_Channel, samples);
    // Stored as well as sent, because Play applies m_SamplePosition to every new channel. The
    // value is not compared with the clip's length here.
    m_SamplePosition = samples;
}
