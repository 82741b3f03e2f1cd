#include "Runtime/Audio/AudioSource.h"

#include <cmath>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"

AudioSource::AudioSource(MemoryLabel label, int mode) : Behaviour(label, mode) {}

AudioSource::~AudioSource()
{
    Stop(true);
    GetAudioManager().RemoveSource(this);
}

AudioSource* AudioSource::OnGameObjectOf(Object* component)
{
    auto* unit = dynamic_cast<Component*>(component);
    GameObject* gameObject = unit != nullptr ? unit->GetGameObject() : nullptr;
    return gameObject == nullptr ? nullptr : dynamic_cast<AudioSource*>(gameObject->FindComponentDerived(kClassId));
}

void AudioSource::PauseForManager()
{
    if (AudioKit::System* system = GetAudioManager().GetExistingSystem(); system != nullptr && m_Channel != 0)
        system->SetPaused(m_Channel, true);
}

void AudioSource::ResumeForManager(uint64_t pausedTicks)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr || m_Channel == 0)
        return;
    uint32_t high = 0, low = 0;
    if (m_HasScheduledStart &&
        system->GetDelay(m_Channel, AudioKit::kDelayDspClockStart, &high, &low) == AudioKit::kOk)
    {
        const uint64_t start = ((static_cast<uint64_t>(high) << 32) | low) + pausedTicks;
        system->SetDelay(m_Channel, AudioKit::kDelayDspClockStart, static_cast<uint32_t>(start >> 32),
                         static_cast<uint32_t>(start & 0xFFFFFFFFu));
    }
    system->SetPaused(m_Channel, m_PausedFlag);
}

void AudioSource::ApplySettings()
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr || m_Channel == 0)
        return;
    system->SetVolume(m_Channel, m_Volume);
    system->SetPitch(m_Channel, m_Pitch);
    AudioClip* clip = m_Clip;
    uint32_t mode = m_Loop ? AudioKit::kLoopNormal : AudioKit::kLoopOff;
    if (clip != nullptr)
        mode |= clip->Is3D() ? AudioKit::k3D : AudioKit::k2D;
    system->SetMode(m_Channel, mode);
}

void AudioSource::Play(double when)
{
    AudioManager& manager = GetAudioManager();
    if (manager.IsAudioDisabled())
        return;
    GameObject* gameObject = GetGameObject();
    if (!GetEnabled() || gameObject == nullptr || !gameObject->IsActive())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    AudioClip* clip = m_Clip;
    if (clip != nullptr && !clip->IsReadyToPlay())
        return;
    AudioKit::System* system = manager.GetSystem();
    if (system == nullptr)
        return;
    bool paused = false;
    if (m_Channel != 0 && system->GetPaused(m_Channel, &paused) == AudioKit::kOk && paused && m_PausedFlag)
    {
        // A paused main channel resumes where it was.
        ApplySettings();
        m_PausedFlag = false;
        system->SetPaused(m_Channel, manager.IsPaused());
        manager.AddPlayingSource(this, manager.IsPaused());
        return;
    }
    Stop(false);
    // Without a clip only a custom script filter could play, which this build lacks.
    if (clip == nullptr)
        return;
    m_Channel = clip->CreateChannel(this);
    if (m_Channel == 0)
        return;
    system->SetUserData(m_Channel, this);
    ApplySettings();
    m_PausedFlag = false;
    m_HasScheduledStart = false;
    if (when != 0.0)
    {
        // The channel waits, paused, for the manager's next update to put its start on the
        // DSP clock (an absolute audio time, or a delay from that update's clock).
        manager.ScheduleSource(this, when);
        return;
    }
    system->SetPaused(m_Channel, manager.IsPaused());
    manager.AddPlayingSource(this, manager.IsPaused());
}

void AudioSource::Stop(bool /*stopOneShots*/)
{
    if (m_Channel != 0)
    {
        // A channel exists only in a system that is still there.
        if (AudioKit::System* system = GetAudioManager().GetExistingSystem())
            system->Stop(m_Channel);
    }
    m_Channel = 0;
    m_HasScheduledStart = false;
    GetAudioManager().RemoveSource(this);
}

void AudioSource::Pause()
{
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
    if (!m_PausedFlag)
        return true;
    return playing && !paused;
}

void AudioSource::SetClip(AudioClip* clip)
{
    if (m_Clip == PPtr<AudioClip>(clip))
        return;
    Stop(false);
    m_Clip = clip;
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    ApplySettings();
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::isfinite(volume) ? (volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume)) : m_Volume;
    ApplySettings();
}

void AudioSource::SetPitch(float pitch)
{
    if (!std::isfinite(pitch))
        return;
    m_Pitch = pitch;
    ApplySettings();
}

uint32_t AudioSource::GetTimeSamples()
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    uint32_t position = 0;
    if (system != nullptr && m_Channel != 0)
        system->GetPosition(m_Channel, &position);
    return position;
}

float AudioSource::GetTime()
{
    AudioClip* clip = m_Clip;
    if (clip == nullptr || clip->GetFrequency() <= 0)
        return 0.0f;
    return static_cast<float>(GetTimeSamples()) / static_cast<float>(clip->GetFrequency());
}
