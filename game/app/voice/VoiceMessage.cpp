/*
 * Records voice from the microphone, encodes it for sending, and decodes and plays voice that was
 * received, with Lua driving both directions. StartRecording fills a microphone clip that
 * GetInputLevel samples while it runs; StopRecording copies it out, encodes it and tells the Lua
 * event table through BeginEvent and CallEvent. PlayVoice decodes bytes and passes the samples to
 * PlaySamples, which scales them by levels fetched from Lua. Clips and the audio source are kept
 * as instance IDs and looked up at each use, so an object that has gone shows up as null.
 * RegisterVoiceMessage exposes all this to Lua.
 */
#include "game/app/voice/VoiceMessage.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Microphone.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Scene/AddComponent.h"
#include "game/app/AppLog.h"
#include "game/app/voice/VoicePaths.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaEntry.h"
#include "game/lua/LuaException.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/native/NativeFiles.h"
#include "game/lua/native/VoiceCodecBridge.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
namespace fs = std::filesystem;
using Floats = tressel::ArrayOf<float>;

const char* const kPlaybackClipName = "VoiceMessagePlayback";
// Global Lua function called without arguments before a message plays; it returns gain, maximum
// and minimum in that order.
const char* const kLevelsFunction = "VoicePlaybackLevels";

// The source and playClip IDs are not registered as fields here; they are used from the C++ side
// alone.
tressel::ClassDef<VoiceMessage> s_VoiceMessageClass("Game.dll", "", "VoiceMessage",
                                                    [](tressel::ClassBuilder<VoiceMessage>& c)
                                                    {
                                                        c.Field("recording", &VoiceMessage::recording);
                                                        c.Field("micClip", &VoiceMessage::micClip);
                                                        c.Field("gain", &VoiceMessage::gain);
                                                        c.Field("maximum", &VoiceMessage::maximum);
                                                        c.Field("minimum", &VoiceMessage::minimum);
                                                        c.Field("eventTable", &VoiceMessage::eventTable);
                                                    });

// A nil string becomes an empty one, so the callers need no null test of their own.
std::string VoiceText(tressel::String* value) { return value != nullptr ? tressel::StringToUtf8(value) : std::string(); }

// The device name as the microphone takes it: empty and nil mean the default device.
int VoiceDevice(tressel::String* device) { return Microphone::FindDevice(VoiceText(device)); }

// Resolves an instance ID to a live object. ID 0, an ID whose object is gone and an object of
// another type all give null, so callers test the result instead of the ID.
template <class T>
T* VoiceObject(int32_t id)
{
    return id != 0 ? dynamic_cast<T*>(FindObjectByInstanceId(id)) : nullptr;
}

// Accepts 0 and IDs of clips already gone, which lets callers destroy without checking first.
void DestroyVoiceClip(int32_t id)
{
    if (AudioClip* clip = VoiceObject<AudioClip>(id))
        DestroyObjectNoChecks(clip);
}

// Turns the exception being handled into log text by rethrowing it and catching it by type. Call
// it only inside a catch block: with no exception in flight, the bare throw ends the process.
std::string VoiceFailure()
{
    try
    {
        throw;
    }
    catch (const tressel::ManagedException& e)
    {
        return ManagedMessage(e);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "unknown error";
    }
}

int32_t VoiceLength(tressel::Array* array) { return array != nullptr ? static_cast<int32_t>(array->length) : 0; }

// Null when there is no Lua VM, for example around its startup or shutdown; the event code then
// does nothing.
lua_State* VoiceState()
{
    LuaVm* vm = LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}

// A path the file helpers may use; a refused one is logged and answers false.
bool VoicePathAllowed(const std::string& path, const char* what)
{
    std::string reason;
    if (VoicePaths::IsAllowed(path, &reason))
        return true;
    AppLog::Warning(std::string("VoiceMessage.") + what + ": refused path " + path + ": " + reason);
    return false;
}

