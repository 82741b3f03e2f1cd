#pragma once
// The audio manager: owner of the audio kit's system, its start-up (output, speaker mode,
// the four output groups), the project's audio settings, the lists of playing, paused and
// scheduled sources, pause accounting on the DSP clock, the creation of kit sounds and
// channels for clips, the microphone device map and the kit's last error. The system is
// made on first use from the environment's settings: MOVRA_AUDIO_OUTPUT names a WAV file
// that receives the mixed output (none: the null device) and MOVRA_MICROPHONE_WAV a WAV
// file the record driver plays as its microphone; in a window the sound device plays it and
// its capture inputs are microphones after that file's driver. With
// a capture frame rate the kit mixes
// exactly rate / N frames per frame, so runs write identical output.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "platform/audiokit/AudioKit.h"

class AudioDownload;
class AudioSource;
class AudioListener;
class AudioReverbZone;
class AudioScriptBufferManager;
namespace Movra
{
class GameObject;
}

// The global manager of slot 3 (class 11). Its stored form is the seven settings below,
// always written whole.
class AudioManager : public GlobalGameManager
{
public:
    static constexpr int kClassId = 11;
    static const char* GetClassStringStatic() { return "AudioManager"; }

    AudioManager(MemoryLabel label, int mode);
    ~AudioManager() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The kit system, made on first use (on the no-sound output while audio is disabled).
    AudioKit::System* GetSystem();
    bool HasSystem() const { return m_System != nullptr; }
    // The file microphone's recording: kept for the next start and given to a running kit.
    bool HasRecordSource() const { return m_HaveSettings && !m_Settings.recordSource.empty(); }
    bool SetRecordSource(const std::string& path);
    // The system when one is made; never makes one.
    AudioKit::System* GetExistingSystem() const { return m_System.get(); }
    // Replaces the system (closing the old one) with one of these settings and starts it.
    void Init(const AudioKit::SystemSettings& settings);
    // Closes and releases the system; clips and sources keep no sounds or channels after it.
    void Shutdown();
    static AudioKit::SystemSettings SettingsFromEnvironment();
    // The player in a window plays through the sound device (unless MOVRA_AUDIO_OUTPUT names
    // a file); a headless one mixes to nothing.
    static void UseDeviceOutput(bool device);

    // Start-up and restart; also the manager's after-load step.
    void OnAfterLoad(int mode) override;
    void OnAfterLoad() { OnAfterLoad(0); }
    bool InitAudioSystem();
    void CloseAudioSystem();
    void ReloadAudioSystem();
    // True for 0; otherwise keeps and logs the failure (message followed by the kit's text).
    bool CheckResult(int result, const char* message);

    // The managed arrays of script callbacks, made on first use for the current output and
    // destroyed when the kit closes.
    AudioScriptBufferManager& GetScriptBuffers();
    bool HasScriptBuffers() const { return scriptBuffers != nullptr; }

    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetAudioDisabled(bool disabled) { m_DisableAudio = disabled; }
    bool IsPaused() const { return isPaused; }
    void SetPause(bool paused);

