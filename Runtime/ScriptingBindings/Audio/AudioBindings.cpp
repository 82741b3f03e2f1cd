/*
 * Gives the managed AudioClip, AudioSource and Microphone classes their native bodies: small
 * functions that turn script references into engine objects, adapt the arguments and forward to
 * the audio module. The `self` of a clip or source goes through a checked lookup that raises when
 * no native object stands behind it, while object arguments go through a plain lookup that may
 * give null. Sample arrays are passed on as a raw pointer with a count, so the array helpers
 * decide what a null or empty array means. The static objects at the end pair each managed name
 * with its body while the program's statics are built, before a script can call one.
 */
#include "Runtime/ScriptingBindings/Audio/AudioBindings.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Microphone.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/Logging.h"

namespace
{
// The label of engine objects that scripts create at run time.
constexpr MemoryLabel kAudioScriptObjectLabel = 40;
// The old delayed Play counted its delay in samples at this rate.
constexpr double kLegacyDelayRate = 44100.0;

::AudioSource& ThisSource(ScriptingObjectPtr self) { return *ScriptApi::ObjectFromManagedChecked<::AudioSource>(self); }
::AudioClip& ThisClip(ScriptingObjectPtr self) { return *ScriptApi::ObjectFromManagedChecked<::AudioClip>(self); }
::AudioClip* ClipArgument(ScriptingObjectPtr clip) { return ScriptApi::ObjectFromManaged<::AudioClip>(clip); }

// A scripting warning with the source (when it resolves) as its context.
void WarnForSource(ScriptingObjectPtr self, const char* message)
{
    ::AudioSource* source = ScriptApi::ObjectFromManaged<::AudioSource>(self);
    // The plain lookup is used on purpose here: a warning about a destroyed source must not raise
    // by itself, so it is logged with context 0 instead.
    ReportLogMessage(message, 0, __FILE__, __LINE__, kLogModeWarning, source != nullptr ? source->GetInstanceID() : 0, 0);
}

// A null managed string becomes an empty std::string, so callers can pass a script's name on
// without a null test of their own.
std::string EngineString(ScriptingStringPtr text) { return text != nullptr ? ScriptApi::StringToUtf8(text) : std::string(); }

// Counts floats, not frames; a null array counts as 0, which lets callers treat null and empty
// alike.
int32_t FloatCount(ScriptingArrayPtr data) { return data != nullptr ? static_cast<int32_t>(ScriptApi::ArrayLength(data)) : 0; }
// Gives the address of the first element, to be used together with FloatCount on the same array.
// The pointer leads into the managed array itself, so what the engine writes through it is what
// the script sees.
float* FloatData(ScriptingArrayPtr data)
{
    // An empty array has no element 0 to take the address of, so it yields null just as a null
    // array does.
    return data != nullptr && ScriptApi::ArrayLength(data) > 0
               ? static_cast<float*>(ScriptApi::ArrayElementAddress(data, 0, sizeof(float)))
               : nullptr;
}
// Converts a float count to whole frames, one float per channel. The division rounds down: 1001
// floats of a stereo clip are 500 frames and the last float is left alone. A clip that reports 0
// channels gives 0 frames, which also keeps the division from dividing by zero.
int32_t FramesOf(ScriptingArrayPtr data, int channels) { return channels > 0 ? FloatCount(data) / channels : 0; }

// --- AudioClip ---

float AudioClip_get_length(ScriptingObjectPtr self) { return ThisClip(self).GetLength(); }
// Script integers are signed, so the clip's count is converted here on its way out.
int32_t AudioClip_get_samples(ScriptingObjectPtr self) { return static_cast<int32_t>(ThisClip(self).GetSampleCount()); }
int32_t AudioClip_get_channels(ScriptingObjectPtr self) { return ThisClip(self).GetChannels(); }
int32_t AudioClip_get_frequency(ScriptingObjectPtr self) { return ThisClip(self).GetFrequency(); }
bool AudioClip_get_isReadyToPlay(ScriptingObjectPtr self) { return ThisClip(self).IsReadyToPlay(); }

// No checks: the clip's read wraps an offset past the end (a recording's ring) and reads
// nothing for a negative one.
void AudioClip_GetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t offsetSamples)
{
    ::AudioClip& clip = ThisClip(self);
    // The amount to read comes from the size of the script's array, not from the clip: 4096 floats
    // on a 2-channel clip ask for 2048 frames.
    const int32_t frames = FramesOf(data, clip.GetChannels());
    // An array too short for one frame, or a null one, is left as it was and nothing is raised.
    // SetData differs: it raises for an array with no floats.
    if (frames > 0)
        clip.GetData(FloatData(data), frames, offsetSamples);
}