// Shared body of EncodeAmrFile and EncodeOpusFile: path check, read, header skip, encode, wrap.
// The parameter is handed to the encoder unread, so it carries the mode for AMR and the bitrate
// for Opus. Null means refused, unreadable, empty or not encoded, and the log tells which.
ByteArrayHandle* EncodePcmFile(tressel::String* pathText, int32_t headerKind, const char* what,
                               LuaByteArray* (*encode)(const int16_t*, int32_t, int32_t, int32_t), int32_t parameter)
{
    const std::string path = VoiceText(pathText);
    if (!VoicePathAllowed(path, what))
        return nullptr;
    unsigned char* buffer = nullptr;
    int32_t length = 0;
    if (!NativeFiles::ReadDiskFile(path, buffer, length))
    {
        AppLog::Info(std::string("VoiceMessage.") + what + ": cannot read " + path);
        return nullptr;
    }
    // Header kind 1 leaves out the first 44 bytes; any other value treats the whole file as
    // samples.
    const int32_t skip = headerKind == 1 ? 44 : 0;
    // A file that holds no more than its header has no samples. The buffer was already filled by
    // the read, so this exit has to free it too.
    if (length <= skip)
    {
        AppLog::Info(std::string("VoiceMessage.") + what + ": nothing to encode in " + path);
        NativeFiles::FreeBuffer(buffer);
        return nullptr;
    }
    // The count is in 16-bit samples, and an odd last byte is dropped: 1045 bytes with header kind
    // 1 give (1045 - 44) / 2 = 500 samples.
    LuaByteArray* bytes =
        encode(reinterpret_cast<const int16_t*>(buffer), skip, (length - skip) / 2, parameter);
    if (bytes != nullptr)
        AppLog::Info(std::string("VoiceMessage.") + what + ": " + std::to_string(length) + " bytes encoded to " +
                     std::to_string(VoiceLength(bytes)));
    else
        AppLog::Info(std::string("VoiceMessage.") + what + ": encoding " + path + " failed");
    NativeFiles::FreeBuffer(buffer);
    return bytes != nullptr ? ByteArrayHandle::New(bytes) : nullptr;
}

// Bound as a raw Lua function because SetEventTable needs the state and a stack index, not a
// converted value. The receiver is at index 1 and the table at index 2.
int SetEventTableEntry(lua_State* L)
{
    VoiceMessage* self = LuaBind::Receiver<VoiceMessage>(L);
    if (!lua_istable(L, 2))
        LuaRaiseMessage(L, "VoiceMessage.SetEventTable: the argument must be a table");
    self->SetEventTable(L, 2);
    return 0;
}
} // namespace

VoiceMessage* VoiceMessage::instance = nullptr;

// Fills in the starting values only; the one-instance slot and the audio source are taken later by
// Awake, so get_instance does not return this object yet.
VoiceMessage* VoiceMessage::New()
{
    auto* voice = static_cast<VoiceMessage*>(tressel::NewObject(tressel::ClassOf<VoiceMessage>()));
    voice->recording = false;
    voice->micClip = 0;
    voice->gain = 1.25f;
    voice->maximum = 1.0f;
    // With these levels a sample of 0.9 becomes 1.125 and is clamped to 1.0. LoadPlaybackLevels
    // overwrites all three fields when the Lua function succeeds.
    voice->minimum = -1.0f;
    voice->eventTable = LuaRefs::NoRef;
    voice->source = 0;
    voice->playClip = 0;
    return voice;
}

void VoiceMessage::Awake(GameObject& gameObject)
{
    // Tested before anything is changed, so a refused second component leaves the first one in its
    // slot.
    if (instance != nullptr)
        tressel::RaiseException("System", "InvalidOperationException", "Only one VoiceMessage may exist");
    instance = this;
    auto* audio = dynamic_cast<AudioSource*>(gameObject.FindComponentDerived(AudioSource::kClassId));
    if (audio == nullptr)
    {
        std::string error;
        audio = dynamic_cast<AudioSource*>(AddComponentByClassName(gameObject, "AudioSource", &error));
        if (audio == nullptr)
            AppLog::Warning("VoiceMessage: no AudioSource: " + error);
    }
    // Without an audio source the component still wakes and can record; source stays 0, IsPlaying
    // answers false and PlaySamples fails with 0.
    if (audio != nullptr)
    {
        audio->SetLoop(false);
        source = audio->GetInstanceID();
    }
}

