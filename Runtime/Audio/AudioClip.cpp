/*
 * Gives a clip its audio kit sound from one of four sources: samples filled by a script, a
 * download, encoded bytes held in memory, or a byte range of a streaming file. The source fields
 * are set first; CalculateMode and BuildCreateInfo turn them into an open request, CreateSound
 * makes the sound, and LoadSound installs it and reads its format back. CreateChannel then plays
 * it, either sharing one sound or keeping a list of stream instances, one for each overlapping
 * play. m_Sound and m_StreamInstances are the shared state, and ReleaseSound empties both before a
 * new source takes over.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StoredValueCheck.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/tressel/Registration.h"

namespace
{
const MemoryLabel kClipLabel = 40; // "BaseObject": run-time-created engine objects

// Builds the value from the highest byte down, so the lowest address holds the least significant
// byte. `bytes` must be 1 to 4.
int32_t ReadSigned(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    // Moves the sample's sign bit up to bit 31 so that the right shift copies it back down. For
    // three bytes FF FF FF, v is 0x00FFFFFF, the shift is 8, and 0xFFFFFF00 shifted back gives -1.
    const int shift = 32 - 8 * bytes;
    return static_cast<int32_t>(v << shift) >> shift;
}

// The inverse of ReadSigned. Callers pass a negative sample cast to unsigned, whose low bytes are
// already the stored form: -2 in two bytes becomes FE FF.
void WriteLe(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// x scaled and truncated toward zero, saturated to the range of the format so that +1.0
// cannot wrap to the most negative value.
int32_t ScaleSaturated(float x, double scale, double limit)
{
    // A NaN passes through clamp unchanged, and converting it to an integer is undefined, so it
    // becomes silence here.
    if (std::isnan(x))
        return 0;
    // Works in double because 2147483647, the 32-bit limit, has no exact float. For 16 bits, +1.0
    // gives 32768 and is held at 32767, while -1.0 gives -32768 and fits.
    const double v = std::trunc(static_cast<double>(x) * scale);
    return static_cast<int32_t>(std::clamp(v, -scale, limit));
}

// Converts count floats into stored samples; false for a format that is not written. 24-bit
// samples are written too, so that a script's data is never dropped without a word.
bool StoreFloats(int format, const float* in, uint8_t* out, uint32_t count)
{
    // `count` is a number of single samples, not frames, and `out` must have room for count times
    // the sample width. Samples are packed without padding, so a 24-bit sample starts every 3
    // bytes.
    switch (format)
    {
    case AudioKit::kFormatPcm8:
        for (uint32_t i = 0; i < count; ++i)
            WriteLe(out + i, static_cast<uint32_t>(ScaleSaturated(in[i], 128.0, 127.0)), 1);
        return true;
    case AudioKit::kFormatPcm16:
        for (uint32_t i = 0; i < count; ++i)
            WriteLe(out + 2 * i, static_cast<uint32_t>(ScaleSaturated(in[i], 32768.0, 32767.0)), 2);
        return true;
    case AudioKit::kFormatPcm24:
        for (uint32_t i = 0; i < count; ++i)
            WriteLe(out + 3 * i, static_cast<uint32_t>(ScaleSaturated(in[i], 8388608.0, 8388607.0)), 3);
        return true;
    case AudioKit::kFormatPcm32:
        for (uint32_t i = 0; i < count; ++i)
            WriteLe(out + 4 * i, static_cast<uint32_t>(ScaleSaturated(in[i], 2147483648.0, 2147483647.0)), 4);
        return true;
    // Float samples are copied as they are: values beyond -1 to 1 are not limited here, unlike in
    // the integer formats.
    case AudioKit::kFormatPcmFloat:
        std::memcpy(out, in, static_cast<size_t>(count) * 4);
        return true;
    default:
        return false;
    }
}

// The inverse of StoreFloats. Dividing by the power of two gives -1.0 up to just under 1.0: the
// 8-bit value 127 reads as 0.9921875 and -128 as -1.0. An unknown format answers false and leaves
// `out` untouched.
bool LoadFloats(int format, const uint8_t* in, float* out, uint32_t count)
{
    switch (format)
    {
    case AudioKit::kFormatPcm8:
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(ReadSigned(in + i, 1)) / 128.0f;
        return true;
    case AudioKit::kFormatPcm16:
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(ReadSigned(in + 2 * i, 2)) / 32768.0f;
        return true;
    case AudioKit::kFormatPcm24:
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(ReadSigned(in + 3 * i, 3)) / 8388608.0f;
        return true;
    // A 32-bit sample and its quotient are exact in double, so the only rounding is the final
    // conversion to float.
    case AudioKit::kFormatPcm32:
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(static_cast<double>(ReadSigned(in + 4 * i, 4)) / 2147483648.0);
        return true;
    case AudioKit::kFormatPcmFloat:
        std::memcpy(out, in, static_cast<size_t>(count) * 4);
        return true;
    default:
        return false;
    }
}
} // namespace

// The order of the calls is the stored layout, so a field moved here can no longer be read from
// existing data. m_Stream must come before the sample bytes, because reading uses it to choose
// between an embedded array and a reference.
template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    // Every writer writes the full layout below, whatever its target: that is what every
    // reader reads.
    transfer.Transfer(m_Format, "m_Format", 16);
    transfer.Transfer(m_Type, "m_Type", 16);
    transfer.Transfer(m_3D, "m_3D", 16);
    transfer.Transfer(m_UseHardware, "m_UseHardware", 16);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", 16);
    // When reading, the old sound goes before the data is replaced, since a sound opened from
    // memory may still be using the bytes in m_AudioData.
    if constexpr (TransferFunction::kIsReading)
    {
        // Stored clips hold encoded bytes: never script samples or a download.
        ReleaseSound();
        m_IsUserClip = false;
        m_IsFedClip = false;
        m_StreamPath.clear();
        const ResourceImage* image = transfer.GetReader().GetResourceImage(2);
        if (m_Stream == 2 && image != nullptr)
        {
            // The bytes stay in the streaming image: only where they are is kept.
            uint32_t size = 0, offset = 0;
            // The reference is stored as two 32-bit values, size first and then offset. Swapping
            // them would still read without an error but point at the wrong bytes.
            transfer.TransferBasicData(size);
            transfer.TransferBasicData(offset);
            m_StreamSize = size;
            m_StreamOffset = offset;
            m_StreamPath = image->path;
            m_AudioData.clear();
        }
        else
            transfer.Transfer(m_AudioData, "m_AudioData");
    }
    else
        transfer.Transfer(m_AudioData, "m_AudioData");
    // The byte array can have any length, so alignment is restored for whatever follows it.
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

AudioClip::AudioClip(MemoryLabel label, int mode) : NamedObject(label, mode) {}

// The sound goes first and the reference to the download last, so the download outlives a sound
// that was made from it.
AudioClip::~AudioClip()
{
    ReleaseSound();
    if (m_Download != nullptr)
        m_Download->Release();
}

// Polled for a clip fed by a download. Each call while the state is not 0 tries LoadSound again,
// so the sound appears on the first call after the download has enough to make one.
bool AudioClip::IsReadyToPlay()
{
    // Without a download there is nothing to wait for: a clip without a sound plays nothing.
    if (m_Download == nullptr || m_LoadState == 0)
        return true;
    if (LoadSound())
    {
        m_LoadState = 0;
        return true;
    }
    // Any state other than 0 keeps the retry alive; 0 would make the next call answer true without
    // a sound.
    m_LoadState = 3;
    return false;
}

// Takes a download as the clip's source. The answer says whether the download was accepted, not
// whether a sound exists yet. A null download is accepted and changes nothing.
bool AudioClip::InitStream(AudioDownload* download, bool stream, bool compressed, int type)
{
    if (download == nullptr)
        return true;
    const std::string url = download->GetUrl();
    const size_t slash = url.find_last_of('/');
    const size_t dot = url.find_last_of('.');
    // A dot counts only after the last slash, so a dot in a folder name is not taken for an
    // extension: "a/b.c/clip" gives an empty string, and "a/Clip.WAV" gives "wav" after lowering.
    std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : url.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A type given by the caller wins; the extension is looked at only for type 0.
    if (type == 0)
        type = GetTypeFromExtension(extension);
    m_Type = type;
    if (type == 0)
    {
        ErrorStringObject(FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.",
                                       url.c_str()),
                          GetInstanceID());
        return false;
    }
    // Streamed types above 21 skip the two refusals below. Everything else passes through them,
    // including downloads that are not streamed.
    if (!(stream && type > 21))
    {
        // These four codes are the tracker types of GetTypeFromExtension: 10 it, 12 mod, 17 s3m
        // and 21 xm. They are accepted when `stream` is false, as CreateSound then waits for the
        // whole download.
        if (stream && (type == 10 || type == 12 || type == 17 || type == 21))
        {
            ErrorStringObject("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully "
                              "downloaded before they can play.",
                              GetInstanceID());
            return false;
        }
        // Type 14, the code for "ogg", is refused with or without streaming, which agrees with
        // IsSupportedDownloadType.
        if (type == 14)
        {
            ErrorStringObject(FormatString("Streaming of '%s' on this platform is not supported", extension.c_str()),
                              GetInstanceID());
            return false;
        }
    }
    if (m_Download != nullptr)
        m_Download->Release();
    download->Retain();
    m_Download = download;
    m_IsFedClip = true;
    m_IsUserClip = false;
    m_StreamPath.clear();
    m_DownloadStream = stream;
    m_DownloadCompressed = compressed;
    // The result is ignored on purpose of the flow: a download that is not streamed makes no sound
    // until it is done, and that is not a failure.
    LoadSound();
    return true;
}

// Makes a clip whose samples come from script. The arguments are checked before the object is
// produced, so a bad one throws without leaving a half-made clip behind.
AudioClip* AudioClip::Create(const std::string& name, int lengthSamples, int channels, int frequency, bool is3D,
                             bool stream)
{
    if (lengthSamples <= 0)
        throw std::invalid_argument("Length of created clip must be larger than 0");
    if (channels <= 0)
        throw std::invalid_argument("Number of channels in created clip must be greater than 0");
    if (frequency <= 0)
        throw std::invalid_argument("Frequency in created clip must be greater than 0");
    AudioClip* clip = static_cast<AudioClip*>(ProduceObject(kClassId, 0, kClipLabel, kCreateObjectDefault));
    if (clip == nullptr)
        throw std::runtime_error("AudioClip cannot be produced");
    clip->InitUserClip(name, lengthSamples, channels, frequency, is3D, stream);
    return clip;
}

// Read the sound through this method before using it, not through m_Sound directly. After a
// restart the answer is null until something such as LoadSound or CreateChannel sets a new sound.
AudioKit::Sound* AudioClip::GetSound()
{
    // A restarted or closed kit took its sounds with it.
    if (m_Sound != nullptr && !GetAudioManager().OwnsSound(m_Sound))
        m_Sound = nullptr;
    return m_Sound;
}

// Turns this object into a script-filled clip of 32-bit float samples. The fields are set before
// the sound is created because the kit may call the reader, which gets back to this clip, during
// the creation itself.
bool AudioClip::InitUserClip(const std::string& name, int lengthSamples, int channels, int frequency, bool is3D,
                             bool stream)
{
    ReleaseSound();
    m_IsUserClip = true;
    m_UserLengthSamples = lengthSamples;
    m_UserStream = stream;
    m_Channels = channels;
    m_Frequency = frequency;
    m_3D = is3D;
    m_Format = AudioKit::kFormatPcmFloat;
    m_BitsPerSample = 32;
    SetName(name.c_str());
    // Must run before the request is built: a callback is handed to the kit only when its script
    // method was found.
    FindManagedCallbacks();
    // Sizes that are not positive leave a clip with its name and fields but no sound, and the
    // answer is still true.
    if (lengthSamples <= 0 || channels <= 0 || frequency <= 0)
        return true;
    AudioKit::CreateInfo info;
    if (m_PcmReaderMethod != nullptr)
        info.pcmReadCallback = &AudioClip::PCMReadCallback;
    if (m_PcmSetPositionMethod != nullptr)
        info.pcmSetPositionCallback = &AudioClip::PCMSetPositionCallback;
    // The length is in bytes: 2 channels of 44100 frames at 4 bytes a sample give 352800.
    info.length = static_cast<uint32_t>(channels) * static_cast<uint32_t>(lengthSamples) * 4u;
    info.channels = channels;
    info.defaultFrequency = frequency;
    info.format = m_Format;
    // This pointer is how the static callbacks find their clip again, through ClipOfSound.
    info.userData = this;
    // A streamed clip's reader is asked block by block while it plays; otherwise it fills the
    // whole clip now.
    const uint32_t mode = AudioKit::kLoopNormal | AudioKit::kSoftware | AudioKit::kOpenUser |
                          (is3D ? AudioKit::k3D : AudioKit::k2D) | (stream ? uint32_t(AudioKit::kCreateStream) : 0u);
    m_Sound = GetAudioManager().CreateSound(name.c_str(), info, mode);
    if (m_Sound != nullptr)
    {
        m_LoadState = 0;
        // Channel 0 marks the instance as free, so the first CreateChannel call can take this
        // sound instead of opening a second one.
        if (stream)
            m_StreamInstances.push_back({m_Sound, 0, 0});
    }
    return true;
}

namespace
{
// The reader's buffer from the shared script arrays, cleared first, so a clip whose managed
// side fills nothing reads silence, not the samples another clip left in the shared array.
ScriptingArrayPtr ScriptPcmArray(int count)
{
    // The array is shared between clips, so its contents hold only until the next request; the
    // caller copies them out before returning.
    auto array = static_cast<ScriptingArrayPtr>(GetAudioManager().GetScriptBuffers().GetPCMArray(count));
    if (count > 0)
        std::memset(ScriptApi::ArrayElementAddress(array, 0, sizeof(float)), 0, static_cast<size_t>(count) * sizeof(float));
    return array;
}

// Attaches the calling thread to the run time for one callback (a thread already attached
// stays as it was).
class ScriptCallbackThread
{
public:
    // Ends in one of three states: already attached, with neither flag set; attached here, with
    // m_Attached set; or failed, with m_Failed set. Only the second needs undoing.
    ScriptCallbackThread()
    {
        if (ScriptApi::CurrentThreadIsAttached())
            return;
        m_Attached = ScriptApi::AttachCurrentThread(ScriptApi::GetDomain()) != nullptr;
        if (m_Attached)
            return;
        m_Failed = true;
        // The flag is shared by all callbacks, so the message appears once and not for every block
        // of sound.
        static bool s_Logged = false;
        if (!s_Logged)
            ErrorString("A clip's sample callback was skipped: its thread could not attach to the script run time");
        s_Logged = true;
    }
    // The script may run on this thread.
    bool Usable() const { return !m_Failed; }
    ~ScriptCallbackThread()
    {
        // Detaching a thread that was attached before would take the run time away from code
        // further up its stack.
        if (m_Attached)
            ScriptApi::DetachCurrentThread();
    }
    ScriptCallbackThread(const ScriptCallbackThread&) = delete;
    ScriptCallbackThread& operator=(const ScriptCallbackThread&) = delete;

private:
    bool m_Attached = false;
    bool m_Failed = false;
};

// Null when the sound is null or carries no user data, as a sound does before a clip has claimed
// it.
AudioClip* ClipOfSound(AudioKit::Sound* sound)
{
    return sound != nullptr ? static_cast<AudioClip*>(sound->UserData()) : nullptr;
}
} // namespace

// Looks up the two script methods that feed a clip. Both are cleared first, so a clip without a
// managed wrapper ends with no callbacks rather than stale ones.
void AudioClip::FindManagedCallbacks()
{
    m_PcmReaderMethod = nullptr;
    m_PcmSetPositionMethod = nullptr;
    ScriptingObjectPtr managed = GetScriptingWrapper(this);
    if (managed == nullptr)
        return;
    ScriptingClassPtr klass = ScriptApi::FindClass("MovraEngine.dll", "MovraEngine", "AudioClip");
    if (klass == nullptr)
        return;
    m_PcmReaderMethod = ScriptApi::FindMethod(klass, "InvokePCMReaderCallback_Internal", 1).method;
    m_PcmSetPositionMethod = ScriptApi::FindMethod(klass, "InvokePCMSetPositionCallback_Internal", 1).method;
}

// Fills the kit's buffer by letting the script write into a managed array and copying that over.
// It answers kOk on every path, so a missing script or an exception leaves the buffer as the kit
// passed it and does not report an error to the kit.
int AudioClip::PCMReadCallback(AudioKit::Sound* sound, void* buffer, uint32_t bytes)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr || clip->m_PcmReaderMethod == nullptr || buffer == nullptr)
        return AudioKit::kOk;
    // Comes before any managed object is touched, and as the first local here that needs cleaning
    // up it is destroyed last, so the thread stays attached for the whole call.
    ScriptCallbackThread thread;
    ScriptingObjectPtr managed = thread.Usable() ? GetScriptingWrapper(clip) : nullptr;
    if (managed == nullptr)
        return AudioKit::kOk;
    // The kit counts bytes and the script counts floats: 4096 bytes ask for 1024 samples, over all
    // channels together.
    const int count = static_cast<int>(bytes / sizeof(float));
    ScriptingArrayPtr array = ScriptPcmArray(count);
    ScriptingArguments arguments;
    arguments.AddObject(array);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodHandle method;
    method.method = static_cast<tressel::Method*>(clip->m_PcmReaderMethod);
    ScriptApi::InvokeMethod(method, managed, &arguments, &exception, false);
    // After an exception the array may be only partly filled, so nothing of it is copied.
    if (exception != nullptr)
    {
        LogScriptingException(exception, clip->GetInstanceID(), "");
        return AudioKit::kOk;
    }
    if (count > 0)
        std::memcpy(buffer, ScriptApi::ArrayElementAddress(array, 0, sizeof(float)),
                    static_cast<size_t>(count) * sizeof(float));
    return AudioKit::kOk;
}

// Tells the script that the play position moved, so that its next block can start there. It
// follows the same steps as PCMReadCallback, with the position as the one argument and nothing to
// copy back.
int AudioClip::PCMSetPositionCallback(AudioKit::Sound* sound, int, uint32_t position, int)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr || clip->m_PcmSetPositionMethod == nullptr)
        return AudioKit::kOk;
    ScriptCallbackThread thread;
    ScriptingObjectPtr managed = thread.Usable() ? GetScriptingWrapper(clip) : nullptr;
    if (managed == nullptr)
        return AudioKit::kOk;
    ScriptingArguments arguments;
    arguments.AddInt(static_cast<int32_t>(position));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodHandle method;
    method.method = static_cast<tressel::Method*>(clip->m_PcmSetPositionMethod);
    ScriptApi::InvokeMethod(method, managed, &arguments, &exception, false);
    if (exception != nullptr)
        LogScriptingException(exception, clip->GetInstanceID(), "");
    return AudioKit::kOk;
}

// Takes over a sound made elsewhere; from here on ReleaseSound releases it with the clip. A null
// sound leaves the clip empty, and the answer is true either way.
bool AudioClip::InitFromSound(AudioKit::Sound* sound)
{
    ReleaseSound();
    m_Sound = sound;
    m_LoadState = 0;
    // Goes through GetSound, so a sound the manager does not own is dropped here and no format is
    // read from it.
    ReadFormat();
    if (sound != nullptr)
        sound->SetUserData(this);
    return true;
}

// Copies the kit's view of the open sound into the clip. SetData and GetData compute their byte
// offsets from these fields, so they must match the sound that is loaded.
void AudioClip::ReadFormat()
{
    AudioKit::Sound* sound = GetSound();
    if (sound == nullptr)
        return;
    // Type and format are filled in only when still 0, so a stored or requested code is kept; the
    // fields below always take the sound's own values.
    if (m_Type == 0)
        m_Type = sound->Type();
    if (m_Format == 0)
        m_Format = sound->Format();
    m_Channels = sound->Channels();
    m_BitsPerSample = sound->Bits();
    m_Frequency = static_cast<int32_t>(sound->DefaultFrequency());
    m_3D = (sound->Mode() & AudioKit::k3D) != 0;
}

// Frees the clip's sounds and leaves m_Sound null and the instance list empty. It may be called
// again at once, as it then finds nothing to do.
void AudioClip::ReleaseSound()
{
    AudioManager& manager = GetAudioManager();
    // m_Sound may also be listed as an instance, so it is released by itself only when the list is
    // empty; otherwise the same sound would be released twice.
    if (!m_StreamInstances.empty())
    {
        for (const StreamInstance& instance : m_StreamInstances)
        {
            // The channel is stopped before its sound is released. Without a running system there
            // is no channel to stop.
            if (AudioKit::System* system = manager.GetExistingSystem(); system != nullptr && instance.channel != 0)
                system->Stop(instance.channel);
            manager.ReleaseSound(instance.sound);
        }
        m_StreamInstances.clear();
    }
    else if (m_Sound != nullptr)
        manager.ReleaseSound(m_Sound);
    m_Sound = nullptr;
}

// Picks the open flags from the source, tested in a fixed order: download, script, streaming file,
// then bytes in memory. CreateSound and LoadSound both call it and must see the same fields, or a
// stream could be treated as a sample.
uint32_t AudioClip::CalculateMode() const
{
    using namespace AudioKit;
    const uint32_t base = kLoopNormal | kSoftware | kMpegSearch | kCustom3DRolloff | (m_3D ? k3D : k2D);
    uint32_t mode;
    if (m_IsFedClip)
        mode = base | kCreateStream;
    else if (m_IsUserClip)
        mode = base | kOpenUser | (m_UserStream ? uint32_t(kCreateStream) : 0u);
    else if (!m_StreamPath.empty())
        mode = base | kCreateStream;
    else if (m_Stream != 1 && m_Stream != 2)
        mode = base | kOpenMemory;
    else
    {
        // Reached only for in-memory bytes with m_Stream 1 or 2. Type 13 is in the list and
        // becomes a compressed sample; type 14 is not and becomes a stream that reads from
        // m_AudioData.
        const int t = m_Type;
        const bool compressed = t == 2 || t == 10 || t == 12 || t == 13 || t == 17 || t == 20 || t == 21 || t == 22;
        mode = base | (compressed ? kCreateCompressedSample : kCreateStream) | kOpenMemory;
    }
    // Adds kAccurateTime for mp2/mp3 (13) and the four tracker types, whatever the source.
    if (m_Type == 10 || m_Type == 12 || m_Type == 13 || m_Type == 17 || m_Type == 21)
        mode |= kAccurateTime;
    return mode;
}

// Builds the request that goes with CalculateMode. What `length` counts depends on the source: the
// encoded bytes in memory, the decoded bytes of a script clip, or the size of the range in a
// streaming file.
AudioKit::CreateInfo AudioClip::BuildCreateInfo()
{
    AudioKit::CreateInfo info;
    info.suggestedSoundType = m_Type;
    info.format = m_Format;
    info.length = static_cast<uint32_t>(m_AudioData.size());
    info.defaultFrequency = m_Frequency;
    info.channels = m_Channels;
    info.userData = this;
    if (m_IsUserClip)
    {
        info.length = static_cast<uint32_t>(m_Channels) * static_cast<uint32_t>(m_UserLengthSamples) * 4u;
        if (m_PcmReaderMethod != nullptr)
            info.pcmReadCallback = &AudioClip::PCMReadCallback;
        if (m_PcmSetPositionMethod != nullptr)
            info.pcmSetPositionCallback = &AudioClip::PCMSetPositionCallback;
    }
    else if (!m_StreamPath.empty())
    {
        // The clip is one range inside a larger file, so both size and offset are needed to open
        // it.
        info.length = static_cast<uint32_t>(m_StreamSize);
        info.fileOffset = m_StreamOffset;
    }
    return info;
}

// Makes a new sound and returns it without storing it in m_Sound, so CreateChannel can also use it
// to open further instances. Null means there is no source data yet or the kit refused it.
AudioKit::Sound* AudioClip::CreateSound()
{
    AudioManager& manager = GetAudioManager();
    if (m_IsFedClip)
    {
        // A streamed download may be opened while it is still arriving; any other must be
        // complete.
        if (m_Download == nullptr || (!m_DownloadStream && !m_Download->IsDone()))
            return nullptr;
        return manager.CreateSoundFromDownload(m_Download, m_3D, m_Type, m_Format, m_Frequency, m_Channels,
                                               m_DownloadStream, m_DownloadCompressed);
    }
    const uint32_t mode = CalculateMode();
    AudioKit::CreateInfo info = BuildCreateInfo();
    if (m_IsUserClip)
        return manager.CreateSound(GetName(), info, mode, m_UseHardware);
    if (!m_StreamPath.empty())
        return manager.CreateSound(m_StreamPath.c_str(), info, mode, m_UseHardware);
    if (m_AudioData.empty())
        return nullptr;
    // With kOpenMemory the name argument carries the address of the bytes, not a path. A stream
    // keeps reading from that address, which is why the bytes are freed below only for a sound
    // that is not a stream.
    AudioKit::Sound* sound =
        manager.CreateSound(reinterpret_cast<const char*>(m_AudioData.data()), info, mode, m_UseHardware);
    // A sample holds its own copy of the decoded data: the encoded bytes can go. Reload
    // then reads them from the clip's file again.
    if (sound != nullptr && !(mode & AudioKit::kCreateStream) && m_KeepDataAfterLoad == false)
        std::vector<uint8_t>().swap(m_AudioData);
    return sound;
}

// Replaces whatever sound the clip has. The old one is released first, so after a failure the clip
// has no sound at all. True can also leave m_Sound null, in the hardware stream case at the end.
bool AudioClip::LoadSound()
{
    ReleaseSound();
    AudioKit::Sound* sound = CreateSound();
    if (sound == nullptr)
        return false;
    m_Sound = sound;
    m_LoadState = 0;
    const uint32_t mode = CalculateMode();
    // Streamed downloads and hardware streams stay out of the list because CreateChannel replaces
    // their single sound on each play.
    if ((mode & AudioKit::kCreateStream) && !m_UseHardware && !m_DownloadStream)
        m_StreamInstances.push_back({sound, 0, 0});
    // Has to happen before the release below: a hardware stream is open only for this moment, and
    // its channels, bits and frequency are read from it now.
    ReadFormat();
    if (m_UseHardware && (mode & AudioKit::kCreateStream))
    {
        // A hardware stream is opened afresh for each play; the clip stays loaded.
        GetAudioManager().ReleaseSound(m_Sound);
        m_Sound = nullptr;
    }
    return true;
}

// Loads the sound again from whatever source is still at hand: the bytes or file range first, then
// the clip's own file on disk.
void AudioClip::Reload()
{
    if (!m_AudioData.empty() || !m_StreamPath.empty())
    {
        LoadSound();
        return;
    }
    // A decoded sample freed its bytes: the clip reads itself again from its file, which
    // loads the sound in its after-load step. A clip made at run time has no file.
    if (m_IsUserClip)
        return;
    if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->ReloadFromDisk(this);
}

// Brings the stored codes into known ranges before they reach the kit. OnAfterLoad skips it for
// script and download clips, whose values do not come from a record.
void AudioClip::CheckStoredFields()
{
    // Codes outside the kit's lists come only from a damaged record; 0 lets the kit find the
    // type and format from the bytes, and load mode 0 is what any other value is read as.
    const StoredValueCheck check(*this);
    check.Within(m_Format, AudioKit::kFormatNone, AudioKit::kFormatPcmFloat, "m_Format", AudioKit::kFormatNone);
    switch (m_Type)
    {
    case 0: case 2: case 10: case 12: case 13: case 14: case 16: case 17: case 20: case 21: case 22: case 24:
        break;
    default:
        check.Report("m_Type", std::to_string(m_Type), "be a sound type code of the audio kit", "0 is used instead");
        m_Type = 0;
        break;
    }
    check.Within(m_Stream, 0, 2, "m_Stream", 0);
}

void AudioClip::OnAfterLoad(int mode)
{
    // Every load wakes the clip here, a threaded one without the consistency step.
    if (!m_IsUserClip && !m_IsFedClip)
        CheckStoredFields();
    // A clip integrated from a loading thread loads its sound here too, on the main thread:
    // the kit's objects are not shared with the loading threads.
    if ((mode & 2) != 0 && m_LoadState == 0)
        return;
    // The size the record claims, in memory or in the streaming file. It separates a clip that
    // never had data from one whose data could not be opened.
    const size_t stored = m_StreamPath.empty() ? m_AudioData.size() : static_cast<size_t>(m_StreamSize);
    // LoadSound runs first in this condition, so it is always tried. A failure stays quiet for
    // script and download clips, for empty clips, and when no audio system exists to open
    // anything.
    if (LoadSound() || m_IsUserClip || m_IsFedClip || stored == 0 || GetAudioManager().GetExistingSystem() == nullptr)
        return;
    // The kit refused the stored bytes: said here once, as the clip otherwise stays silent.
    const std::string& reason = GetAudioManager().lastErrorText;
    StoredValueCheck(*this).Report("m_AudioData", FormatString("%zu bytes", stored),
                                   "hold a sound the audio kit can open" +
                                       (reason.empty() ? std::string() : " (" + reason + ")"),
                                   "the clip has no sound");
}

// Loads a clip from a caller's encoded bytes. They are copied, so the caller may free its buffer
// afterwards.
bool AudioClip::InitFromMemory(const uint8_t* bytes, size_t size, bool is3D, bool hardware, int stream, bool fed,
                               int type, int format)
{
    m_IsFedClip = fed;
    m_IsUserClip = false;
    m_StreamPath.clear();
    m_Stream = stream;
    m_3D = is3D;
    m_UseHardware = hardware;
    m_Type = type;
    m_Format = format;
    // A null pointer counts as size 0 whatever `size` says, which leaves the clip without data.
    m_AudioData.assign(bytes, bytes + (bytes != nullptr ? size : 0));
    // Stops CreateSound from freeing the bytes, so Reload can use them again; a clip made this way
    // may have no file to be read from.
    m_KeepDataAfterLoad = true;
    return LoadSound();
}

// Only stores the bytes and drops the old sound; nothing is opened until LoadSound or Reload runs.
void AudioClip::SetStoredData(std::vector<uint8_t> bytes, int stream, int type, bool is3D)
{
    ReleaseSound();
    m_IsUserClip = false;
    m_IsFedClip = false;
    m_StreamPath.clear();
    m_AudioData = std::move(bytes);
    m_Stream = stream;
    m_Type = type;
    m_3D = is3D;
}

// Points the clip at a range of a file, the same state that Transfer leaves for a clip kept in a
// streaming image. m_AudioData is emptied, since the bytes are read from the file.
bool AudioClip::InitFromResourceFile(const std::string& path, uint64_t offset, uint64_t size, bool is3D, int type)
{
    ReleaseSound();
    m_IsUserClip = false;
    m_IsFedClip = false;
    m_StreamPath = path;
    m_StreamOffset = offset;
    m_StreamSize = size;
    m_Stream = 2;
    m_3D = is3D;
    m_Type = type;
    m_AudioData.clear();
    return LoadSound();
}

// Changes the sound and the channels of the stream instances that have one. m_3D is kept as well,
// because CreateChannel applies it to every channel it starts.
void AudioClip::Set3D(bool is3D)
{
    m_3D = is3D;
    const uint32_t mode = is3D ? AudioKit::k3D : AudioKit::k2D;
    if (AudioKit::Sound* sound = GetSound())
        sound->SetMode(mode);
    if (AudioKit::System* system = GetAudioManager().GetExistingSystem())
        for (const StreamInstance& instance : m_StreamInstances)
            if (instance.channel != 0)
                system->SetMode(instance.channel, mode);
}

// Expects the extension without its dot, in any case: "MP3" gives 13. 0 means unknown, which
// InitStream reports as an error. The codes are the same ones CalculateMode tests, so the lists
// must change together.
int AudioClip::GetTypeFromExtension(const std::string& extension)
{
    std::string e = extension;
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (e == "ogg")
        return 14;
    if (e == "mp2" || e == "mp3")
        return 13;
    if (e == "wav")
        return 20;
    if (e == "it")
        return 10;
    if (e == "xm")
        return 21;
    if (e == "s3m")
        return 17;
    if (e == "mod")
        return 12;
    return 0;
}

// Asks ahead what InitStream would refuse by extension: unknown types and type 14.
bool AudioClip::IsSupportedDownloadType(const std::string& extension)
{
    const int type = GetTypeFromExtension(extension);
    return type != 0 && type != 14;
}

// Starts the clip on a new channel for `source`, or answers 0 when no system, sound or channel is
// available. A sample shares one sound between plays. A download or hardware stream reopens its
// one sound. Other streams need a sound for each overlapping play, so the list grows with them:
// two plays at once use two instances, and a third play after one has ended reuses that one.
AudioKit::ChannelHandle AudioClip::CreateChannel(AudioSource* source)
{
    AudioManager& manager = GetAudioManager();
    AudioKit::System* system = manager.GetExistingSystem();
    if (system == nullptr)
        return 0;
    AudioKit::ChannelHandle channel = 0;
    // The owner is kept as an instance id and not a pointer, so a source destroyed in the meantime
    // is simply not found later.
    const int32_t owner = source != nullptr ? source->GetInstanceID() : 0;
    if (!IsStreamedMode())
    {
        AudioKit::Sound* sound = GetSound();
        if (sound == nullptr)
            return 0;
        channel = manager.PlaySound(sound, true);
    }
    else if (m_DownloadStream || m_UseHardware)
    {
        // One stream of a download or of the hardware decoder plays at a time: a new play
        // replaces the sound of the last.
        if (m_Sound != nullptr)
            manager.ReleaseSound(m_Sound);
        m_Sound = CreateSound();
        if (m_Sound == nullptr)
            return 0;
        channel = manager.PlaySound(m_Sound, true);
    }
    else
    {
        // Reuse an instance whose channel ended, else open another.
        for (StreamInstance& instance : m_StreamInstances)
        {
            // A paused channel counts as busy, since its source may resume it. When a status call
            // fails the channel is taken as ended.
            bool playing = false, paused = false;
            if (instance.channel != 0 &&
                ((system->IsPlaying(instance.channel, &playing) == AudioKit::kOk && playing) ||
                 (system->GetPaused(instance.channel, &paused) == AudioKit::kOk && paused)))
                continue;
            // After a restart of the kit the listed sounds may be gone; playing one would use a
            // dead pointer.
            if (!manager.OwnsSound(instance.sound))
                continue;
            if (instance.channel != 0)
            {
                // The source still holding the ended channel forgets it before the sound moves on.
                AudioSource* holder = AudioSource::FromChannel(instance.channel);
                // The channel may no longer lead to its source, so the owner id recorded at the
                // last play is tried next.
                if (holder == nullptr)
                    holder = dynamic_cast<AudioSource*>(FindObjectByInstanceId(instance.owner));
                if (holder != nullptr)
                    holder->OnChannelEnded(instance.channel);
            }
            m_Sound = instance.sound;
            channel = manager.PlaySound(instance.sound, true);
            // Stored even when it is 0: the instance is then marked free, and the loop goes on to
            // the next one.
            instance.channel = channel;
            instance.owner = owner;
            if (channel != 0)
                break;
        }
        // Every instance is busy or unusable, so another sound is opened on the same source.
        if (channel == 0)
        {
            AudioKit::Sound* sound = CreateSound();
            if (sound == nullptr)
                return 0;
            m_Sound = sound;
            channel = manager.PlaySound(sound, true);
            if (channel != 0)
                m_StreamInstances.push_back({sound, channel, owner});
        }
    }
    // Sets the mode on the channel itself, so a stream instance reused after Set3D plays with the
    // current setting.
    if (channel != 0)
        system->SetMode(channel, m_3D ? AudioKit::k3D : AudioKit::k2D);
    return channel;
}

// Counts frames, one for all channels together: a second of stereo at 44100 Hz is 44100, not
// 88200.
uint32_t AudioClip::GetSampleCount()
{
    AudioKit::Sound* sound = GetSound();
    return sound != nullptr ? sound->LengthFrames() : 0;
}

// In seconds, from the kit's whole milliseconds: 2500 gives 2.5. Use GetSampleCount where an exact
// length matters.
float AudioClip::GetLength()
{
    AudioKit::Sound* sound = GetSound();
    return sound != nullptr ? static_cast<float>(sound->LengthMs()) / 1000.0f : 0.0f;
}

// Writes interleaved floats into a loaded sample, starting at a frame offset. `data` must hold
// frames times channels values. What runs past the end is cut off, not wrapped as in GetData.
void AudioClip::SetData(const float* data, int frames, int offsetFrames)
{
    AudioKit::Sound* sound = GetSound();
    if (sound == nullptr || data == nullptr || frames <= 0 || offsetFrames < 0)
        return;
    if (sound->Mode() & AudioKit::kCreateStream)
    {
        ErrorStringObject("Cannot set data on streamed sample", GetInstanceID());
        return;
    }
    const int64_t total = GetSampleCount();
    // Added in 64 bits because two large ints could overflow. With 1000 frames in the clip, offset
    // 900 and 200 frames, 100 are reported as discarded and 100 are written.
    if (static_cast<int64_t>(offsetFrames) + frames > total)
    {
        WarningString(FormatString("Data too long to fit the audioclip: %s. %i sample(s) discarded", GetName(),
                                   static_cast<int>(static_cast<int64_t>(offsetFrames) + frames - total)));
        frames = static_cast<int>(std::max<int64_t>(0, total - offsetFrames));
    }
    if (frames <= 0)
        return;
    // Bytes per stored sample: 16 bits give 2, 24 bits give 3. It can be 0 when no bit depth is
    // known, hence the check before the divisions below.
    const uint32_t b = static_cast<uint32_t>(m_BitsPerSample / 8);
    const uint32_t channels = static_cast<uint32_t>(m_Channels);
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    // Offset and size are in bytes: frame 100 of a 16-bit stereo clip is at 100 * 2 * 2 = 400. The
    // locked range can come back in two parts, the second being null when one part is enough.
    const int result = sound->Lock(static_cast<uint32_t>(offsetFrames) * channels * b,
                                   static_cast<uint32_t>(frames) * channels * b, &p1, &l1, &p2, &l2);
    if (result != AudioKit::kOk)
    {
        ErrorString(AudioKit::ErrorText(result));
        return;
    }
    if (b > 0)
    {
        // Counts of single samples in each part, so n1 is also where the second part begins in
        // `data`.
        const uint32_t n1 = l1 / b;
        const uint32_t n2 = l2 / b;
        if (StoreFloats(m_Format, data, p1, n1) && p2 != nullptr)
            StoreFloats(m_Format, data + n1, p2, n2);
    }
    // Runs after every successful lock, even when the format could not be written.
    sound->Unlock();
}

// Copies interleaved floats out of a loaded sample. `out` must hold frames times channels values;
// what is not read stays as the caller left it.
void AudioClip::GetData(float* out, int frames, int offsetFrames)
{
    AudioKit::Sound* sound = GetSound();
    if (sound == nullptr || out == nullptr || frames <= 0 || offsetFrames < 0)
        return;
    if (sound->Mode() & AudioKit::kCreateStream)
    {
        ErrorStringObject("Cannot get data from streamed sample", GetInstanceID());
        return;
    }
    // The count is limited to the whole clip and not to what lies after the offset, because the
    // read may wrap. With 1000 frames, offset 900 and 200 frames, the last 100 are followed by the
    // first 100.
    const uint32_t total = GetSampleCount();
    if (total < static_cast<uint32_t>(frames))
    {
        WarningString(
            FormatString("Data longer than the AudioClip: %s. %i sample(s) copied", GetName(), static_cast<int>(total)));
        frames = static_cast<int>(total);
    }
    if (frames <= 0)
        return;
    const uint32_t b = static_cast<uint32_t>(m_BitsPerSample / 8);
    const uint32_t channels = static_cast<uint32_t>(m_Channels);
    // An offset past the end wraps, as the ring of a recording does.
    const uint32_t offset = static_cast<uint32_t>(offsetFrames) % std::max<uint32_t>(total, 1);
    const uint32_t wanted = static_cast<uint32_t>(frames) * channels * b;
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    const int result = sound->Lock(offset * channels * b, wanted, &p1, &l1, &p2, &l2);
    if (result != AudioKit::kOk)
    {
        ErrorString(AudioKit::ErrorText(result));
        return;
    }
    if (b > 0)
    {
        // One part means the range did not wrap, and it fills `out` from the start.
        if (p2 == nullptr)
        {
            if (!LoadFloats(m_Format, p1, out, l1 / b))
                ErrorString("Conversion from this format NOT supported");
        }
        else if (l1 + l2 > wanted)
            WarningString(FormatString("Array can not hold the number of samples (%d)",
                                       static_cast<int>(l1 + l2 - wanted)));
        else
        {
            if (!LoadFloats(m_Format, p1, out, l1 / b))
                ErrorString("Conversion from this format NOT supported");
            // The second part continues right after the l1 / b samples of the first, so the
            // wrapped range reads as one run.
            if (!LoadFloats(m_Format, p2, out + l1 / b, l2 / b))
                ErrorString("Conversion from this format NOT supported");
        }
    }
    sound->Unlock();
}