// Copies a script's floats into the clip from offsetSamples on. The offset is tested before the
// array, so when both are bad the script sees the offset message. How many frames fit behind the
// offset is not worked out here; the full frame count goes to the clip together with the offset.
void AudioClip_SetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t offsetSamples)
{
    ::AudioClip& clip = ThisClip(self);
    // The sign is tested first because the cast would turn -1 into 4294967295. The last valid
    // offset is the sample count minus one: for 1000 samples, 999 passes and 1000 raises. A clip
    // with no samples refuses every offset.
    if (offsetSamples < 0 || static_cast<uint32_t>(offsetSamples) >= clip.GetSampleCount())
        ScriptApi::RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
    // Null and empty arrays both count 0 floats and raise the same exception.
    if (FloatCount(data) == 0)
        ScriptApi::RaiseArgumentException("AudioClip.SetData failed; invalid data");
    // A non-empty array can still hold less than one frame, such as 1 float for a stereo clip.
    // That gives 0 frames and the call ends without writing or raising.
    const int32_t frames = FramesOf(data, clip.GetChannels());
    if (frames > 0)
        clip.SetData(FloatData(data), frames, offsetSamples);
}

// Makes the native clip first and then returns the managed wrapper for it. The clip has no length,
// channels or rate from here; AudioClip_Init_Internal supplies them, and it needs a wrapper that
// already resolves to a clip, so construction has to come first.
ScriptingObjectPtr AudioClip_Construct_Internal()
{
    ::Object* object = ProduceObject(::AudioClip::kClassId, 0, kAudioScriptObjectLabel, kCreateObjectDefault);
    // The wrapper call below needs a real object, so a failed creation has to leave through this
    // exception.
    if (object == nullptr)
        ScriptApi::RaiseMovraException("An audio clip could not be made");
    return GetScriptingWrapper(object);
}

// Fills in a clip that a script has made. A null name is passed as an empty one. Length and
// frequency go on as the script gave them, so any range check on them belongs to the script side
// or to InitUserClip.
void AudioClip_Init_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t lengthSamples, int32_t channels,
                             int32_t frequency, bool is3D, bool stream)
{
    // The channel count is an int32_t on the script side and is narrowed to 16 bits for the engine
    // call.
    ThisClip(self).InitUserClip(EngineString(name), lengthSamples, static_cast<int16_t>(channels), frequency, is3D,
                                stream);
}

// --- AudioSource ---