    // Source lists.
    void AddPlayingSource(AudioSource* source, bool paused);
    void RemoveSource(AudioSource* source);
    void ScheduleSource(AudioSource* source, double time);
    void ProcessScheduledSources();
    const std::vector<AudioSource*>& GetPlayingSources() const { return playingSources; }
    const std::vector<AudioSource*>& GetPausedSources() const { return pausedSources; }
    const std::vector<AudioSource*>& GetScheduledSources() const { return scheduledSources; }
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);
    AudioListener* GetActiveListener() const { return listeners.empty() ? nullptr : listeners.back(); }
    void AddReverbZone(AudioReverbZone* zone);
    void RemoveReverbZone(AudioReverbZone* zone);
    void UpdateListenerAttributes(const float position[3], const float velocity[3], const float up[3],
                                  const float forward[3]);

    // A kit sound of the record and mode, or null with the kit's error kept. name is a file
    // path unless the mode opens memory or user data.
    AudioKit::Sound* CreateSound(const char* name, const AudioKit::CreateInfo& info, uint32_t mode,
                                 bool hardware = false);
    // A kit sound of a download's bytes (all that arrived when it streams), or null with the
    // kit's error kept.
    AudioKit::Sound* CreateSoundFromDownload(AudioDownload* download, bool is3D, int type, int format, int frequency,
                                             int channels, bool stream, bool compressed);
    // The kit's file functions over a download (its name is the download).
    static int DownloadOpen(const char* name, uint32_t* fileSize, void** handle, void** userData);
    static int DownloadClose(void* handle, void* userData);
    static int DownloadRead(void* handle, void* buffer, uint32_t requested, uint32_t* read, void* userData);
    static int DownloadSeek(void* handle, uint32_t position, void* userData);
    // A new channel for the sound (paused when asked or while the manager is paused); 0 on failure.
    AudioKit::ChannelHandle PlaySound(AudioKit::Sound* sound, bool paused);
    // Releases a sound that the current system still owns.
    void ReleaseSound(AudioKit::Sound* sound);
    bool OwnsSound(const AudioKit::Sound* sound);

    // Once per frame: scheduled starts, then the kit's mix of this frame.
    void Update();
    void FixedUpdate();
    // The kit's own update outside the frame's (nothing under a capture frame rate).
    void UpdateSystem();
    // 1 (fixed step) when the game object or an ancestor has a rigid body, else 2 (every frame).
    static int GetVelocityUpdateMode(Movra::GameObject* gameObject);
    // The 64-bit DSP clock (0 without a system).
    uint64_t GetDSPClock() const;
    int GetOutputRate() const;

    AudioKit::ChannelGroup* GetChannelGroupFX_IgnoreVolume() const { return fxIgnoreVolGroup; }
    AudioKit::ChannelGroup* GetChannelGroupFX_UseVolume() const { return fxUseVolGroup; }
    AudioKit::ChannelGroup* GetChannelGroupNoFX_IgnoreVolume() const { return noFxIgnoreVolGroup; }
    AudioKit::ChannelGroup* GetChannelGroupNoFX_UseVolume() const { return noFxUseVolGroup; }
    AudioKit::ChannelGroup* GetMasterGroup() const { return masterGroup; }
    int GetActiveSpeakerMode() const { return activeSpeakerMode; }

    // The label the kit's memory of a memory type is charged to.
    static const char* MemoryLabelNameForType(uint32_t type);

    // Serialised settings.
    float m_Volume = 1.0f;
    float volume = 1.0f;
    float rolloffScale = 1.0f;
    float m_SpeedOfSound = 347.0f;
    float dopplerFactor = 1.0f;
    int32_t defaultSpeakerMode = 2;
    int32_t m_DSPBufferSize = 0;

    int32_t activeSpeakerMode = 2;
    uint32_t driverCaps = 0;
    int32_t driverSpeakerMode = 2;
    uint64_t pausedTicks = 0;
    uint64_t pauseStartTick = 0;

    std::string lastErrorText;
    int lastErrorCode = 0;
    // Device name -> record driver index, built by Microphone::GetDevices.
    std::map<std::string, int> microphoneDevices;

private:
    bool SetupOutput();
    void CloseKit();
    void KeepError(int result);
    void MixFrame();

    std::unique_ptr<AudioKit::System> m_System;
    AudioKit::SystemSettings m_Settings;
    bool m_HaveSettings = false;
    bool m_DisableAudio = false;
    bool isPaused = false;
    AudioKit::ChannelGroup* masterGroup = nullptr;
    AudioKit::ChannelGroup* fxIgnoreVolGroup = nullptr;
    AudioKit::ChannelGroup* fxUseVolGroup = nullptr;
    AudioKit::ChannelGroup* noFxIgnoreVolGroup = nullptr;
    AudioKit::ChannelGroup* noFxUseVolGroup = nullptr;
    std::vector<AudioSource*> playingSources;
    std::vector<AudioSource*> pausedSources;
    std::vector<AudioSource*> scheduledSources;
    std::vector<AudioListener*> listeners;
    std::vector<AudioReverbZone*> reverbZones;
    std::unique_ptr<AudioScriptBufferManager> scriptBuffers;
    // The mixing thread's filters and the main thread's clip readers may both ask first.
    std::mutex scriptBuffersLock;
    // Frames of the capture frame rate mixed so far (for exact rate / N per frame).
    uint64_t m_CaptureFrames = 0;
    int m_CaptureRate = 0;
};

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Every target gets all seven: the reader always reads seven, so a shorter form would not load back.
    transfer.Transfer(m_Volume, "m_Volume", 0x800);
    transfer.Transfer(rolloffScale, "Rolloff Scale");
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(dopplerFactor, "Doppler Factor");
    transfer.Transfer(defaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
}

// The manager in slot 3 of the manager table. Before the global managers are loaded (tests,
// tools) a manager made here serves instead; it is not in the object registry, so loading
// the global managers finds only the stored one.
AudioManager& GetAudioManager();

namespace AudioModule
{
// Registers AudioClip and AudioSource with the class registry (before RegisterAllClasses)
// and installs the player's audio update and pause hooks.
void Register();
} // namespace AudioModule
