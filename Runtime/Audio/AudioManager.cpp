#include "Runtime/Audio/AudioManager.h"

#include <cstdlib>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/PlayerModuleHooks.h"

namespace
{
const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void RegisterAudioClip()
{
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(AudioClip::kClassId, NamedObject::kClassId, "AudioClip", sizeof(AudioClip),
                  &ProduceObjectOf<AudioClip>, false);
}

void RegisterAudioSource()
{
    EnsureClassRegistered(AudioSource::kAudioBehaviourClassId);
    RegisterClass(AudioSource::kClassId, AudioSource::kAudioBehaviourClassId, "AudioSource", sizeof(AudioSource),
                  &ProduceObjectOf<AudioSource>, false);
}

void RegisterAudioListener()
{
    EnsureClassRegistered(AudioListener::kAudioBehaviourClassId);
    RegisterClass(AudioListener::kClassId, AudioListener::kAudioBehaviourClassId, "AudioListener",
                  sizeof(AudioListener), &ProduceObjectOf<AudioListener>, false);
}

void AudioUpdateHook() { GetAudioManager().Update(); }
void AudioPauseHook(bool paused) { GetAudioManager().SetPause(paused); }
} // namespace

AudioManager::~AudioManager() { Shutdown(); }

AudioKit::SystemSettings AudioManager::SettingsFromEnvironment()
{
    AudioKit::SystemSettings settings;
    settings.outputPath = Env("MOVRA_AUDIO_OUTPUT");
    settings.output = settings.outputPath.empty() ? AudioKit::OutputKind::Null : AudioKit::OutputKind::Wav;
    settings.recordSource = Env("MOVRA_MICROPHONE_WAV");
    return settings;
}

AudioKit::System* AudioManager::GetSystem()
{
    if (m_Disabled)
        return nullptr;
    if (!m_System)
        Init(SettingsFromEnvironment());
    return m_System.get();
}

void AudioManager::Init(const AudioKit::SystemSettings& settings)
{
    Shutdown();
    m_System = std::make_unique<AudioKit::System>(settings);
}

void AudioManager::Shutdown()
{
    if (m_System)
        m_System->Close();
    m_System.reset();
    microphoneDevices.clear();
}

void AudioManager::SetPause(bool paused) { m_Paused = paused; }

void AudioManager::KeepError(int result)
{
    lastErrorCode = result;
    lastErrorText = AudioKit::ErrorText(result);
}

AudioKit::Sound* AudioManager::CreateSound(const char* name, const AudioKit::CreateInfo& info, uint32_t mode)
{
    AudioKit::System* system = GetSystem();
    if (system == nullptr)
        return nullptr;
    AudioKit::Sound* sound = nullptr;
    const int result = system->CreateSound(name, mode, &info, &sound);
    if (result != AudioKit::kOk)
    {
        KeepError(result);
        return nullptr;
    }
    sound->SetMode(AudioKit::kLoopOff);
    return sound;
}

AudioKit::ChannelHandle AudioManager::PlaySound(AudioKit::Sound* sound, bool paused)
{
    AudioKit::System* system = GetSystem();
    if (system == nullptr)
        return 0;
    AudioKit::ChannelHandle channel = 0;
    const int result = system->PlaySound(sound, paused || m_Paused, &channel);
    if (result != AudioKit::kOk)
    {
        KeepError(result);
        return 0;
    }
    return channel;
}

bool AudioManager::OwnsSound(const AudioKit::Sound* sound)
{
    return sound != nullptr && m_System && m_System->IsSound(sound);
}

void AudioManager::ReleaseSound(AudioKit::Sound* sound)
{
    if (OwnsSound(sound))
        m_System->ReleaseSound(sound);
}

void AudioManager::Update()
{
    if (m_System && !m_Paused)
        m_System->Update();
}

AudioManager& GetAudioManager()
{
    static AudioManager manager;
    return manager;
}

namespace AudioModule
{
void Register()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddClassRegistration(AudioClip::kClassId, &RegisterAudioClip);
    AddClassRegistration(AudioSource::kClassId, &RegisterAudioSource);
    AddClassRegistration(AudioListener::kClassId, &RegisterAudioListener);
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.audioUpdate = &AudioUpdateHook;
    hooks.audioSetPause = &AudioPauseHook;
}
} // namespace AudioModule
