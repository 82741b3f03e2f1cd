#pragma once
// AudioSource: the component that plays sound at a place in the scene: its clip on one main
// channel of the kit, extra clips as one-shots on channels of their own. Its channels play
// into a "Dry Group" under a "Wet Group" (the filter chain) under one of the manager's output
// groups; each update refreshes their 3D attributes, and the kit asks the source for the
// distance gain through the roll-off callback.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"

// The curves stay out of this header: script units that include it have a curve type of
// their own.
template <class T>
class AnimationCurveTpl;

class AudioSource : public Behaviour
{
public:
    static constexpr int kClassId = 82;
    static constexpr int kAudioBehaviourClassId = 180;
    static const char* GetClassStringStatic() { return "AudioSource"; }
    AudioSource(MemoryLabel label, int mode);
    ~AudioSource() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    // The stored form (version 3): the clip, play on awake, volume, pitch, loop, mute,
    // priority, Doppler level, distances, 2D pan, roll-off mode, the three bypass flags, then
    // the roll-off, pan-level and spread curves.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnAfterLoad(int mode) override;
    void Deactivate(int operation) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void CheckConsistency() override;
    void SetDefaultValues() override;

    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };

    struct OneShot
    {
        AudioKit::ChannelHandle channel = 0;
        AudioClip* clip = nullptr;
        float volumeScale = 1.0f;
        AudioSource* source = nullptr;
    };

    // when: 0 now, positive an absolute time on the audio clock (seconds), negative a delay.
    void Play(double when = 0.0);
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
    void Stop(bool stopOneShots = true);
    void Pause();
    bool IsPlaying();
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    void OnChannelEnded(AudioKit::ChannelHandle channel);
    void Shutdown();

    AudioClip* GetClip() const { return m_Clip; }
    void SetClip(AudioClip* clip);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    float GetPan() const { return m_Pan; }
    void SetPan(float pan);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    float GetPanLevel() const;
    void SetPanLevel(float level);
    float GetSpread() const;
    void SetSpread(float spread);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass);
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassListenerEffects(bool bypass);
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetBypassReverbZones(bool bypass);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    AnimationCurveTpl<float>& GetRolloffCurve() { return *m_RolloffCurve; }
    AnimationCurveTpl<float>& GetPanLevelCurve() { return *m_PanLevelCurve; }
    AnimationCurveTpl<float>& GetSpreadCurve() { return *m_SpreadCurve; }

    float GetTime();
    void SetTime(float seconds);
    uint32_t GetTimeSamples();
    void SetTimeSamples(uint32_t samples);
    // The main channel's latest output (or its spectrum) of one output channel; the array
    // stays untouched without a main channel or for a request the kit refuses.
    void GetOutputData(float* out, int count, int channel);
    void GetSpectrumData(float* out, int count, int channel, int window);

    AudioKit::ChannelHandle GetChannel() const { return m_Channel; }
    const std::vector<OneShot*>& GetOneShots() const { return m_OneShots; }
    AudioKit::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    AudioKit::ChannelGroup* GetWetGroup() const { return m_WetGroup; }

    // Pushes every stored setting to the channels.
    void ApplySettings();
    void ApplyRouting();
    void ApplyFilters();
    // The units of the filters on the game object, in component order (created on demand
    // when asked to); true when there is any.
    bool CollectFilterUnits(std::vector<AudioKit::DSP*>& units, bool create);
    void ReleaseChannelGroups();
    // Refreshes position, velocity, cone, pan level and spread of one live channel.
    bool Apply3DAttributes(AudioKit::ChannelHandle channel, OneShot* oneShot);
    // The distance gain from the roll-off settings last published by the main thread.
    float ComputeRolloff(float distance) const;
    // Publishes the roll-off settings that the mixer reads (every update and on change).
    void PublishRolloff();

    // The source of a kit channel (main channel or one-shot); null for any other channel.
    static AudioSource* FromChannel(AudioKit::ChannelHandle channel);
    // The audio source on the game object of the component (itself included); null without one.
    static AudioSource* OnGameObjectOf(Object* component);

    // The manager's side of scheduling and of pausing all audio.
    double GetScheduledTime() const { return m_ScheduledTime; }
    void SetScheduledTime(double time) { m_ScheduledTime = time; }
    bool HasScheduledStart() const { return m_StartDelaySet; }
    void SetHasScheduledStart(bool scheduled) { m_StartDelaySet = scheduled; }
    bool HasScheduledEnd() const { return m_EndDelaySet; }
    bool GetPausedFlag() const { return m_PausedFlag; }
    // Moves a scheduled start or end still ahead by the ticks the manager was paused.
    void ShiftScheduledTimes(uint64_t ticks);
    void PauseOneShots();
    void ResumeOneShots();

private:
    // What the roll-off callback reads: a copy made on the main thread, so that a mix never
    // sees a curve or distances half changed.
    struct RolloffSnapshot;

    void UpdateChannels();
    bool CanPlay();
    void ForgetChannels();
    // A channel that plays the first filter unit of the game object, when it is a script's.
    AudioKit::ChannelHandle PlayFilterAsSound(AudioKit::System& system);
    bool HasFilterComponent();
    void ForgetCustomFilterUnit();
    void ApplyChannelMode();
    uint32_t ChannelModeFor(const OneShot* shot, bool loop) const;
    template <class Fn>
    void ForEachChannel(Fn fn);

    std::unique_ptr<AnimationCurveTpl<float>> m_PanLevelCurve;
    std::unique_ptr<AnimationCurveTpl<float>> m_SpreadCurve;
    std::unique_ptr<AnimationCurveTpl<float>> m_RolloffCurve;
    float m_ConeInsideAngle = 360.0f;
    float m_ConeOutsideAngle = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int m_RolloffMode = kRolloffLogarithmic;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    bool m_IgnoreListenerPause = false;
    std::vector<OneShot*> m_OneShots;
    PPtr<AudioClip> m_Clip;
    AudioKit::ChannelHandle m_Channel = 0;
    // The script filter unit the main channel plays when the source has no clip.
    AudioKit::DSP* m_CustomFilterUnit = nullptr;
    double m_ScheduledTime = 0.0;
    AudioKit::ChannelGroup* m_DryGroup = nullptr;
    AudioKit::ChannelGroup* m_WetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwake = true;
    bool m_StartDelaySet = false;
    bool m_EndDelaySet = false;
    int m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition;
    uint32_t m_SamplePosition = 0;
    bool m_PausedFlag = true;
    std::unique_ptr<RolloffSnapshot> m_Snapshot;
};

// The kit's 3D roll-off callback: the gain of the channel's source at the distance.
float AudioSourceRolloffCallback(AudioKit::ChannelHandle channel, float distance);
