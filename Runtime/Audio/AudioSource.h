#pragma once
// AudioSource: the component that plays an AudioClip on one main channel of the kit.
// This build carries the clip, loop, volume and pitch settings and the immediate start;
// delayed and scheduled starts go through the manager's schedule to the kit's DSP clock.
// Routing, filters and 3D attenuation are not part of it.
#include <cstdint>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"

class AudioSource : public Behaviour
{
public:
    static constexpr int kClassId = 82;
    static constexpr int kAudioBehaviourClassId = 180;
    static const char* GetClassStringStatic() { return "AudioSource"; }
    AudioSource(MemoryLabel label, int mode);
    ~AudioSource() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    // when: 0 now, positive an absolute time on the audio clock (seconds), negative a delay.
    void Play(double when = 0.0);
    void Stop(bool stopOneShots = true);
    void Pause();
    bool IsPlaying();

    AudioClip* GetClip() const { return m_Clip; }
    void SetClip(AudioClip* clip);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    float GetTime();
    uint32_t GetTimeSamples();
    AudioKit::ChannelHandle GetChannel() const { return m_Channel; }

    // The audio source on the game object of the component (itself included); null without one.
    static AudioSource* OnGameObjectOf(Object* component);

    // The manager's side of scheduling and of pausing all audio.
    double GetScheduledTime() const { return m_ScheduledTime; }
    void SetScheduledTime(double time) { m_ScheduledTime = time; }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    void SetHasScheduledStart(bool scheduled) { m_HasScheduledStart = scheduled; }
    bool GetPausedFlag() const { return m_PausedFlag; }
    void PauseForManager();
    // Resumes after the manager was paused for `pausedTicks` of the DSP clock: a start still
    // ahead on the clock moves by as much.
    void ResumeForManager(uint64_t pausedTicks);

private:
    void ApplySettings();

    PPtr<AudioClip> m_Clip;
    bool m_Loop = false;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_PausedFlag = false;
    AudioKit::ChannelHandle m_Channel = 0;
    double m_ScheduledTime = 0.0;
    bool m_HasScheduledStart = false;
};