// The order matters: the microphone is ended before its clip is destroyed, and playback is stopped
// before the playback clip goes. The event table is released first, and no event is sent for a
// recording cut off here.
void VoiceMessage::OnDestroy()
{
    ClearEventTable();
    if (recording)
        Microphone::End(0);
    recording = false;
    DestroyVoiceClip(micClip);
    micClip = 0;
    StopVoice();
    DestroyVoiceClip(playClip);
    playClip = 0;
    // Only the holder clears the slot, so destroying a component that Awake refused does not
    // unseat the active one.
    if (instance == this)
        instance = nullptr;
}

// Null when the game object cannot be created. If another VoiceMessage is already active, the
// exception from Awake passes on to the caller.
VoiceMessage* VoiceMessage::CreateOnNewGameObject()
{
    GameObject* gameObject = CreateGameObject("VoiceMessage", "Transform", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    VoiceMessage* voice = New();
    voice->Awake(*gameObject);
    return voice;
}

// ---- Recording ----

float VoiceMessage::GetInputLevel(tressel::String* deviceName)
{
    // Lua can poll this during a recording, so errors are logged and reported as level 0 instead
    // of being raised.
    try
    {
        const int device = VoiceDevice(deviceName);
        AudioClip* clip = VoiceObject<AudioClip>(micClip);
        if (!recording || clip == nullptr || !Microphone::IsRecording(device))
            return 0.0f;
        const int64_t pos = Microphone::GetPosition(device);
        // Looks at up to 128 frames just behind the write position. At position 1000 the window
        // starts at 871 and ends with frame 998, so the newest frame is left out.
        int64_t start = pos - 129;
        int64_t count = 128;
        if (start < 0)
        {
            // Early in a recording the window shrinks to what exists: position 50 gives start 0
            // and 49 frames. Below position 2 no frame would be left.
            if (pos < 2)
                return 0.0f;
            start = 0;
            count = pos - 1;
        }
        const int64_t samples = clip->GetSampleCount();
        if (start >= samples)
            return 0.0f;
        // Keeps the read inside the clip: a start of 950 in a clip of 1000 frames leaves at most
        // 50.
        count = std::min(count, samples - start);
        const int channels = clip->GetChannels() > 0 ? clip->GetChannels() : 1;
        std::vector<float> window(static_cast<size_t>(count * channels));
        clip->GetData(window.data(), static_cast<int>(count), static_cast<int>(start));
        // Starting from 0 makes this the highest positive sample; negative ones do not count. A
        // peak of 0.5 is returned as 49.5.
        float level = 0.0f;
        for (int64_t i = 0; i < count; ++i)
            level = std::max(level, window[static_cast<size_t>(i)]);
        return 99.0f * level;
    }
    catch (...)
    {
        AppLog::Warning("VoiceMessage.GetInputLevel: " + VoiceFailure());
        return 0.0f;
    }
}

bool VoiceMessage::StartRecording(tressel::String* deviceName, bool loop, int32_t seconds, int32_t rate)
{
    // A call during a recording succeeds without touching it, and its device, length and rate are
    // ignored.
    if (recording)
        return true;
    recording = true;
    try
    {
        // Frees a clip left from before, since its ID is about to be overwritten and nothing else
        // could find it afterwards.
        DestroyVoiceClip(micClip);
        micClip = Microphone::Start(VoiceDevice(deviceName), loop, seconds, rate);
        if (micClip == 0)
        {
            AppLog::Warning("VoiceMessage.StartRecording: the microphone did not start");
            return false;
        }
        return true;
    }
    catch (...)
    {
        AppLog::Warning("VoiceMessage.StartRecording: " + VoiceFailure());
        return false;
    }
}

// Ends the recording and reports the outcome twice: as the return value and through the event
// table. A negative cancel discards the audio and calls OnRecordCancelled; the other paths past
// the recording check call OnRecordFinished, with nil and 0 when there is no message. Calling it
// while not recording sends no event.
ByteArrayHandle* VoiceMessage::StopRecording(tressel::String* deviceName, double cancel, int32_t kind,
                                             int32_t bitrate)
{
    if (!recording)
    {
        AppLog::Info("VoiceMessage.StopRecording: not recording");
        return nullptr;
    }
    recording = false;
    const int device = VoiceDevice(deviceName);
    // The position tells how many frames were captured and is read while the microphone still
    // runs, before End.
    const int64_t pos = Microphone::GetPosition(device);
    Microphone::End(device);
    // The recording clip is dropped on every path below; nothing else refers to it.
    const int32_t clipId = micClip;
    // The members are back to idle before any handler runs, so a handler may call StartRecording
    // at once; the rest of this method works on the local clip ID.
    micClip = 0;
    AudioClip* clip = VoiceObject<AudioClip>(clipId);
    if (cancel < 0)
    {
        DestroyVoiceClip(clipId);
        if (BeginEvent("OnRecordCancelled"))
            CallEvent(0);
        return nullptr;
    }
    // Passes two arguments in both outcomes, the handle or nil and then the byte count, so the Lua
    // handler has one signature. BeginEvent has already put the handler on the stack, and these
    // pushes must follow it directly.
    auto finish = [this](ByteArrayHandle* handle, int32_t count)
    {
        if (BeginEvent("OnRecordFinished"))
        {
            lua_State* L = VoiceState();
            if (handle != nullptr)
                LuaMarshal::PushManaged(L, handle, LuaWrapRegistry::LuaNameFor(tressel::ObjectClass(handle)));
            else
                lua_pushnil(L);
            lua_pushinteger(L, count);
            CallEvent(2);
        }
    };
    // Nothing was captured, or the clip has gone, so there is nothing to encode.
    if (pos == 0 || clip == nullptr)
    {
        DestroyVoiceClip(clipId);
        finish(nullptr, 0);
        return nullptr;
    }
    LuaByteArray* encoded = nullptr;
    try
    {
        const int channels = clip->GetChannels() > 0 ? clip->GetChannels() : 1;
        // Sized by the captured position, not by the clip's full length: stopping after 8000
        // frames of a longer mono clip encodes only those 8000 samples.
        Floats* samples = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), static_cast<int32_t>(pos * channels));
        clip->GetData(samples->Items(), static_cast<int>(pos), 0);
        // AMR and PCM are denoised before encoding, while Opus gets the samples as recorded; the
        // denoiser works on the same array that is then encoded. An unknown kind leaves encoded
        // null and ends in the failure path below.
        switch (kind)
        {
        case kAmr:
            VoiceCodec::Denoise(samples, kDenoiseRate, kDenoiseFrame);
            encoded = VoiceCodec::EncodeAmr(samples, 0, kAmrMode);
            break;
        case kOpus:
            encoded = VoiceCodec::EncodeOpus(samples, 0, bitrate);
            break;
        case kPcm:
            VoiceCodec::Denoise(samples, kDenoiseRate, kDenoiseFrame);
            encoded = VoiceCodec::FloatToPcm16Bytes(samples, 0);
            break;
        default:
            break;
        }
    }
    catch (...)
    {
        AppLog::Warning("VoiceMessage.StopRecording: " + VoiceFailure());
        encoded = nullptr;
    }
    // The samples have been copied out by now, and the clip must go on both the success and the
    // exception path.
    DestroyVoiceClip(clipId);
    if (encoded == nullptr)
    {
        AppLog::Info("VoiceMessage.StopRecording: encoding kind " + std::to_string(kind) + " failed");
        finish(nullptr, 0);
        return nullptr;
    }
    const int32_t count = VoiceLength(encoded);
    if (count < 1)
    {
        AppLog::Info("VoiceMessage.StopRecording: the encoded message is empty");
        finish(nullptr, 0);
        return nullptr;
    }
    ByteArrayHandle* handle = ByteArrayHandle::New(encoded);
    // The handler runs before this method returns, so Lua sees the same handle first in the event
    // and then as the result.
    finish(handle, count);
    return handle;
}

