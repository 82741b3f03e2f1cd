#pragma once
// The audio manager: owner of the audio kit's system, the gate for disabled and paused
// audio, the creation of kit sounds and channels for clips, the microphone device map and
// the kit's last error. The system is made on first use from the environment's settings:
// MOVRA_AUDIO_OUTPUT names a WAV file that receives the mixed output (none: the null
// device) and MOVRA_MICROPHONE_WAV a WAV file the record driver plays as its microphone.
#include <map>
#include <memory>
#include <string>

#include "platform/audiokit/AudioKit.h"

class AudioManager
{
public:
    AudioManager() = default;
    ~AudioManager();

    // The kit system, made on first use; null while audio is disabled.
    AudioKit::System* GetSystem();
    bool HasSystem() const { return m_System != nullptr; }
    // The system when one is made and audio is enabled; never makes one.
    AudioKit::System* GetExistingSystem() const { return m_Disabled ? nullptr : m_System.get(); }
    // Replaces the system (closing the old one) with one of these settings.
    void Init(const AudioKit::SystemSettings& settings);
    // Closes the system; clips and sources keep no sounds or channels after it.
    void Shutdown();
    static AudioKit::SystemSettings SettingsFromEnvironment();

    bool IsAudioDisabled() const { return m_Disabled; }
    void SetAudioDisabled(bool disabled) { m_Disabled = disabled; }
    bool IsPaused() const { return m_Paused; }
    void SetPause(bool paused);

    // A kit sound of the record and mode, or null with the kit's error kept.
    AudioKit::Sound* CreateSound(const char* name, const AudioKit::CreateInfo& info, uint32_t mode);
    // A new channel for the sound (paused when asked or while the manager is paused); 0 on failure.
    AudioKit::ChannelHandle PlaySound(AudioKit::Sound* sound, bool paused);
    // Releases a sound that the current system still owns.
    void ReleaseSound(AudioKit::Sound* sound);
    bool OwnsSound(const AudioKit::Sound* sound);

    // Mixes the time passed since the previous frame (the player's audio update).
    void Update();

    std::string lastErrorText;
    int lastErrorCode = 0;
    // Device name -> record driver index, built by Microphone::GetDevices.
    std::map<std::string, int> microphoneDevices;

private:
    void KeepError(int result);

    std::unique_ptr<AudioKit::System> m_System;
    bool m_Disabled = false;
    bool m_Paused = false;
};

AudioManager& GetAudioManager();

namespace AudioModule
{
// Registers AudioClip and AudioSource with the class registry (before RegisterAllClasses)
// and installs the player's audio update and pause hooks.
void Register();
} // namespace AudioModule