float AudioSource_get_volume(ScriptingObjectPtr self) { return ThisSource(self).GetVolume(); }
void AudioSource_set_volume(ScriptingObjectPtr self, float value) { ThisSource(self).SetVolume(value); }
float AudioSource_get_pitch(ScriptingObjectPtr self) { return ThisSource(self).GetPitch(); }
// Refuses infinite and NaN pitches with a warning and keeps the pitch the source had; every finite
// value, negative or zero included, goes on to the source.
void AudioSource_set_pitch(ScriptingObjectPtr self, float value)
{
    // Both refusals come before the source is resolved. A bad value on a destroyed source
    // therefore only logs a warning, while a finite value on the same source raises.
    if (std::isinf(value))
    {
        WarnForSource(self, "Attempt to set pitch to infinite value from script ignored!");
        return;
    }
    // NaN needs its own test: it is not infinite, and it compares false with every number, so an
    // ordinary range check would not catch it.
    if (std::isnan(value))
    {
        WarnForSource(self, "Attempt to set pitch to NaN value from script ignored!");
        return;
    }
    ThisSource(self).SetPitch(value);
}
float AudioSource_get_time(ScriptingObjectPtr self) { return ThisSource(self).GetTime(); }
void AudioSource_set_time(ScriptingObjectPtr self, float value) { ThisSource(self).SetTime(value); }
// The source's position is converted to the signed integer that scripts use; the setter below
// converts it back the other way.
int32_t AudioSource_get_timeSamples(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(ThisSource(self).GetTimeSamples());
}
void AudioSource_set_timeSamples(ScriptingObjectPtr self, int32_t value)
{
    ThisSource(self).SetTimeSamples(static_cast<uint32_t>(value));
}
// Reads the clip through its instance ID rather than handing the pointer on. A source without a
// clip uses ID 0.
ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    ::AudioClip* clip = ThisSource(self).GetClip();
    return GetScriptingWrapperForInstanceID(clip != nullptr ? clip->GetInstanceID() : 0);
}
// Assigns the clip, or null when the script passes none.
void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    ::AudioSource& source = ThisSource(self);
    // The source was resolved above, so a missing source raises before the clip argument is looked
    // at. The clip lookup does not raise: an argument with no native clip reaches SetClip as null.
    source.SetClip(ClipArgument(clip));
}
// Starts playback, with an optional delay counted in samples. Play on the native source takes one
// number with two readings: a delay is handed over as negative seconds, and a point in time as a
// positive value, as PlayScheduled does.
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    // The warning does not stop the call; playback still starts with the delay asked for. It is
    // logged before the source is resolved, so a destroyed source gives the warning first and the
    // exception after it.
    if (delay != 0)
        WarnForSource(self, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    // The rate is fixed and does not follow the clip's own frequency. A delay of 22050 becomes
    // -0.5, half a second, whatever rate the clip has; a delay of 0 becomes zero and starts at
    // once.
    ThisSource(self).Play(-(static_cast<double>(delay) / kLegacyDelayRate));
}
void AudioSource_PlayDelayed(ScriptingObjectPtr self, float delay)
{
    // The sign is flipped to mark the value as a delay: 1.5 seconds becomes -1.5. A negative delay
    // must not be flipped, since -2 would turn into +2 and be taken as a point in time, so it
    // becomes 0 instead.
    ThisSource(self).Play(delay < 0.0f ? 0.0 : -static_cast<double>(delay));
}
// The time is passed with its positive sign. Negative times are raised to 0 because a negative
// number would be taken as a delay: -3 would otherwise mean three seconds from now.
void AudioSource_PlayScheduled(ScriptingObjectPtr self, double time) { ThisSource(self).Play(time < 0.0 ? 0.0 : time); }
void AudioSource_SetScheduledStartTime(ScriptingObjectPtr self, double time)
{
    // Unlike PlayScheduled, neither this call nor the end time setter clamps the value; the source
    // gets the script's number as it is.
    ThisSource(self).SetScheduledStartTime(time);
}
void AudioSource_SetScheduledEndTime(ScriptingObjectPtr self, double time) { ThisSource(self).SetScheduledEndTime(time); }
void AudioSource_Stop(ScriptingObjectPtr self) { ThisSource(self).Stop(true); }
void AudioSource_INTERNAL_CALL_Pause(ScriptingObjectPtr self) { ThisSource(self).Pause(); }
bool AudioSource_get_isPlaying(ScriptingObjectPtr self) { return ThisSource(self).IsPlaying(); }
// The clip is tested first: a null clip on a destroyed source raises nothing.
void AudioSource_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    ::AudioClip* native = ClipArgument(clip);
    // PlayOneShot with no clip is a silent no-op rather than an error.
    if (native == nullptr)
        return;
    ThisSource(self).PlayOneShot(native, volumeScale);
}
bool AudioSource_get_loop(ScriptingObjectPtr self) { return ThisSource(self).GetLoop(); }
void AudioSource_set_loop(ScriptingObjectPtr self, bool value) { ThisSource(self).SetLoop(value); }
bool AudioSource_get_ignoreListenerVolume(ScriptingObjectPtr self) { return ThisSource(self).GetIgnoreListenerVolume(); }
void AudioSource_set_ignoreListenerVolume(ScriptingObjectPtr self, bool value)
{
    ThisSource(self).SetIgnoreListenerVolume(value);
}
bool AudioSource_get_playOnAwake(ScriptingObjectPtr self) { return ThisSource(self).GetPlayOnAwake(); }
void AudioSource_set_playOnAwake(ScriptingObjectPtr self, bool value) { ThisSource(self).SetPlayOnAwake(value); }
bool AudioSource_get_ignoreListenerPause(ScriptingObjectPtr self) { return ThisSource(self).GetIgnoreListenerPause(); }
void AudioSource_set_ignoreListenerPause(ScriptingObjectPtr self, bool value)
{
    ThisSource(self).SetIgnoreListenerPause(value);
}
int32_t AudioSource_get_velocityUpdateMode(ScriptingObjectPtr self) { return ThisSource(self).GetVelocityUpdateMode(); }
// The mode crosses as a plain integer and is not range-checked here; the same holds for
// rolloffMode and priority below.
void AudioSource_set_velocityUpdateMode(ScriptingObjectPtr self, int32_t value)
{
    ThisSource(self).SetVelocityUpdateMode(value);
}
float AudioSource_get_panLevel(ScriptingObjectPtr self) { return ThisSource(self).GetPanLevel(); }
void AudioSource_set_panLevel(ScriptingObjectPtr self, float value) { ThisSource(self).SetPanLevel(value); }
bool AudioSource_get_bypassEffects(ScriptingObjectPtr self) { return ThisSource(self).GetBypassEffects(); }
void AudioSource_set_bypassEffects(ScriptingObjectPtr self, bool value) { ThisSource(self).SetBypassEffects(value); }
float AudioSource_get_dopplerLevel(ScriptingObjectPtr self) { return ThisSource(self).GetDopplerLevel(); }
void AudioSource_set_dopplerLevel(ScriptingObjectPtr self, float value) { ThisSource(self).SetDopplerLevel(value); }
float AudioSource_get_spread(ScriptingObjectPtr self) { return ThisSource(self).GetSpread(); }
void AudioSource_set_spread(ScriptingObjectPtr self, float value) { ThisSource(self).SetSpread(value); }
int32_t AudioSource_get_priority(ScriptingObjectPtr self) { return ThisSource(self).GetPriority(); }
void AudioSource_set_priority(ScriptingObjectPtr self, int32_t value) { ThisSource(self).SetPriority(value); }
bool AudioSource_get_mute(ScriptingObjectPtr self) { return ThisSource(self).GetMute(); }
void AudioSource_set_mute(ScriptingObjectPtr self, bool value) { ThisSource(self).SetMute(value); }
float AudioSource_get_minDistance(ScriptingObjectPtr self) { return ThisSource(self).GetMinDistance(); }
void AudioSource_set_minDistance(ScriptingObjectPtr self, float value) { ThisSource(self).SetMinDistance(value); }
float AudioSource_get_maxDistance(ScriptingObjectPtr self) { return ThisSource(self).GetMaxDistance(); }
void AudioSource_set_maxDistance(ScriptingObjectPtr self, float value) { ThisSource(self).SetMaxDistance(value); }
float AudioSource_get_pan(ScriptingObjectPtr self) { return ThisSource(self).GetPan(); }
void AudioSource_set_pan(ScriptingObjectPtr self, float value) { ThisSource(self).SetPan(value); }
int32_t AudioSource_get_rolloffMode(ScriptingObjectPtr self) { return ThisSource(self).GetRolloffMode(); }
void AudioSource_set_rolloffMode(ScriptingObjectPtr self, int32_t value) { ThisSource(self).SetRolloffMode(value); }
// Fills the script's array with output samples of one channel. The array's length sets how many
// are asked for, so a 256-element array asks for 256.
void AudioSource_GetOutputDataHelper(ScriptingObjectPtr self, ScriptingArrayPtr samples, int32_t channel)
{
    ::AudioSource& source = ThisSource(self);
    // A null or empty array arrives as a null pointer with count 0, so GetOutputData has to cope
    // with that pair. GetSpectrumData below is called in the same way.
    source.GetOutputData(FloatData(samples), FloatCount(samples), channel);
}
// Works like the output data call, with the window choice passed on as a plain integer; neither it
// nor the channel is checked here.
void AudioSource_GetSpectrumDataHelper(ScriptingObjectPtr self, ScriptingArrayPtr samples, int32_t channel,
                                       int32_t window)
{
    ::AudioSource& source = ThisSource(self);
    source.GetSpectrumData(FloatData(samples), FloatCount(samples), channel, window);
}