// ---- Events ----

bool VoiceMessage::BeginEvent(const char* name)
{
    lua_State* L = VoiceState();
    if (L == nullptr)
        return false;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, eventTable);
    if (!lua_istable(L, -1))
    {
        AppLog::Warning("VoiceMessage: no event table");
        lua_settop(L, top);
        return false;
    }
    lua_getfield(L, -1, name);
    // Only nil is refused here. A handler that is some other non-callable value gets through, and
    // its call then fails inside the protected call.
    if (lua_isnil(L, -1))
    {
        AppLog::Warning(std::string("VoiceMessage: the event table has no ") + name);
        lua_settop(L, top);
        return false;
    }
    // The handler goes where the table was: the stack holds only it above top.
    lua_remove(L, -2);
    return true;
}

void VoiceMessage::CallEvent(int nargs)
{
    lua_State* L = VoiceState();
    if (L == nullptr)
        return;
    // The height below the handler: with the handler at 5 and two arguments at 6 and 7, this is 7
    // - 2 - 1 = 4. Restoring it also removes the error message that a failed call leaves behind.
    const int top = lua_gettop(L) - nargs - 1;
    // A handler's error is dropped: the recording's outcome is already decided.
    lua_pcall(L, nargs, 0, 0);
    lua_settop(L, top);
}

