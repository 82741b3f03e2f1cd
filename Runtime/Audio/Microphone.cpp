/*
 * Lists the audio kit's record drivers under unique names and records from one of them into a
 * newly made clip. GetDevices fills the name-to-index map held by the audio manager, FindDevice
 * reads that map, and the index it returns is what Start, End, IsRecording and GetPosition take.
 * None of these functions starts the audio system: they use the one that already exists and
 * otherwise return an empty, false or zero result.
 */
#include "Runtime/Audio/Microphone.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scene/UserAuthorization.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
const uint32_t kMicrophoneAuthorization = 2;
const MemoryLabel kMicrophoneClipLabel = 40;

void ReportError(const char* message, int result)
{
    ErrorString(FormatString("%s. result=%d (%s)", message, result, AudioKit::ErrorText(result)));
}

// Makes an empty mono sound long enough for the whole recording. Both lengthSeconds and frequency
// must be positive, which Start checks first, because they are cast to unsigned below.
AudioKit::Sound* CreateRecordSound(AudioKit::System& system, int device, int lengthSeconds, int frequency)
{
    uint32_t caps = 0;
    int result = system.GetRecordDriverInfo(device, nullptr, &caps);
    if (result != AudioKit::kOk)
    {
        ReportError("Failed to get record driver caps", result);
        return nullptr;
    }
    int format = AudioKit::kFormatPcm16;
    int bytes = 2;
    // The first match wins, so 16-bit is taken whenever the driver reports it. A driver that
    // reports none of these formats keeps the 16-bit defaults set above.
    if (caps & AudioKit::kCapsPcm16)
        format = AudioKit::kFormatPcm16, bytes = 2;
    else if (caps & AudioKit::kCapsPcm8)
        format = AudioKit::kFormatPcm8, bytes = 1;
    else if (caps & AudioKit::kCapsPcm24)
        format = AudioKit::kFormatPcm24, bytes = 3;
    else if (caps & AudioKit::kCapsPcm32)
        format = AudioKit::kFormatPcm32, bytes = 4;
    else if (caps & AudioKit::kCapsPcmFloat)
        format = AudioKit::kFormatPcmFloat, bytes = 4;
    AudioKit::CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = frequency;
    info.format = format;
    // Multiplied in 64 bits so that the limit test sees the true size: 10 seconds at 44100 Hz in
    // 16-bit is 10 * 44100 * 2 = 882000 bytes.
    const uint64_t length = static_cast<uint64_t>(lengthSeconds) * static_cast<uint64_t>(frequency) *
                            static_cast<uint64_t>(bytes);
    // A length whose bytes overflow the kit's 32-bit size is refused rather than wrapped.
    if (length > 0x7FFFFFFFu)
    {
        ReportError("Failed to create sound clip for recording", AudioKit::kErrInvalidParam);
        return nullptr;
    }
    info.length = static_cast<uint32_t>(length);
    AudioKit::Sound* sound = nullptr;
    result = system.CreateSound(nullptr, AudioKit::k2D | AudioKit::kSoftware | AudioKit::kOpenUser, &info, &sound);
    if (result != AudioKit::kOk)
    {
        ReportError("Failed to create sound clip for recording", result);
        return nullptr;
    }
    return sound;
}
} // namespace

namespace Microphone
{
std::vector<std::string> GetDevices()
{
    AudioManager& manager = GetAudioManager();
    // Cleared before the checks below, so a listing that fails or is not authorised leaves no old
    // names to be found.
    manager.microphoneDevices.clear();
    std::vector<std::string> names;
    // Only a running kit is asked; looking up a microphone never starts one.
    AudioKit::System* system = manager.GetExistingSystem();
    int count = 0;
    if (system == nullptr || !HasUserAuthorization(kMicrophoneAuthorization) ||
        system->GetRecordNumDrivers(&count) != AudioKit::kOk || count <= 0)
        return names;
    for (int i = 0; i < count; ++i)
    {
        std::string name;
        system->GetRecordDriverInfo(i, &name, nullptr);
        std::string candidate = name;
        // Tries suffixes until the name is free: drivers "Mic", "Mic 1", "Mic" become "Mic", "Mic
        // 1", "Mic 2", since the third finds both earlier names taken.
        for (int n = 1; manager.microphoneDevices.count(candidate) != 0; ++n)
            candidate = FormatString("%s %i", name.c_str(), n);
        names.push_back(candidate);
        manager.microphoneDevices[candidate] = i;
    }
    return names;
}

// Lists the devices itself only while the map is empty; after that it answers from the last
// listing. A result of 0 means either driver 0 or a name that was not found.
int FindDevice(const std::string& name)
{
    AudioManager& manager = GetAudioManager();
    if (manager.microphoneDevices.empty())
        GetDevices();
    auto it = manager.microphoneDevices.find(name);
    return it != manager.microphoneDevices.end() ? it->second : 0;
}

int32_t Start(int device, bool loop, int lengthSeconds, int frequency)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr || !HasUserAuthorization(kMicrophoneAuthorization))
        return 0;
    if (lengthSeconds <= 0)
    {
        ErrorString("Length of the recording must be greater than zero (0)");
        return 0;
    }
    if (frequency <= 0)
    {
        ErrorString("Frequency must be greater than zero (0)");
        return 0;
    }
    // The clip exists before the sound does, so each failure below has to destroy it before
    // returning 0.
    AudioClip* clip =
        static_cast<AudioClip*>(ProduceObject(AudioClip::kClassId, 0, kMicrophoneClipLabel, kCreateObjectDefault));
    if (clip == nullptr)
        return 0;
    AudioKit::Sound* sound = CreateRecordSound(*system, device, lengthSeconds, frequency);
    if (sound == nullptr)
    {
        DestroyObjectNoChecks(clip);
        return 0;
    }
    const int result = system->RecordStart(device, sound, loop);
    if (result != AudioKit::kOk)
    {
        // The sound is released too, or every failed start would leak it.
        system->ReleaseSound(sound);
        DestroyObjectNoChecks(clip);
        ReportError("Starting Microphone failed", result);
        return 0;
    }
    // Reached only once recording has started; from here on no path in this function releases the
    // sound.
    clip->InitFromSound(sound);
    clip->SetName("Microphone");
    return clip->GetInstanceID();
}

// True means that an audio system was there to be told to stop, not that the device was recording.
bool End(int device)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr)
        return false;
    system->RecordStop(device);
    return true;
}

bool IsRecording(int device)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    bool recording = false;
    if (system != nullptr)
        system->IsRecording(device, &recording);
    return recording;
}

// Also 0 when there is no audio system, so 0 alone does not show that a recording has just begun.
uint32_t GetPosition(int device)
{
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    uint32_t position = 0;
    if (system != nullptr)
        system->GetRecordPosition(device, &position);
    return position;
}
} // namespace Microphone