// --- Microphone ---

int MicrophoneDevice(ScriptingStringPtr deviceName)
{
    // The returned manager is not used; the call is made for what fetching it does, and it has to
    // come before the device lookup.
    GetAudioManager();
    // A null name and an empty one lead to the same lookup.
    return Microphone::FindDevice(EngineString(deviceName));
}
// Starts a recording and returns the clip it goes into. The native call answers with an instance
// ID, which is turned into the managed wrapper here.
ScriptingObjectPtr Microphone_Start(ScriptingStringPtr deviceName, bool loop, int32_t lengthSec, int32_t frequency)
{
    return GetScriptingWrapperForInstanceID(Microphone::Start(MicrophoneDevice(deviceName), loop, lengthSec, frequency));
}
void Microphone_End(ScriptingStringPtr deviceName) { Microphone::End(MicrophoneDevice(deviceName)); }
bool Microphone_IsRecording(ScriptingStringPtr deviceName) { return Microphone::IsRecording(MicrophoneDevice(deviceName)); }
int32_t Microphone_GetPosition(ScriptingStringPtr deviceName)
{
    return static_cast<int32_t>(Microphone::GetPosition(MicrophoneDevice(deviceName)));
}

// Each use defines one static object, such as s_AudioClip_GetData, whose constructor receives the
// managed name and the adapted function. The name has to match the managed declaration exactly,
// since nothing at compile time compares the two. The adapter is built from the function's own
// type, so changing a parameter here means changing the managed declaration as well.
#define AUDIO_BODY(name, function) InternalCallBody s_##function(name, tressel::InternalCallOf<&function>())
AUDIO_BODY("MovraEngine.AudioClip::get_length", AudioClip_get_length);
AUDIO_BODY("MovraEngine.AudioClip::get_samples", AudioClip_get_samples);
AUDIO_BODY("MovraEngine.AudioClip::get_channels", AudioClip_get_channels);
AUDIO_BODY("MovraEngine.AudioClip::get_frequency", AudioClip_get_frequency);
AUDIO_BODY("MovraEngine.AudioClip::get_isReadyToPlay", AudioClip_get_isReadyToPlay);
AUDIO_BODY("MovraEngine.AudioClip::GetData", AudioClip_GetData);
AUDIO_BODY("MovraEngine.AudioClip::SetData", AudioClip_SetData);
AUDIO_BODY("MovraEngine.AudioClip::Construct_Internal", AudioClip_Construct_Internal);
AUDIO_BODY("MovraEngine.AudioClip::Init_Internal", AudioClip_Init_Internal);
AUDIO_BODY("MovraEngine.AudioSource::get_volume", AudioSource_get_volume);
AUDIO_BODY("MovraEngine.AudioSource::set_volume", AudioSource_set_volume);
AUDIO_BODY("MovraEngine.AudioSource::get_pitch", AudioSource_get_pitch);
AUDIO_BODY("MovraEngine.AudioSource::set_pitch", AudioSource_set_pitch);
AUDIO_BODY("MovraEngine.AudioSource::get_time", AudioSource_get_time);
AUDIO_BODY("MovraEngine.AudioSource::set_time", AudioSource_set_time);
AUDIO_BODY("MovraEngine.AudioSource::get_timeSamples", AudioSource_get_timeSamples);
AUDIO_BODY("MovraEngine.AudioSource::set_timeSamples", AudioSource_set_timeSamples);
AUDIO_BODY("MovraEngine.AudioSource::get_clip", AudioSource_get_clip);
AUDIO_BODY("MovraEngine.AudioSource::set_clip", AudioSource_set_clip);
AUDIO_BODY("MovraEngine.AudioSource::Play", AudioSource_Play);
AUDIO_BODY("MovraEngine.AudioSource::PlayDelayed", AudioSource_PlayDelayed);
AUDIO_BODY("MovraEngine.AudioSource::PlayScheduled", AudioSource_PlayScheduled);
AUDIO_BODY("MovraEngine.AudioSource::SetScheduledStartTime", AudioSource_SetScheduledStartTime);
AUDIO_BODY("MovraEngine.AudioSource::SetScheduledEndTime", AudioSource_SetScheduledEndTime);
AUDIO_BODY("MovraEngine.AudioSource::Stop", AudioSource_Stop);
AUDIO_BODY("MovraEngine.AudioSource::INTERNAL_CALL_Pause", AudioSource_INTERNAL_CALL_Pause);
AUDIO_BODY("MovraEngine.AudioSource::get_isPlaying", AudioSource_get_isPlaying);
AUDIO_BODY("MovraEngine.AudioSource::PlayOneShot", AudioSource_PlayOneShot);
AUDIO_BODY("MovraEngine.AudioSource::get_loop", AudioSource_get_loop);
AUDIO_BODY("MovraEngine.AudioSource::set_loop", AudioSource_set_loop);
AUDIO_BODY("MovraEngine.AudioSource::get_ignoreListenerVolume", AudioSource_get_ignoreListenerVolume);
AUDIO_BODY("MovraEngine.AudioSource::set_ignoreListenerVolume", AudioSource_set_ignoreListenerVolume);
AUDIO_BODY("MovraEngine.AudioSource::get_playOnAwake", AudioSource_get_playOnAwake);
AUDIO_BODY("MovraEngine.AudioSource::set_playOnAwake", AudioSource_set_playOnAwake);
AUDIO_BODY("MovraEngine.AudioSource::get_ignoreListenerPause", AudioSource_get_ignoreListenerPause);
AUDIO_BODY("MovraEngine.AudioSource::set_ignoreListenerPause", AudioSource_set_ignoreListenerPause);
AUDIO_BODY("MovraEngine.AudioSource::get_velocityUpdateMode", AudioSource_get_velocityUpdateMode);
AUDIO_BODY("MovraEngine.AudioSource::set_velocityUpdateMode", AudioSource_set_velocityUpdateMode);
AUDIO_BODY("MovraEngine.AudioSource::get_panLevel", AudioSource_get_panLevel);
AUDIO_BODY("MovraEngine.AudioSource::set_panLevel", AudioSource_set_panLevel);
AUDIO_BODY("MovraEngine.AudioSource::get_bypassEffects", AudioSource_get_bypassEffects);
AUDIO_BODY("MovraEngine.AudioSource::set_bypassEffects", AudioSource_set_bypassEffects);
AUDIO_BODY("MovraEngine.AudioSource::get_dopplerLevel", AudioSource_get_dopplerLevel);
AUDIO_BODY("MovraEngine.AudioSource::set_dopplerLevel", AudioSource_set_dopplerLevel);
AUDIO_BODY("MovraEngine.AudioSource::get_spread", AudioSource_get_spread);
AUDIO_BODY("MovraEngine.AudioSource::set_spread", AudioSource_set_spread);
AUDIO_BODY("MovraEngine.AudioSource::get_priority", AudioSource_get_priority);
AUDIO_BODY("MovraEngine.AudioSource::set_priority", AudioSource_set_priority);
AUDIO_BODY("MovraEngine.AudioSource::get_mute", AudioSource_get_mute);
AUDIO_BODY("MovraEngine.AudioSource::set_mute", AudioSource_set_mute);
AUDIO_BODY("MovraEngine.AudioSource::get_minDistance", AudioSource_get_minDistance);
AUDIO_BODY("MovraEngine.AudioSource::set_minDistance", AudioSource_set_minDistance);
AUDIO_BODY("MovraEngine.AudioSource::get_maxDistance", AudioSource_get_maxDistance);
AUDIO_BODY("MovraEngine.AudioSource::set_maxDistance", AudioSource_set_maxDistance);
AUDIO_BODY("MovraEngine.AudioSource::get_pan", AudioSource_get_pan);
AUDIO_BODY("MovraEngine.AudioSource::set_pan", AudioSource_set_pan);
AUDIO_BODY("MovraEngine.AudioSource::get_rolloffMode", AudioSource_get_rolloffMode);
AUDIO_BODY("MovraEngine.AudioSource::set_rolloffMode", AudioSource_set_rolloffMode);
AUDIO_BODY("MovraEngine.AudioSource::GetOutputDataHelper", AudioSource_GetOutputDataHelper);
AUDIO_BODY("MovraEngine.AudioSource::GetSpectrumDataHelper", AudioSource_GetSpectrumDataHelper);
AUDIO_BODY("MovraEngine.Microphone::Start", Microphone_Start);
AUDIO_BODY("MovraEngine.Microphone::End", Microphone_End);
AUDIO_BODY("MovraEngine.Microphone::IsRecording", Microphone_IsRecording);
AUDIO_BODY("MovraEngine.Microphone::GetPosition", Microphone_GetPosition);
#undef AUDIO_BODY
} // namespace

// Empty on purpose: a linker may leave a library member out when nothing refers to it, and the
// static objects above would vanish with it. A call to this function is that reference.
void RegisterAudioBindings() {}