void VoiceMessage::SetEventTable(lua_State* L, int index)
{
    if (VoiceState() == nullptr)
        return;
    // luaL_ref pops the value it stores, so a copy is pushed to leave the caller's stack as it
    // was.
    lua_pushvalue(L, index);
    const int reference = luaL_ref(L, LUA_REGISTRYINDEX);
    // The old reference is released only after the new one exists. Setting the same table again is
    // fine, since each luaL_ref call makes its own reference.
    if (eventTable != LuaRefs::NoRef)
        luaL_unref(L, LUA_REGISTRYINDEX, eventTable);
    eventTable = reference;
}

// Can be called repeatedly. Without a Lua state there is no registry to release from, so the
// number is simply forgotten.
void VoiceMessage::ClearEventTable()
{
    lua_State* L = VoiceState();
    if (L != nullptr && eventTable != LuaRefs::NoRef)
        luaL_unref(L, LUA_REGISTRYINDEX, eventTable);
    eventTable = LuaRefs::NoRef;
}

// Fetches the three levels for the next message. If the function is missing or raises an error,
// the fields keep their values and false makes PlaySamples skip scaling altogether.
bool VoiceMessage::LoadPlaybackLevels()
{
    lua_State* L = VoiceState();
    if (L == nullptr)
        return false;
    const int top = lua_gettop(L);
    lua_getglobal(L, kLevelsFunction);
    if (lua_pcall(L, 0, 3, 0) != 0)
    {
        lua_settop(L, top);
        return false;
    }
    // The first result lies deepest, hence -3 for gain. lua_tonumber reads a value that is not a
    // number as 0.
    gain = static_cast<float>(lua_tonumber(L, -3));
    maximum = static_cast<float>(lua_tonumber(L, -2));
    minimum = static_cast<float>(lua_tonumber(L, -1));
    lua_settop(L, top);
    return true;
}

// ---- Playback ----

float VoiceMessage::PlayVoice(LuaByteArray* bytes, int32_t rate, int32_t kind)
{
    // Comes before the checks, so even a null or undecodable message silences the one that is
    // playing.
    StopVoice();
    if (bytes == nullptr)
    {
        AppLog::Info("VoiceMessage.PlayVoice: no message");
        return -1.0f;
    }
    Floats* samples = nullptr;
    const std::string failed = "VoiceMessage.PlayVoice: cannot decode kind " + std::to_string(kind);
    try
    {
        switch (kind)
        {
        case kPcm:
            samples = VoiceCodec::Pcm16BytesToFloat(bytes);
            break;
        case kOpus:
            samples = VoiceCodec::DecodeOpus(bytes);
            break;
        case kAmr:
            samples = VoiceCodec::DecodeAmr(bytes);
            break;
        default:
            break;
        }
    }
    catch (...)
    {
        AppLog::Warning("VoiceMessage.PlayVoice: " + VoiceFailure());
        samples = nullptr;
    }
    if (samples == nullptr)
    {
        AppLog::Warning(failed);
        return -1.0f;
    }
    return PlaySamples(samples, rate);
}

