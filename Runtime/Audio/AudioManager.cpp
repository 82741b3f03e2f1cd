/*
 * Starts, runs and closes the audio kit and connects it to the engine's class registry, frame
 * hooks and audio interface. The kit starts on first need, through GetSystem, OnAfterLoad or the
 * first Update. Each frame then handles scheduled starts, listeners, sources and reverb zones, and
 * mixes last. Sources move between the playing, paused and scheduled lists, which hold raw
 * pointers, so a source has to be taken out before it is destroyed. Closing runs the other way:
 * the users of the kit let go first, then groups and sounds are released, then the kit closes.
 */
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "base/PathUtilities.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "base/UnicodeText.h"
#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Video/WebCamTexture.h"
#include "platform/media/CameraCapture.h"

namespace
{
// An unset variable reads as an empty string, because building a std::string from a null pointer
// is undefined.
const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void RegisterAudioClip()
{
    // The base goes in first, since the registration below names it as the parent. The other
    // register functions here keep the same order.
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

void RegisterAudioReverbZone()
{
    // Zones sit directly under Behaviour, not under the audio behaviour id that sources and
    // listeners share.
    EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(AudioReverbZone::kClassId, Behaviour::kClassId, "AudioReverbZone", sizeof(AudioReverbZone),
                  &ProduceObjectOf<AudioReverbZone>, false);
}

void RegisterAudioListener()
{
    EnsureClassRegistered(AudioListener::kAudioBehaviourClassId);
    RegisterClass(AudioListener::kClassId, AudioListener::kAudioBehaviourClassId, "AudioListener",
                  sizeof(AudioListener), &ProduceObjectOf<AudioListener>, false);
}

// A filter added at run time joins the chain of the source or listener beside it at once.
void OnAudioSourceDidAddComponent(void* receiver, int, MessageData&)
{
    // The receiver arrives as a void pointer, so it must have been an Object pointer when the
    // message was sent. The dynamic_cast then drops an object of another class.
    if (auto* source = dynamic_cast<AudioSource*>(static_cast<Object*>(receiver)))
        source->ApplyFilters();
}

void OnAudioListenerDidAddComponent(void* receiver, int, MessageData&)
{
    if (auto* listener = dynamic_cast<AudioListener*>(static_cast<Object*>(receiver)))
        listener->ApplyFilters();
}

void InitializeAudioSourceClass()
{
    // Without this handler a filter added at run time would stay out of the chain until something
    // else called ApplyFilters.
    RegisterMessageHandler(AudioSource::kClassId, kDidAddComponent, &OnAudioSourceDidAddComponent,
                           kDidAddComponent.parameterType);
}

void InitializeAudioListenerClass()
{
    RegisterMessageHandler(AudioListener::kClassId, kDidAddComponent, &OnAudioListenerDidAddComponent,
                           kDidAddComponent.parameterType);
}

// The hooks look the manager up on each call, so a manager that is replaced in the table takes
// over from the next call.
void AudioUpdateHook() { GetAudioManager().Update(); }
void AudioFixedUpdateHook() { GetAudioManager().FixedUpdate(); }

void AudioPauseHook(bool paused) { GetAudioManager().SetPause(paused); }
// The hooks outlive the module's clean-up, which takes the interface away.
void VideoUpdateHook()
{
    if (IAudio* audio = GetAudioInterface())
        audio->UpdateVideoTextures();
}
void VideoStopHook()
{
    if (IAudio* audio = GetAudioInterface())
        audio->StopVideoTextures();
}
void VideoSuspendHook()
{
    if (IAudio* audio = GetAudioInterface())
        audio->PauseVideoTextures();
}
} // namespace

namespace
{
// The kit's memory, charged to the audio-kit labels.
MemoryLabel LabelForKitType(uint32_t type)
{
    // One slot for each name below, filled on first use; -1 marks a slot whose label has not been
    // found.
    static MemoryLabel labels[4] = {-1, -1, -1, -1};
    static const char* const names[4] = {"AudioKit", "AudioKitStream", "AudioKitSample", "AudioKitExtraDSP"};
    const char* name = AudioManager::MemoryLabelNameForType(type);
    int index = 0;
    // Stops at index 3 without comparing the last name. That is enough because
    // MemoryLabelNameForType returns only these four names.
    while (index < 3 && std::strcmp(names[index], name) != 0)
        ++index;
    // The label number is searched by name once and then cached. If no label has the name, the
    // slot stays -1, label 0 is used, and the next call searches again.
    if (labels[index] < 0)
        for (MemoryLabel l = 0; l < kMemoryLabelCount; ++l)
            if (std::strcmp(GetMemoryLabelName(l), name) == 0)
                labels[index] = l;
    return labels[index] < 0 ? 0 : labels[index];
}

// The label is worked out from the type on each call. The kit therefore has to pass the same type
// when it resizes or frees a block as when it allocated it, or the memory is charged to one label
// and given back under another.
void* KitAlloc(uint32_t size, uint32_t type) { return AllocateWithLabel(size, 16, LabelForKitType(type)); }
void* KitRealloc(void* pointer, uint32_t size, uint32_t type)
{
    return ReallocateWithLabel(pointer, size, 16, LabelForKitType(type));
}
void KitRelease(void* pointer, uint32_t type) { FreeWithLabel(pointer, LabelForKitType(type)); }

// Moves the output to driver 0 when the kit reports an event of type 0. Other events, a null
// system and an empty driver list are answered with 0 and change nothing. A failed switch is
// logged, and its code goes back to the kit.
int DeviceChangedCallback(AudioKit::System* system, int type, void*, void*)
{
    if (type != 0 || system == nullptr)
        return 0;
    int count = 0;
    int r = system->GetNumDrivers(&count);
    if (r != AudioKit::kOk)
        return r;
    if (count == 0)
        return 0;
    r = system->SetDriver(0);
    if (r == AudioKit::kOk)
        return 0;
    ErrorString(FormatString(
        "Default audio device was changed, but the audio system failed to initialize it (%s). This may be because "
        "the audio device that Movra was started on and the device switched to have different sampling rates or "
        "speaker configurations. To get sound back you can either adjust the sampling rate on the new device (on "
        "Windows using the control panel, on Mac via the Audio MIDI Setup application), switch back to the old "
        "device or restart Movra.",
        AudioKit::ErrorText(r)));
    return r;
}

// Removes every occurrence of the item and does nothing when it is absent. The callers rely on
// both: they erase before they push, so an item is in a list at most once and moves to the end
// when it is added again.
template <class T>
void EraseFrom(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Collects the loaded objects of a class into a list of its own and drops those that are not of
// type T. Callers can therefore change the manager's lists while they walk the result.
template <class T>
std::vector<T*> LoadedObjectsOf(int classId)
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(classId, &objects, false);
    std::vector<T*> out;
    for (Object* o : objects)
        if (T* t = dynamic_cast<T*>(o))
            out.push_back(t);
    return out;
}
} // namespace

namespace
{
// The manager last found in the table, so that the lookup is one comparison.
AudioManager* g_TableManager = nullptr;
// The label managers are made with.
constexpr MemoryLabel kManagerLabel = 40;

void RegisterAudioManager()
{
    EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(AudioManager::kClassId, GlobalGameManager::kClassId, "AudioManager", sizeof(AudioManager),
                  &ProduceObjectOf<AudioManager>, false);
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

AudioManager::AudioManager(MemoryLabel label, int mode) : GlobalGameManager(label, mode)
{
    // A manager kept in a static is destroyed at exit; its shut-down releases the filters.
    AudioCustomFilter::PrepareRegistry();
}

AudioManager::~AudioManager()
{
    // Shut-down comes before the cached pointer is cleared, so a lookup made by an object that is
    // letting go of the kit can still match this manager.
    Shutdown();
    if (g_TableManager == this)
        g_TableManager = nullptr;
}

const char* AudioManager::MemoryLabelNameForType(uint32_t type)
{
    // Only the low 16 bits select the name; flags in the upper half are ignored.
    switch (type & 0xFFFF)
    {
    case AudioKit::kMemoryStreamFile:
    case AudioKit::kMemoryStreamDecode:
        return "AudioKitStream";
    case AudioKit::kMemorySampleData:
        return "AudioKitSample";
    case AudioKit::kMemoryDspBuffer:
        return "AudioKitExtraDSP";
    default:
        return "AudioKit";
    }
}

namespace
{
bool g_DeviceOutput = false;
}

// Takes effect when the settings are next read from the environment. Once m_HaveSettings is set, a
// change here no longer reaches the kit.
void AudioManager::UseDeviceOutput(bool device) { g_DeviceOutput = device; }

AudioKit::SystemSettings AudioManager::SettingsFromEnvironment()
{
    AudioKit::SystemSettings settings;
    settings.outputPath = Env("MOVRA_AUDIO_OUTPUT");
    // A file path wins over the device, and the device over silence. With MOVRA_AUDIO_OUTPUT set,
    // the sound goes to the file even when device output was asked for.
    settings.output = !settings.outputPath.empty() ? AudioKit::OutputKind::Wav
                      : g_DeviceOutput             ? AudioKit::OutputKind::Device
                                                   : AudioKit::OutputKind::Null;
    settings.recordSource = Env("MOVRA_MICROPHONE_WAV");
    // In a window the sound device's capture inputs are microphones too (after the file's).
    settings.captureDevices = g_DeviceOutput;
    return settings;
}

// Starts the kit on first use. Settings given earlier through Init or SetRecordSource are kept;
// the environment is read only when there are none.
AudioKit::System* AudioManager::GetSystem()
{
    if (!m_System)
    {
        if (!m_HaveSettings)
        {
            m_Settings = SettingsFromEnvironment();
            m_HaveSettings = true;
        }
        InitAudioSystem();
    }
    return m_System.get();
}

// Changes the microphone's source file, with or without a running kit. If a running kit refuses
// the path, the stored setting stays as it was; without a kit the path waits for the next start.
bool AudioManager::SetRecordSource(const std::string& path)
{
    // The environment has to be read before the path is stored. Otherwise the first start would
    // still find m_HaveSettings false and overwrite the path.
    if (!m_HaveSettings)
    {
        m_Settings = SettingsFromEnvironment();
        m_HaveSettings = true;
    }
    if (m_System && m_System->SetRecordSource(path) != AudioKit::kOk)
        return false;
    m_Settings.recordSource = path;
    return true;
}

void AudioManager::Init(const AudioKit::SystemSettings& settings)
{
    // The old kit object has to go completely: InitAudioSystem builds a System from m_Settings
    // only when m_System is null.
    Shutdown();
    m_Settings = settings;
    m_HaveSettings = true;
    InitAudioSystem();
}

// Closes the kit and destroys its object, unlike CloseAudioSystem, which keeps the object for a
// reload. m_Settings and m_HaveSettings survive, so a later GetSystem starts again with the same
// settings. The listener and zone lists also stay, as those components are still enabled.
void AudioManager::Shutdown()
{
    CloseAudioSystem();
    if (m_System)
        m_System->Close();
    m_System.reset();
    microphoneDevices.clear();
    playingSources.clear();
    pausedSources.clear();
    scheduledSources.clear();
    pausedTicks = pauseStartTick = 0;
    m_CaptureFrames = 0;
    m_CaptureRate = 0;
}

bool AudioManager::CheckResult(int result, const char* message)
{
    if (result == AudioKit::kOk)
        return true;
    // Has to come before the message is built, because it fills lastErrorText.
    KeepError(result);
    ErrorString(std::string(message) + lastErrorText);
    return false;
}

// Runs on a new kit object or on one that CloseKit has closed. It stops at the first step that
// fails and returns false, with the reason in lastErrorText; the kit object is then kept.
bool AudioManager::InitAudioSystem()
{
    const std::string level = GetFirstValueForArgument("audiodebuglevel");
    // A missing argument means level 0, and atoi also gives 0 for text that does not start with a
    // number.
    const int debugLevel = level.empty() ? 0 : std::atoi(level.c_str());
    if (!m_System)
    {
        // The memory hooks go in before the System is built, so that its own allocations already
        // pass through them.
        AudioKit::MemoryInitialize(&KitAlloc, &KitRealloc, &KitRelease);
        if (!m_HaveSettings)
        {
            m_Settings = SettingsFromEnvironment();
            m_HaveSettings = true;
        }
        m_System = std::make_unique<AudioKit::System>(m_Settings, false);
    }
    m_System->SetDebugLevel(debugLevel);
    if (!SetupOutput())
        return false;
    if (!CheckResult(m_System->SetStreamBufferSize(64000, 8), "AudioKit failed to initialize ... "))
        return false;
    if (!CheckResult(m_System->SetCallback(&DeviceChangedCallback), "AudioKit failed to setup system callbacks ... "))
        return false;
    if (!CheckResult(m_System->Set3DRolloffCallback(&AudioSourceRolloffCallback), "AudioKit failed to setup channel callbacks ... "))
        return false;
    const char* groups = "AudioKit failed to setup channel groups ... ";
    // Builds two branches under the master group: FX_IgnoreVol with FX_UseVol beneath it, and
    // NoFX_IgnoreVol with NoFX_UseVol beneath it. The volume is set only on the two UseVol groups,
    // so sounds played directly in an IgnoreVol group keep their level. An effect on FX_IgnoreVol
    // also reaches FX_UseVol below it. The chain stops at the first failure, so AddGroup runs only
    // when all the groups exist.
    if (!CheckResult(m_System->GetMasterChannelGroup(&masterGroup), groups) ||
        !CheckResult(m_System->CreateChannelGroup("FX_IgnoreVol", &fxIgnoreVolGroup), groups) ||
        !CheckResult(m_System->CreateChannelGroup("FX_UseVol", &fxUseVolGroup), groups) ||
        !CheckResult(m_System->CreateChannelGroup("NoFX_IgnoreVol", &noFxIgnoreVolGroup), groups) ||
        !CheckResult(m_System->CreateChannelGroup("NoFX_UseVol", &noFxUseVolGroup), groups) ||
        !CheckResult(masterGroup->AddGroup(fxIgnoreVolGroup), groups) ||
        !CheckResult(fxIgnoreVolGroup->AddGroup(fxUseVolGroup), groups) ||
        !CheckResult(masterGroup->AddGroup(noFxIgnoreVolGroup), groups) ||
        !CheckResult(noFxIgnoreVolGroup->AddGroup(noFxUseVolGroup), groups))
        return false;
    // Records the requested mode, even where SetupOutput settled on the driver's lower one.
    // OnAfterLoad compares the two fields, so keeping the lower mode would make it reload the kit
    // each time.
    activeSpeakerMode = defaultSpeakerMode;
    return true;
}

// Chooses the driver, speaker mode and buffer size and then initializes the kit. The order
// matters: the choices are handed over before Init.
bool AudioManager::SetupOutput()
{
    int drivers = 0;
    if (!CheckResult(m_System->GetNumDrivers(&drivers), "AudioKit failed to get number of drivers ... "))
        return false;
    // Without a driver, or with audio disabled, the kit still runs, but on its no-sound output.
    // The rest of the set-up goes on as usual.
    if (drivers == 0 || m_DisableAudio)
    {
        if (!CheckResult(m_System->SetOutput(AudioKit::kOutputNoSound),
                         "AudioKit failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    m_System->GetDriver(&driver);
    int panelMode = 2;
    if (!CheckResult(m_System->GetDriverCaps(driver, &driverCaps, &panelMode),
                     "AudioKit failed to get driver capabilities ... "))
        return false;
    driverSpeakerMode = panelMode;
    // Takes the lower of the driver's and the project's mode, except that a project mode of 7 is
    // kept as it is. With a driver mode of 2 and a project mode of 6 the result is 2; with a
    // project mode of 3 and a driver mode of 6 it is 3.
    const int mode =
        driverSpeakerMode < defaultSpeakerMode && defaultSpeakerMode != 7 ? driverSpeakerMode : defaultSpeakerMode;
    activeSpeakerMode = mode;
    int r = AudioKit::kOk;
    // A refused mode is not fatal yet. It is logged and mode 2 is tried, and only a failure of
    // that one ends the set-up.
    if (m_System->SetSpeakerMode(mode) != AudioKit::kOk)
    {
        ErrorString("AudioKit could not set speaker mode to the one specified in the project settings. Falling back "
                    "to stereo.");
        r = m_System->SetSpeakerMode(2);
    }
    if (!CheckResult(r, "AudioKit failed to set speaker mode ... "))
        return false;
    // The profiling flag is kept; the kit opens no profiler connection for it.
    const uint32_t flags = HasArgument(kAudioProfilerArgument) ? uint32_t(AudioKit::kInitProfile) : 0u;
    // A size of 0 leaves the kit's own buffer size in place.
    if (m_DSPBufferSize != 0 &&
        !CheckResult(m_System->SetDSPBufferSize(static_cast<uint32_t>(m_DSPBufferSize), 4),
                     "AudioKit failed to set DSP Buffer size ... "))
        return false;
    AudioKit::IosSessionData session;
    // Without loaded player settings the session keeps its default values.
    if (const PlayerSettings* player = GetPlayerSettingsIfLoaded())
    {
        session.sessionCategory = player->GetAudioCategory();
        session.mixWithOtherAudio = player->GetAllowMixingWithOtherAudio() ? 1 : 0;
    }
    if (!CheckResult(m_System->Init(100, flags, &session), "AudioKit failed to initialize ... "))
        return false;
    // A device that could not be opened does not count as a failure: the reason is logged and the
    // game goes on without sound.
    if (!m_System->OutputError().empty())
        LogString("Audio: no sound device (" + m_System->OutputError() + "); playing silently");
    return true;
}

// Applies the loaded settings to the kit, starting it first if needed. The volume and 3D settings
// come last because a reload creates new groups, which would not have the volume yet.
void AudioManager::OnAfterLoad(int /*mode*/)
{
    if (!m_System)
    {
        InitAudioSystem();
        isPaused = false;
        if (!m_System)
            return;
    }
    // The speaker mode is chosen while the output is set up, so a changed project mode needs the
    // whole kit closed and opened again.
    if (activeSpeakerMode != defaultSpeakerMode)
    {
        ReloadAudioSystem();
        if (!m_System)
            return;
    }
    volume = m_Volume;
    // The groups are null when the set-up stopped before it created them.
    if (fxUseVolGroup)
        fxUseVolGroup->SetVolume(volume);
    if (noFxUseVolGroup)
        noFxUseVolGroup->SetVolume(volume);
    m_System->Set3DSettings(dopplerFactor, 1.0f, rolloffScale);
}

// Creates the buffers on first use, under the lock that CloseAudioSystem also takes to drop them.
// The reference is good only until that happens, so callers should ask again and not keep it.
AudioScriptBufferManager& AudioManager::GetScriptBuffers()
{
    std::lock_guard<std::mutex> guard(scriptBuffersLock);
    if (!scriptBuffers)
    {
        // Used as they are when there is no kit to ask. They give 1024 * max(2, 2) = 2048 for the
        // second argument below.
        uint32_t length = 1024;
        int buffers = 4;
        int rate = 0, outputs = 2, inputs = 2;
        if (m_System)
        {
            m_System->GetDSPBufferSize(&length, &buffers);
            m_System->GetSoftwareFormat(&rate, &outputs, &inputs);
        }
        scriptBuffers =
            std::make_unique<AudioScriptBufferManager>(4096, static_cast<int>(length) * std::max(outputs, inputs));
    }
    return *scriptBuffers;
}

void AudioManager::CloseAudioSystem()
{
    // The kit closes first, because CloseKit releases the custom filters, and only then are the
    // script buffers dropped.
    if (m_System)
        CloseKit();
    std::lock_guard<std::mutex> guard(scriptBuffersLock);
    scriptBuffers.reset();
}

// Takes everything off the kit and closes it, but keeps the System object so that
// ReloadAudioSystem can initialize it again. Channels and effect units go before the groups, and
// the sounds go after the sources that play them. The listener and zone lists are left alone,
// since the reload uses them to attach everything again.
void AudioManager::CloseKit()
{
    for (AudioSource* source : LoadedObjectsOf<AudioSource>(AudioSource::kClassId))
        source->Shutdown();
    for (AudioListener* listener : LoadedObjectsOf<AudioListener>(AudioListener::kClassId))
        listener->ReleaseFilterUnits();
    for (AudioReverbZone* zone : LoadedObjectsOf<AudioReverbZone>(AudioReverbZone::kClassId))
        zone->ReleaseReverb();
    AudioCustomFilter::ReleaseAll();
    // The loop walks the addresses of the members, so each pointer is also set to null and a later
    // OnAfterLoad does not use a released group.
    for (AudioKit::ChannelGroup** group : {&fxIgnoreVolGroup, &noFxIgnoreVolGroup, &fxUseVolGroup, &noFxUseVolGroup})
    {
        if (*group)
            m_System->ReleaseChannelGroup(*group);
        *group = nullptr;
    }
    // Only forgotten, not released: this group was obtained from the kit and not created here.
    masterGroup = nullptr;
    for (AudioClip* clip : LoadedObjectsOf<AudioClip>(AudioClip::kClassId))
        clip->ReleaseSound();
    playingSources.clear();
    pausedSources.clear();
    scheduledSources.clear();
    m_System->Close();
}

// Closes and reopens the kit, then rebuilds what lived in it. The clips get their sounds back
// before the sources that need them are awakened, and the script filters get their units before
// the listeners build their chains.
void AudioManager::ReloadAudioSystem()
{
    CloseAudioSystem();
    InitAudioSystem();
    for (AudioClip* clip : LoadedObjectsOf<AudioClip>(AudioClip::kClassId))
        clip->Reload();
    constexpr int kScriptBehaviourClassId = 114;
    for (Behaviour* behaviour : LoadedObjectsOf<Behaviour>(kScriptBehaviourClassId))
        if (AudioCustomFilter* filter = AudioCustomFilter::ForBehaviour(behaviour, true))
            if (AudioKit::DSP* unit = filter->GetOrCreateUnit())
                unit->SetBypass(!behaviour->GetEnabled());
    for (AudioSource* source : LoadedObjectsOf<AudioSource>(AudioSource::kClassId))
        source->OnAfterLoad(0);
    for (AudioListener* listener : std::vector<AudioListener*>(listeners))
        listener->ApplyFilters();
    for (AudioReverbZone* zone : std::vector<AudioReverbZone*>(reverbZones))
        zone->Apply();
}

void AudioManager::SetPause(bool paused)
{
    // Repeating the current state must do nothing. A second pause would otherwise move
    // pauseStartTick forward, and the length of the pause would come out too short.
    if (paused == isPaused)
        return;
    isPaused = paused;
    const uint64_t clock = GetDSPClock();
    if (paused)
    {
        pauseStartTick = clock;
        // Walks a copy, because sources leave playingSources inside the loop. One-shots are paused
        // separately, so a source that plays nothing else stays in playingSources and is found
        // there again on resume.
        for (AudioSource* source : std::vector<AudioSource*>(playingSources))
        {
            if (source->IsPlaying())
            {
                source->Pause();
                EraseFrom(playingSources, source);
                pausedSources.push_back(source);
            }
            source->PauseOneShots();
        }
    }
    else
    {
        const uint64_t delta = clock - pauseStartTick;
        // Sums up all pauses, so that ProcessScheduledSources can turn a time that leaves them out
        // into a tick of the kit's clock, which keeps running.
        pausedTicks += delta;
        for (AudioSource* source : std::vector<AudioSource*>(pausedSources))
        {
            // Filed by a one-shot during the pause: Play would start its clip, which nobody asked for.
            if (source->GetChannel() == 0)
            {
                AddPlayingSource(source, false);
                continue;
            }
            // Play resumes the held channel and files the source as playing again.
            source->Play(0.0);
            // Times already handed to the kit are fixed ticks and have to move by the length of
            // the pause. A start at tick 120000 with a pause of 24000 ticks moves to 144000.
            if (source->HasScheduledStart() || source->HasScheduledEnd())
                source->ShiftScheduledTimes(delta);
        }
        // Comes after the loop above, so that it also covers the sources which have just moved
        // back to the playing list.
        for (AudioSource* source : std::vector<AudioSource*>(playingSources))
            source->ResumeOneShots();
    }
}

// Keeps a source in one of the two lists at a time, whichever it was in before. The scheduled list
// is not touched.
void AudioManager::AddPlayingSource(AudioSource* source, bool paused)
{
    EraseFrom(playingSources, source);
    EraseFrom(pausedSources, source);
    (paused ? pausedSources : playingSources).push_back(source);
}

void AudioManager::RemoveSource(AudioSource* source)
{
    EraseFrom(scheduledSources, source);
    EraseFrom(playingSources, source);
    EraseFrom(pausedSources, source);
}

// Puts the source in line for the next ProcessScheduledSources. A positive time is a point on the
// clock in seconds, a negative one a delay from the moment of processing, and 0 sets no start
// tick. Scheduling again replaces the earlier time.
void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    EraseFrom(scheduledSources, source);
    source->SetScheduledTime(time);
    scheduledSources.push_back(source);
}

void AudioManager::ProcessScheduledSources()
{
    AudioKit::System* system = GetExistingSystem();
    if (system == nullptr)
        return;
    const uint64_t clock = GetDSPClock();
    // Walks the list itself and not a copy, so nothing called in this loop may schedule or remove
    // a source.
    for (AudioSource* source : scheduledSources)
    {
        const double x = source->GetScheduledTime();
        const AudioKit::ChannelHandle channel = source->GetChannel();
        if (x != 0.0 && channel != 0)
        {
            const double rate = GetOutputRate();
            // At a rate of 48000, a time of 2.0 with 24000 paused ticks gives 96000 + 24000 =
            // 120000. A time of -0.5 at clock 100000 gives 24000 + 100000 = 124000.
            const uint64_t start = x > 0.0 ? static_cast<uint64_t>(x * rate) + pausedTicks
                                           : static_cast<uint64_t>(-x * rate) + clock;
            // The kit takes the 64-bit tick as two halves, the high one first. The delay is set
            // before the pause state below, so the channel is not let go without its start tick.
            system->SetDelay(channel, AudioKit::kDelayDspClockStart, static_cast<uint32_t>(start >> 32),
                             static_cast<uint32_t>(start & 0xFFFFFFFFu));
            source->SetHasScheduledStart(true);
        }
        // A source is held by its own pause flag or by the global pause, unless it ignores the
        // latter. The same value decides which list it joins.
        const bool paused = source->GetPausedFlag() || (isPaused && !source->GetIgnoreListenerPause());
        if (channel != 0)
            system->SetPaused(channel, paused);
        EraseFrom(playingSources, source);
        EraseFrom(pausedSources, source);
        (paused ? pausedSources : playingSources).push_back(source);
    }
    scheduledSources.clear();
}

void AudioManager::AddListener(AudioListener* listener)
{
    // Adding a listener again moves it to the end, which makes it the one enabled last.
    EraseFrom(listeners, listener);
    listeners.push_back(listener);
}

void AudioManager::RemoveListener(AudioListener* listener) { EraseFrom(listeners, listener); }

void AudioManager::AddReverbZone(AudioReverbZone* zone)
{
    EraseFrom(reverbZones, zone);
    reverbZones.push_back(zone);
}

void AudioManager::RemoveReverbZone(AudioReverbZone* zone) { EraseFrom(reverbZones, zone); }

void AudioManager::UpdateListenerAttributes(const float position[3], const float velocity[3], const float up[3],
                                            const float forward[3])
{
    if (m_System)
        m_System->Set3DListenerAttributes(0, position, velocity, forward, up);
}

// Joins the kit's two 32-bit halves into one tick count. Without a kit the clock reads 0.
uint64_t AudioManager::GetDSPClock() const
{
    if (!m_System)
        return 0;
    uint32_t high = 0, low = 0;
    m_System->GetDSPClock(&high, &low);
    return (static_cast<uint64_t>(high) << 32) | low;
}

int AudioManager::GetOutputRate() const
{
    int rate = 0;
    if (m_System)
        m_System->GetSoftwareFormat(&rate, nullptr, nullptr);
    return rate;
}

void AudioManager::KeepError(int result)
{
    lastErrorCode = result;
    lastErrorText = AudioKit::ErrorText(result);
}

// Creates a sound from a file path, or from memory or user callbacks when the mode says so. It
// returns null on failure, with the reason kept in lastErrorCode and lastErrorText. A sound that
// is created comes back with looping off.
AudioKit::Sound* AudioManager::CreateSound(const char* name, const AudioKit::CreateInfo& info, uint32_t mode,
                                           bool hardware)
{
    AudioKit::System* system = GetSystem();
    if (system == nullptr)
        return nullptr;
    // A copy, since the suggested type may change below and the caller's record must not.
    AudioKit::CreateInfo record = info;
    // Declared outside the block because nameOrData points into it until the last CreateSound
    // call.
    std::u16string wide;
    const char* nameOrData = name;
    // Only a real path is converted. With one of these flags, or with a fileOpen callback, the
    // pointer may be data or a handle and has to pass unchanged.
    if ((mode & (AudioKit::kOpenMemoryInPlace | AudioKit::kUnicodeName | AudioKit::kOpenUser |
                 AudioKit::kOpenMemory)) == 0 &&
        name != nullptr && record.fileOpen == nullptr)
    {
        // A file path goes to the kit as UTF-16 with two terminating zero units.
        ConvertStringToUtf16Array(name, wide);
        // c_str already ends in one zero unit, so one more makes two.
        wide.push_back(0);
        nameOrData = reinterpret_cast<const char*>(wide.c_str());
        mode |= AudioKit::kUnicodeName;
    }
    // Streamed MPEG is first offered to the audio queue decoder. A format error leads to the
    // second attempt below.
    if ((mode & AudioKit::kCreateStream) && record.suggestedSoundType == AudioKit::kTypeMpeg)
    {
        record.suggestedSoundType = AudioKit::kTypeAudioQueue;
        record.audioQueuePolicy = hardware ? 0 : 1;
    }
    AudioKit::Sound* sound = nullptr;
    int result = system->CreateSound(nameOrData, mode, &record, &sound);
    if (result == AudioKit::kErrFormat)
    {
        // No hardware decoder here: MPEG again through the software decoder.
        record.suggestedSoundType = AudioKit::kTypeMpeg;
        result = system->CreateSound(nameOrData, mode, &record, &sound);
    }
    if (result != AudioKit::kOk)
    {
        KeepError(result);
        // The decoder's reason says what is wrong with the data (a truncated file, say).
        if (result == AudioKit::kErrFormat && !system->LastFormatError().empty())
            lastErrorText += " (" + system->LastFormatError() + ")";
        return nullptr;
    }
    sound->SetMode(AudioKit::kLoopOff);
    return sound;
}

namespace
{
// State of one open file over a download: the read position and the size estimated on opening. It
// does not own the download, which therefore has to outlive it.
struct DownloadHandle
{
    AudioDownload* download;
    uint32_t position;
    uint32_t fileSize;
};

// Holds the download's partial data locked until the end of the scope, so the early returns in the
// callbacks release it too.
struct DownloadLock
{
    explicit DownloadLock(AudioDownload& d) : download(d) { download.LockPartialData(); }
    ~DownloadLock() { download.UnlockPartialData(); }
    AudioDownload& download;
};
} // namespace

int AudioManager::DownloadOpen(const char* name, uint32_t* fileSize, void** handle, void** userData)
{
    if (name == nullptr || fileSize == nullptr || handle == nullptr)
        return AudioKit::kErrInvalidParam;
    // The name is not text: CreateSoundFromDownload passes the download's own address in its
    // place.
    AudioDownload* download = reinterpret_cast<AudioDownload*>(const_cast<char*>(name));
    DownloadLock lock(*download);
    const size_t partial = download->GetPartialSize();
    const float progress = download->GetProgress();
    // Nothing yet, or no progress to estimate the total from: not ready (never a division
    // by zero or a negative size).
    if (partial == 0 || !(progress > 0.0f))
        return AudioKit::kErrNotReady;
    // Estimates the full size from the part that has arrived: 50000 bytes at a progress of 0.25
    // give 200000. Progress above 1 counts as 1, so the estimate is never below the bytes already
    // there, and the result is capped at what 32 bits hold.
    const double estimate = static_cast<double>(partial) / std::min(1.0, static_cast<double>(progress));
    *fileSize = static_cast<uint32_t>(std::min(estimate, 4294967295.0));
    *handle = new DownloadHandle{download, 0, *fileSize};
    if (userData != nullptr)
        *userData = download;
    return AudioKit::kOk;
}

int AudioManager::DownloadClose(void* handle, void*)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidParam;
    // Frees the handle made in DownloadOpen. The download itself stays.
    delete static_cast<DownloadHandle*>(handle);
    return AudioKit::kOk;
}

// Copies what has arrived from the current position and moves on by that much. With 1000 bytes
// there, a position of 900 and a request for 512, it copies 100, reports 100 read and returns the
// end-of-file code.
int AudioManager::DownloadRead(void* handle, void* buffer, uint32_t requested, uint32_t* read, void*)
{
    if (handle == nullptr || buffer == nullptr || read == nullptr)
        return AudioKit::kErrInvalidParam;
    DownloadHandle& h = *static_cast<DownloadHandle*>(handle);
    DownloadLock lock(*h.download);
    *read = 0;
    const size_t available = h.download->GetPartialSize();
    // Has to be checked before the subtraction below, which is unsigned and would wrap to a huge
    // count.
    if (available < h.position)
        return AudioKit::kErrNotReady;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(available - h.position, requested));
    if (n > 0)
        std::memcpy(buffer, h.download->GetPartialData() + h.position, n);
    h.position += n;
    *read = n;
    return n < requested ? AudioKit::kErrFileEof : AudioKit::kOk;
}

int AudioManager::DownloadSeek(void* handle, uint32_t position, void*)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidParam;
    DownloadHandle& h = *static_cast<DownloadHandle*>(handle);
    DownloadLock lock(*h.download);
    // The target must lie within both the bytes that have arrived and the estimated size. A
    // position equal to either limit is still allowed.
    if (h.download->GetPartialSize() < position || h.fileSize < position)
        return AudioKit::kErrCannotSeek;
    h.position = position;
    return AudioKit::kOk;
}

// Opens a sound that reads from a download through the four callbacks above. They go on using the
// download by pointer, so it has to live as long as the sound reads from it.
AudioKit::Sound* AudioManager::CreateSoundFromDownload(AudioDownload* download, bool is3D, int type, int format,
                                                       int frequency, int channels, bool stream, bool compressed)
{
    AudioKit::System* system = GetSystem();
    if (system == nullptr || download == nullptr)
        return nullptr;
    using namespace AudioKit;
    uint32_t mode = kSoftware | (is3D ? k3D : k2D) | (type == kTypeMpeg ? kMpegSearch : kIgnoreTags) | kLoopNormal |
                    kCustom3DRolloff | (type == kTypeRaw ? kOpenRaw : 0u);
    // Streaming wins when both stream and compressed are set; with neither, the sound becomes a
    // plain sample.
    mode |= stream ? kCreateStream : compressed ? kCreateCompressedSample : kCreateSample;
    if (type == kTypeMpeg && !stream)
        mode |= kAccurateTime;
    CreateInfo info;
    info.decodeBufferSize = 16384;
    info.suggestedSoundType = type;
    info.defaultFrequency = frequency;
    info.format = format;
    info.channels = channels;
    info.fileOpen = &DownloadOpen;
    info.fileClose = &DownloadClose;
    info.fileRead = &DownloadRead;
    info.fileSeek = &DownloadSeek;
    info.userData = download;
    Sound* sound = nullptr;
    // The download's address takes the place of the name, and DownloadOpen casts it back.
    const int result = system->CreateSound(reinterpret_cast<const char*>(download), mode, &info, &sound);
    if (result != kOk)
    {
        KeepError(result);
        return nullptr;
    }
    sound->SetMode(kLoopOff);
    return sound;
}

// Returns 0 when there is no kit or the sound cannot be played, and callers take 0 as no channel.
// A sound started during a global pause begins paused, whatever the caller asked for.
AudioKit::ChannelHandle AudioManager::PlaySound(AudioKit::Sound* sound, bool paused)
{
    AudioKit::System* system = GetSystem();
    if (system == nullptr)
        return 0;
    AudioKit::ChannelHandle channel = 0;
    const int result = system->PlaySound(sound, paused || isPaused, &channel);
    if (result != AudioKit::kOk)
    {
        KeepError(result);
        return 0;
    }
    return channel;
}

// Asks the kit whether it knows the sound. ReleaseSound depends on this, so null, or a sound the
// current kit does not know, is ignored.
bool AudioManager::OwnsSound(const AudioKit::Sound* sound)
{
    return sound != nullptr && m_System && m_System->IsSound(sound);
}

void AudioManager::ReleaseSound(AudioKit::Sound* sound)
{
    if (OwnsSound(sound))
        m_System->ReleaseSound(sound);
}

// Mixes one frame's worth of output: by the kit's own timing in normal play, or an exact number of
// samples when a capture frame rate is set.
void AudioManager::MixFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    const int capture = time != nullptr ? time->GetCaptureFramerate() : 0;
    if (capture <= 0)
    {
        // Forgetting the rate makes the next capture start counting at zero, even when it uses the
        // same rate.
        m_CaptureRate = 0;
        m_System->Update();
        return;
    }
    // Exactly rate / N frames per frame, the remainder carried, so the output depends only
    // on the number of frames played.
    if (capture != m_CaptureRate)
    {
        m_CaptureRate = capture;
        m_CaptureFrames = 0;
    }
    const uint64_t rate = static_cast<uint64_t>(GetOutputRate());
    // The difference of two rounded-down totals carries the remainder along. At 44100 samples and
    // 24 frames per second, the totals 0, 1837 and 3675 give 1837 and then 1838 samples.
    const uint64_t before = m_CaptureFrames * rate / static_cast<uint64_t>(capture);
    ++m_CaptureFrames;
    const uint64_t after = m_CaptureFrames * rate / static_cast<uint64_t>(capture);
    m_System->Mix(static_cast<uint32_t>(after - before));
}

void AudioManager::Update()
{
    // The first frame starts the kit when nothing asked for it yet, so that the output covers
    // the whole run.
    if (!m_System)
        GetSystem();
    if (!m_System)
        return;
    // Scheduled starts go first, so that their delays are set before this frame is mixed.
    // Listeners come before the sources, which measure their distance to them.
    ProcessScheduledSources();
    for (AudioListener* listener : std::vector<AudioListener*>(listeners))
        listener->Update();
    // A source may stop (and leave the list) inside its update.
    for (AudioSource* source : std::vector<AudioSource*>(playingSources))
        if (std::find(playingSources.begin(), playingSources.end(), source) != playingSources.end())
            source->Update();
    for (AudioReverbZone* zone : std::vector<AudioReverbZone*>(reverbZones))
        zone->Update();
    MixFrame();
}

void AudioManager::UpdateSystem()
{
    if (!m_System)
        return;
    // A capture frame rate mixes exactly rate / N frames per frame: a wall-clock mix here
    // would make the written output depend on timing.
    const TimeManager* time = GetTimeManagerPtr();
    if (time != nullptr && time->GetCaptureFramerate() > 0)
        return;
    m_System->Update();
}

// Unlike Update, this does not start the kit. The lists are copied and checked as in Update: the
// search compares pointers only, so a source that left the list during the loop is not touched.
void AudioManager::FixedUpdate()
{
    if (!m_System)
        return;
    for (AudioListener* listener : std::vector<AudioListener*>(listeners))
        listener->FixedUpdate();
    for (AudioSource* source : std::vector<AudioSource*>(playingSources))
        if (std::find(playingSources.begin(), playingSources.end(), source) != playingSources.end())
            source->FixedUpdate();
}

// Walks from the object up through its parents. It returns 1, the fixed step, as soon as one of
// them holds a body, and 2, the frame update, otherwise. It does not return 0, which AudioListener
// uses for undecided.
int AudioManager::GetVelocityUpdateMode(Movra::GameObject* gameObject)
{
    // Bodies move in the fixed step, so do the ears and sources under them.
    constexpr int kRigidbodyClassId = 54;
    for (Transform* at = GetTransformOf(gameObject); at != nullptr; at = at->GetParent())
    {
        GameObject* holder = at->GetGameObject();
        if (holder != nullptr && holder->FindComponentDerived(kRigidbodyClassId) != nullptr)
            return 1;
    }
    return 2;
}

// Finds the manager in the engine's table. The dynamic_cast runs only when the table's entry
// differs from the cached one.
AudioManager& GetAudioManager()
{
    Object* inTable = GetManagerFromTable(kAudioManager);
    if (inTable != nullptr)
    {
        if (inTable == g_TableManager)
            return *g_TableManager;
        if (auto* manager = dynamic_cast<AudioManager*>(inTable))
        {
            g_TableManager = manager;
            return *manager;
        }
    }
    // Used while the table holds no audio manager, and made on the first such call. It has its own
    // kit and lists, so nothing started on it carries over to a manager that enters the table
    // later.
    static AudioManager unlisted(kManagerLabel, 0);
    return unlisted;
}

namespace
{
// The engine's one audio interface: every operation forwards to the manager or the clips.
class AudioModuleInterface : public IAudio
{
public:
    void SetPause(bool paused) override { GetAudioManager().SetPause(paused); }
    void FixedUpdate() override { GetAudioManager().FixedUpdate(); }
    void Update() override { GetAudioManager().Update(); }
    void StopVideoTextures() override { BaseVideoTexture::StopVideoTextures(); }
    void UpdateVideoTextures() override
    {
        // The cameras' frames of this frame arrive first, as the capture delegate's would.
        CameraCapture::Controller::DeliverFrames();
        BaseVideoTexture::UpdateVideoTextures();
    }
    void PauseVideoTextures() override { BaseVideoTexture::PauseVideoTextures(); }
    Object* CreateAudioClipFromWebStream(AudioDownload* download, bool is3D, bool stream, bool compressed,
                                         int type) override
    {
        // A clip that cannot be set up is destroyed here, so the caller gets either a usable clip
        // or null.
        auto* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassId, 0, 40, kCreateObjectDefault));
        if (clip == nullptr)
            return nullptr;
        clip->Set3D(is3D);
        if (!clip->InitStream(download, stream, compressed, type))
        {
            DestroyObjectNoChecks(clip);
            return nullptr;
        }
        return clip;
    }
    Object* CreateAudioClipFromMemory(const std::string& path, const uint8_t* bytes, size_t length) override
    {
        auto* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassId, 0, 40, kCreateObjectDefault));
        if (clip == nullptr)
            return nullptr;
        // The clip is named after the last part of the path; the sound data comes from the bytes
        // alone.
        clip->SetName(GetLastPathNameComponent(path).c_str());
        if (!clip->InitFromMemory(bytes, length, true, false, 0, false, 0, 0))
        {
            DestroyObjectNoChecks(clip);
            return nullptr;
        }
        return clip;
    }
    bool IsSupportedDownloadType(const std::string& extension) override
    {
        return AudioClip::IsSupportedDownloadType(extension);
    }
    void AwakeAudioManager(int mode) override { GetAudioManager().OnAfterLoad(mode); }
    void* CreateCustomFilter(Object* behaviour) override
    {
        // The filter crosses the interface as a void pointer. The methods below cast it back to
        // AudioCustomFilter, so only pointers from here or from FindCustomFilter may be passed to
        // them.
        return AudioCustomFilter::ForBehaviour(dynamic_cast<Behaviour*>(behaviour), true);
    }
    void* FindCustomFilter(Object* behaviour) override
    {
        return AudioCustomFilter::ForBehaviour(dynamic_cast<Behaviour*>(behaviour), false);
    }
    void DeleteCustomFilter(Object* behaviour) override
    {
        // Released by instance id, so the object does not have to be a Behaviour.
        if (behaviour != nullptr)
            AudioCustomFilter::ReleaseForBehaviour(behaviour->GetInstanceID());
    }
    void* GetOrCreateCustomFilterUnit(void* filter) override
    {
        return filter ? static_cast<AudioCustomFilter*>(filter)->GetOrCreateUnit() : nullptr;
    }
    void* GetCustomFilterUnit(void* filter) override
    {
        return filter ? static_cast<AudioCustomFilter*>(filter)->GetUnit() : nullptr;
    }
    void SetUnitBypass(void* unit, bool bypass) override
    {
        // The pointer has to be a DSP, such as the two methods above return; null is ignored.
        if (unit != nullptr)
            static_cast<AudioKit::DSP*>(unit)->SetBypass(bypass);
    }
};

