#pragma once
// AudioSource: the component that plays an AudioClip on one main channel of the kit.
// This build carries the clip, loop, volume and pitch settings and the immediate,
// delayed and scheduled start; routing, filters and 3D attenuation are not part of it.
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

private:
    void ApplySettings();

    PPtr<AudioClip> m_Clip;
    bool m_Loop = false;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_PausedFlag = false;
    AudioKit::ChannelHandle m_Channel = 0;
};