// Changes the given array in place, so the caller must not expect its original samples afterwards.
float VoiceMessage::PlaySamples(Floats* samples, int32_t rate)
{
    try
    {
        if (LoadPlaybackLevels())
        {
            float* items = samples->Items();
            // The gain is applied first and the limits after it, so amplified peaks are cut at the
            // limits. With gain 2 and limits of -1 and 1, 0.3 becomes 0.6 and -0.7 becomes -1.
            for (int32_t i = 0; i < static_cast<int32_t>(samples->length); ++i)
                items[i] = std::min(std::max(items[i] * gain, minimum), maximum);
        }
        AudioSource* audio = VoiceObject<AudioSource>(source);
        if (audio == nullptr)
            tressel::RaiseNullReferenceEmpty();
        // The previous message's clip is not referenced by anything once it is replaced.
        const int32_t previous = playClip;
        // One channel, so the array length is also the frame count: 16000 samples at rate 8000
        // play for 2 seconds.
        AudioClip* clip = AudioClip::Create(kPlaybackClipName, static_cast<int>(samples->length), 1, rate, false,
                                            false);
        playClip = clip->GetInstanceID();
        clip->SetData(samples->Items(), static_cast<int>(samples->length), 0);
        // The source is switched to the new clip before the previous one is destroyed, so it does
        // not point at a destroyed clip in between.
        audio->SetClip(clip);
        DestroyVoiceClip(previous);
        audio->Play(0.0);
        return clip->GetLength();
    }
    catch (...)
    {
        AppLog::Warning("VoiceMessage.PlaySamples: " + VoiceFailure());
        return 0.0f;
    }
}

bool VoiceMessage::IsPlaying()
{
    AudioSource* audio = VoiceObject<AudioSource>(source);
    return audio != nullptr && audio->IsPlaying();
}

void VoiceMessage::StopVoice()
{
    if (AudioSource* audio = VoiceObject<AudioSource>(source))
        audio->Stop(true);
}

// ---- Files ----

ByteArrayHandle* VoiceMessage::EncodeAmrFile(tressel::String* path, int32_t headerKind)
{
    return EncodePcmFile(path, headerKind, "EncodeAmrFile", &VoiceCodec::EncodeAmrPcm16, kAmrMode);
}

ByteArrayHandle* VoiceMessage::EncodeOpusFile(tressel::String* path, int32_t headerKind, int32_t bitrate)
{
    return EncodePcmFile(path, headerKind, "EncodeOpusFile", &VoiceCodec::EncodeOpusPcm16, bitrate);
}

// Replaces an existing file and creates missing folders. Null bytes are a caller error and raise,
// while a refused path or a failed write is logged and answers false.
bool VoiceMessage::WriteBytes(LuaByteArray* bytes, tressel::String* pathText)
{
    if (bytes == nullptr)
        tressel::RaiseArgumentException("VoiceMessage.WriteBytes: bytes is null");
    const std::string path = VoiceText(pathText);
    if (!VoicePathAllowed(path, "WriteBytes"))
        return false;
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    // A bare file name has no parent folder to create. An error here is not fatal in itself; it is
    // kept in ec to explain a later failure to open the file.
    if (!folder.empty())
        fs::create_directories(folder, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes->Items()), VoiceLength(bytes));
    // Closing flushes the buffered data, so the stream is tested afterwards to catch errors that
    // appear only then, such as a full disk.
    out.close();
    if (!out)
    {
        AppLog::Warning("VoiceMessage.WriteBytes: " + path + ": " +
                        (ec ? ec.message() : std::error_code(errno, std::generic_category()).message()));
        return false;
    }
    return true;
}