AudioModuleInterface& ModuleInterface()
{
    // Made on first use, and at one fixed address, which the clean-up below compares.
    static AudioModuleInterface s_Interface;
    return s_Interface;
}

// The engine's class clean-up: the object itself stays for the process, but nothing reaches
// the audio module through the registry any more.
void CleanupAudioInterface()
{
    // Clears the interface only when it is still this one, so a replacement installed in the
    // meantime stays.
    if (GetAudioInterface() == &ModuleInterface())
        SetAudioInterface(nullptr);
}
} // namespace

namespace AudioModule
{
// Connects the module to the engine: classes first, then the frame hooks, then the interface. A
// second call does nothing, so no class is added twice.
void Register()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The clean-up goes with the manager's registration, so the interface is taken away when the
    // engine cleans up that class.
    AddClassRegistration(AudioManager::kClassId, &RegisterAudioManager, nullptr, nullptr, &CleanupAudioInterface);
    AddClassRegistration(AudioClip::kClassId, &RegisterAudioClip);
    AddClassRegistration(AudioSource::kClassId, &RegisterAudioSource, &InitializeAudioSourceClass);
    AddClassRegistration(AudioListener::kClassId, &RegisterAudioListener, &InitializeAudioListenerClass);
    AudioFilterClasses::Register();
    AddClassRegistration(AudioReverbZone::kClassId, &RegisterAudioReverbZone);
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.audioUpdate = &AudioUpdateHook;
    hooks.audioSetPause = &AudioPauseHook;
    hooks.audioFixedUpdate = &AudioFixedUpdateHook;
    hooks.audioUpdateVideoTextures = &VideoUpdateHook;
    hooks.audioStopVideoTextures = &VideoStopHook;
    hooks.audioSuspendVideoTextures = &VideoSuspendHook;
    RegisterWebCamTextureClass();
    SetAudioInterface(&ModuleInterface());
}
} // namespace AudioModule