ByteArrayHandle* VoiceMessage::ReadBytes(tressel::String* pathText)
{
    const std::string path = VoiceText(pathText);
    if (!VoicePathAllowed(path, "ReadBytes"))
        return nullptr;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
    {
        AppLog::Warning("VoiceMessage.ReadBytes: " + path + ": " + (ec ? ec.message() : "not a file"));
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is passed on as a signed 32-bit value, so anything above 0x7FFFFFFF bytes is
    // refused before the cast.
    if (in.bad() || data.size() > 0x7FFFFFFF)
    {
        AppLog::Warning("VoiceMessage.ReadBytes: " + path + ": read error");
        return nullptr;
    }
    return ByteArrayHandle::FromData(data.data(), static_cast<int32_t>(data.size()));
}

// Empties one folder level: regular files and symbolic links go, real subfolders and the folder
// itself stay. A path that is not a directory answers false without a log line.
bool VoiceMessage::DeleteFiles(tressel::String* folderText)
{
    const std::string folder = VoiceText(folderText);
    if (!VoicePathAllowed(folder, "DeleteFiles"))
        return false;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return false;
    // The paths are collected first and deleted afterwards, so the directory does not change while
    // it is being iterated.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) || it->is_symlink(ec))
            files.push_back(it->path());
    if (ec)
    {
        AppLog::Warning("VoiceMessage.DeleteFiles: " + folder + ": " + ec.message());
        return false;
    }
    for (const fs::path& file : files)
    {
        // A file that vanished since the listing counts as done. symlink_status looks at the link
        // itself, so a link with a missing target still exists here and is removed.
        if (!fs::exists(fs::symlink_status(file, ec)))
            continue;
        // The first failure ends the work, and files deleted before it stay deleted.
        if (!fs::remove(file, ec) || ec)
        {
            AppLog::Warning("VoiceMessage.DeleteFiles: " + file.string() + ": " +
                            (ec ? ec.message() : std::string("not deleted")));
            return false;
        }
    }
    return true;
}

namespace
{
// The recording clip is held by its instance ID alone: an unload of unused assets must not free
// it while the microphone records into it.
void ReportRecordingClip(GenerateIDFunctor& functor)
{
    // Only the recording clip needs this; the playback clip is set on the audio source.
    if (VoiceMessage::instance != nullptr && VoiceMessage::instance->micClip != 0)
        functor.GenerateInstanceID(VoiceMessage::instance->micClip, 0);
}
} // namespace

void RegisterVoiceMessage()
{
    // Later calls do nothing, so the collector root and the Lua class are added once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Lua gets the static file helpers and the level fields as well, while the event plumbing and
    // PlaySamples stay internal.
    AddCollectorRoots(&ReportRecordingClip);
    LuaClass<VoiceMessage>("VoiceMessage")
        .Static<&VoiceMessage::get_instance>("get_instance")
        .Method<&VoiceMessage::GetInputLevel>("GetInputLevel")
        .Method<&VoiceMessage::StartRecording>("StartRecording")
        .Method<&VoiceMessage::StopRecording>("StopRecording")
        .Function("SetEventTable", &SetEventTableEntry)
        .Method<&VoiceMessage::LoadPlaybackLevels>("LoadPlaybackLevels")
        .Method<&VoiceMessage::PlayVoice>("PlayVoice")
        .Method<&VoiceMessage::IsPlaying>("IsPlaying")
        .Method<&VoiceMessage::StopVoice>("StopVoice")
        .Field<&VoiceMessage::gain>("gain")
        .Field<&VoiceMessage::maximum>("maximum")
        .Field<&VoiceMessage::minimum>("minimum")
        .Static<&VoiceMessage::EncodeAmrFile>("EncodeAmrFile")
        .Static<&VoiceMessage::EncodeOpusFile>("EncodeOpusFile")
        .Static<&VoiceMessage::WriteBytes>("WriteBytes")
        .Static<&VoiceMessage::ReadBytes>("ReadBytes")
        .Static<&VoiceMessage::DeleteFiles>("DeleteFiles")
        .Release()
        .Commit();
}
} // namespace Game
