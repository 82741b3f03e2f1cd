/*
 * Forwards calls on audio clips, sources and the microphone to internal calls in the audio module,
 * and describes those classes to the tressel runtime. Data takes two routes: a member fetches its
 * function from a file-local slot and passes its arguments on, while script-made clips are also
 * called back through delegates stored on the clip. The slots and class definitions are static
 * objects built at program start-up, so they exist without an explicit set-up call here. A source
 * property is spelled out in three macro lists (slots, registration, accessors) that have to stay
 * in step. Clip creation and one-shot playback at a position hold real logic, where the order of
 * steps matters.
 */
#include "scripting-api/MovraEngine/Audio/Audio.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using Floats = tressel::ArrayOf<float>;

// The function type and the name string are written separately and the compiler can't compare
// them, so a change to one needs the same change to the other. Commas inside the type's own
// parentheses don't split the macro argument, which is why a whole signature can be passed as one.
#define AUDIO_SLOT(variable, type, name) ScriptingCallSlot<type> variable(name)

// Names of instance calls leave the receiver out: get_length() lists no parameters, yet its
// function type takes the AudioClip* first.
AUDIO_SLOT(s_ClipLength, float (*)(AudioClip*), "MovraEngine.AudioClip::get_length()");
AUDIO_SLOT(s_ClipSamples, int32_t (*)(AudioClip*), "MovraEngine.AudioClip::get_samples()");
AUDIO_SLOT(s_ClipChannels, int32_t (*)(AudioClip*), "MovraEngine.AudioClip::get_channels()");
AUDIO_SLOT(s_ClipFrequency, int32_t (*)(AudioClip*), "MovraEngine.AudioClip::get_frequency()");
AUDIO_SLOT(s_ClipReady, bool (*)(AudioClip*), "MovraEngine.AudioClip::get_isReadyToPlay()");
AUDIO_SLOT(s_ClipGetData, void (*)(AudioClip*, Floats*, int32_t),
           "MovraEngine.AudioClip::GetData(System.Single[],System.Int32)");
AUDIO_SLOT(s_ClipSetData, void (*)(AudioClip*, Floats*, int32_t),
           "MovraEngine.AudioClip::SetData(System.Single[],System.Int32)");
// Takes no receiver, because the clip doesn't exist until this call returns it; Init_Internal then
// gets that clip as its first argument.
AUDIO_SLOT(s_ClipConstruct, AudioClip* (*)(), "MovraEngine.AudioClip::Construct_Internal()");
AUDIO_SLOT(s_ClipInit, void (*)(AudioClip*, tressel::String*, int32_t, int32_t, int32_t, bool, bool),
           "MovraEngine.AudioClip::Init_Internal(System.String,System.Int32,System.Int32,System.Int32,System.Boolean,"
           "System.Boolean)");

// Builds a getter and a setter slot from one field name. For volume it defines s_SourceGet_volume,
// bound to "MovraEngine.AudioSource::get_volume()", and s_SourceSet_volume, bound to
// "MovraEngine.AudioSource::set_volume(System.Single)". The field is pasted into both names, so
// its spelling must match the managed property exactly. The managed type is given apart from the
// C++ type, since the two can differ.
#define SOURCE_PROPERTY(field, type, managedType)                                                                   \
    AUDIO_SLOT(s_SourceGet_##field, type (*)(AudioSource*), "MovraEngine.AudioSource::get_" #field "()");          \
    AUDIO_SLOT(s_SourceSet_##field, void (*)(AudioSource*, type),                                                  \
               "MovraEngine.AudioSource::set_" #field "(" managedType ")")
SOURCE_PROPERTY(volume, float, "System.Single");
SOURCE_PROPERTY(pitch, float, "System.Single");
SOURCE_PROPERTY(time, float, "System.Single");
SOURCE_PROPERTY(timeSamples, int32_t, "System.Int32");
SOURCE_PROPERTY(clip, AudioClip*, "MovraEngine.AudioClip");
SOURCE_PROPERTY(loop, bool, "System.Boolean");
SOURCE_PROPERTY(ignoreListenerVolume, bool, "System.Boolean");
SOURCE_PROPERTY(playOnAwake, bool, "System.Boolean");
SOURCE_PROPERTY(ignoreListenerPause, bool, "System.Boolean");
// An enum crosses as int32_t on the C++ side, but the setter's name must carry the managed enum
// type or the lookup by name would ask for a different signature. rolloffMode below works the same
// way.
SOURCE_PROPERTY(velocityUpdateMode, int32_t, "MovraEngine.AudioVelocityUpdateMode");
SOURCE_PROPERTY(panLevel, float, "System.Single");
SOURCE_PROPERTY(bypassEffects, bool, "System.Boolean");
SOURCE_PROPERTY(dopplerLevel, float, "System.Single");
SOURCE_PROPERTY(spread, float, "System.Single");
SOURCE_PROPERTY(priority, int32_t, "System.Int32");
SOURCE_PROPERTY(mute, bool, "System.Boolean");
SOURCE_PROPERTY(minDistance, float, "System.Single");
SOURCE_PROPERTY(maxDistance, float, "System.Single");
SOURCE_PROPERTY(pan, float, "System.Single");
SOURCE_PROPERTY(rolloffMode, int32_t, "MovraEngine.AudioRolloffMode");
#undef SOURCE_PROPERTY
// Declared by hand because it is read-only: the property macro would also define a setter slot.
AUDIO_SLOT(s_SourcePlaying, bool (*)(AudioSource*), "MovraEngine.AudioSource::get_isPlaying()");
// The Play overload without arguments has no slot of its own; it arrives here with a delay of 0.
AUDIO_SLOT(s_SourcePlay, void (*)(AudioSource*, uint64_t), "MovraEngine.AudioSource::Play(System.UInt64)");
AUDIO_SLOT(s_SourcePlayDelayed, void (*)(AudioSource*, float), "MovraEngine.AudioSource::PlayDelayed(System.Single)");
AUDIO_SLOT(s_SourcePlayScheduled, void (*)(AudioSource*, double),
           "MovraEngine.AudioSource::PlayScheduled(System.Double)");
AUDIO_SLOT(s_SourceScheduledStart, void (*)(AudioSource*, double),
           "MovraEngine.AudioSource::SetScheduledStartTime(System.Double)");
AUDIO_SLOT(s_SourceScheduledEnd, void (*)(AudioSource*, double),
           "MovraEngine.AudioSource::SetScheduledEndTime(System.Double)");
AUDIO_SLOT(s_SourceStop, void (*)(AudioSource*), "MovraEngine.AudioSource::Stop()");
// Unlike Stop(), this name lists the AudioSource as a parameter, so the receiver appears in both
// the name and the function type.
AUDIO_SLOT(s_SourcePause, void (*)(AudioSource*),
           "MovraEngine.AudioSource::INTERNAL_CALL_Pause(MovraEngine.AudioSource)");
AUDIO_SLOT(s_SourceOneShot, void (*)(AudioSource*, AudioClip*, float),
           "MovraEngine.AudioSource::PlayOneShot(MovraEngine.AudioClip,System.Single)");
// The bound name ends in Helper while the public method is GetOutputData; the spectrum call below
// differs in the same way. Renaming either side to match the other would break the lookup or the
// script-facing name.
AUDIO_SLOT(s_SourceOutput, void (*)(AudioSource*, Floats*, int32_t),
           "MovraEngine.AudioSource::GetOutputDataHelper(System.Single[],System.Int32)");
AUDIO_SLOT(s_SourceSpectrum, void (*)(AudioSource*, Floats*, int32_t, int32_t),
           "MovraEngine.AudioSource::GetSpectrumDataHelper(System.Single[],System.Int32,MovraEngine.FFTWindow)");
// Microphone calls are static, so these function types begin with the device name and have no
// receiver.
AUDIO_SLOT(s_MicStart, AudioClip* (*)(tressel::String*, bool, int32_t, int32_t),
           "MovraEngine.Microphone::Start(System.String,System.Boolean,System.Int32,System.Int32)");
AUDIO_SLOT(s_MicEnd, void (*)(tressel::String*), "MovraEngine.Microphone::End(System.String)");
AUDIO_SLOT(s_MicRecording, bool (*)(tressel::String*), "MovraEngine.Microphone::IsRecording(System.String)");
AUDIO_SLOT(s_MicPosition, int32_t (*)(tressel::String*), "MovraEngine.Microphone::GetPosition(System.String)");
#undef AUDIO_SLOT

// Abstract and sealed together are how the CLI marks a static class: it can be neither
// instantiated nor derived from.
constexpr uint32_t kStaticClass = tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed;

// The slash marks a type nested in AudioClip. Invoke is registered as virtual, unlike the plain
// methods of the other classes here.
ClassDef<AudioClip::PCMReaderCallback, tressel::MulticastDelegate> s_PCMReaderCallback(
    kEngineImageName, "MovraEngine", "AudioClip/PCMReaderCallback", [](ClassBuilder<AudioClip::PCMReaderCallback>& c) {
    c.Virtual<&AudioClip::PCMReaderCallback::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<AudioClip::PCMSetPositionCallback, tressel::MulticastDelegate> s_PCMSetPositionCallback(
    kEngineImageName, "MovraEngine", "AudioClip/PCMSetPositionCallback",
    [](ClassBuilder<AudioClip::PCMSetPositionCallback>& c) {
    c.Virtual<&AudioClip::PCMSetPositionCallback::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);

// Both delegate fields are described as private, so the runtime knows of them although scripts
// reach them only by passing callbacks to Create.
ClassDef<AudioClip, Object> s_AudioClip(kEngineImageName, "MovraEngine", "AudioClip", [](ClassBuilder<AudioClip>& c) {
    c.Field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, tressel::kFieldPrivate);
    c.Field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, tressel::kFieldPrivate);
    c.Method<&AudioClip::get_length>("get_length");
    c.Method<&AudioClip::get_samples>("get_samples");
    c.Method<&AudioClip::get_channels>("get_channels");
    c.Method<&AudioClip::get_frequency>("get_frequency");
    c.Method<&AudioClip::get_isReadyToPlay>("get_isReadyToPlay");
    c.Method<&AudioClip::GetData>("GetData");
    c.Method<&AudioClip::SetData>("SetData");
    // Create is overloaded, so its plain address would be ambiguous; the cast picks one signature.
    // Both forms are registered under the same name and are told apart by their parameter types.
    c.Method<static_cast<AudioClip* (*)(tressel::String*, int32_t, int32_t, int32_t, bool, bool)>(&AudioClip::Create)>(
        "Create");
    c.Method<static_cast<AudioClip* (*)(tressel::String*, int32_t, int32_t, int32_t, bool, bool,
                                        AudioClip::PCMReaderCallback*, AudioClip::PCMSetPositionCallback*)>(
        &AudioClip::Create)>("Create");
    c.Method<&AudioClip::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal");
    c.Method<&AudioClip::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<AudioSource, Behaviour> s_AudioSource(kEngineImageName, "MovraEngine", "AudioSource",
                                               [](ClassBuilder<AudioSource>& c) {
// Registers both accessors of a property. It expands to two statements, so it can't serve as the
// unbraced body of an if. A property left out of this list still compiles and works from C++, but
// the class description won't contain it.
#define SOURCE_MEMBERS(field)                                 \
    c.Method<&AudioSource::get_##field>("get_" #field);       \
    c.Method<&AudioSource::set_##field>("set_" #field)
    SOURCE_MEMBERS(volume);
    SOURCE_MEMBERS(pitch);
    SOURCE_MEMBERS(time);
    SOURCE_MEMBERS(timeSamples);
    SOURCE_MEMBERS(clip);
    SOURCE_MEMBERS(loop);
    SOURCE_MEMBERS(ignoreListenerVolume);
    SOURCE_MEMBERS(playOnAwake);
    SOURCE_MEMBERS(ignoreListenerPause);
    SOURCE_MEMBERS(velocityUpdateMode);
    SOURCE_MEMBERS(panLevel);
    SOURCE_MEMBERS(bypassEffects);
    SOURCE_MEMBERS(dopplerLevel);
    SOURCE_MEMBERS(spread);
    SOURCE_MEMBERS(priority);
    SOURCE_MEMBERS(mute);
    SOURCE_MEMBERS(minDistance);
    SOURCE_MEMBERS(maxDistance);
    SOURCE_MEMBERS(pan);
    SOURCE_MEMBERS(rolloffMode);
#undef SOURCE_MEMBERS
    c.Method<&AudioSource::get_isPlaying>("get_isPlaying");
    // The short overloads of Play, PlayOneShot and PlayClipAtPosition are inline in the header and
    // call their longer forms, with 0 as the delay or 1.0f as the volume. They are registered as
    // methods in their own right so that scripts can bind to either signature.
    c.Method<static_cast<void (AudioSource::*)()>(&AudioSource::Play)>("Play");
    c.Method<static_cast<void (AudioSource::*)(uint64_t)>(&AudioSource::Play)>("Play");
    c.Method<&AudioSource::PlayDelayed>("PlayDelayed");
    c.Method<&AudioSource::PlayScheduled>("PlayScheduled");
    c.Method<&AudioSource::SetScheduledStartTime>("SetScheduledStartTime");
    c.Method<&AudioSource::SetScheduledEndTime>("SetScheduledEndTime");
    c.Method<&AudioSource::Stop>("Stop");
    c.Method<&AudioSource::Pause>("Pause");
    c.Method<static_cast<void (AudioSource::*)(AudioClip*, float)>(&AudioSource::PlayOneShot)>("PlayOneShot");
    c.Method<static_cast<void (AudioSource::*)(AudioClip*)>(&AudioSource::PlayOneShot)>("PlayOneShot");
    c.Method<&AudioSource::GetOutputData>("GetOutputData");
    c.Method<&AudioSource::GetSpectrumData>("GetSpectrumData");
    c.Method<static_cast<void (*)(AudioClip*, Vector3, float)>(&AudioSource::PlayClipAtPosition)>("PlayClipAtPosition");
    c.Method<static_cast<void (*)(AudioClip*, Vector3)>(&AudioSource::PlayClipAtPosition)>("PlayClipAtPosition");
});

// No base is named here, and the static-class flags replace the default ones, since the four
// methods need no instance.
ClassDef<Microphone> s_Microphone(kEngineImageName, "MovraEngine", "Microphone", [](ClassBuilder<Microphone>& c) {
    c.Method<&Microphone::Start>("Start");
    c.Method<&Microphone::End>("End");
    c.Method<&Microphone::IsRecording>("IsRecording");
    c.Method<&Microphone::GetPosition>("GetPosition");
}, kStaticClass);

ClassDef<DeviceDescription> s_DeviceDescription(kEngineImageName, "MovraEngine", "DeviceDescription",
                                                [](ClassBuilder<DeviceDescription>& c) {
    c.Field("m_Name", &DeviceDescription::m_Name, tressel::kFieldPrivate);
    c.Field("m_Flags", &DeviceDescription::m_Flags, tressel::kFieldPrivate);
    c.Method<&DeviceDescription::get_name>("get_name");
    // Only bit 0 counts: an m_Flags of 3 gives true, 2 gives false.
    c.Method<&DeviceDescription::get_flag>("get_flag");
}, tressel::kTypePublic | tressel::kTypeSealed);
} // namespace

void AudioClip::PCMReaderCallback::Invoke(Floats* data)
{
    // An array is a reference, so its pointer goes into the slot as it is; compare the integer
    // argument in the next Invoke.
    void* slots[1] = {data};
    tressel::InvokeDelegate(this, slots);
}

void AudioClip::PCMSetPositionCallback::Invoke(int32_t position)
{
    // A value type is passed by the address of its storage, not by its value. Both the parameter
    // and the slot array live in this stack frame, so the pointers are good only until
    // InvokeDelegate returns.
    void* slots[1] = {&position};
    tressel::InvokeDelegate(this, slots);
}

float AudioClip::get_length() { return s_ClipLength.Get()(this); }
int32_t AudioClip::get_samples() { return s_ClipSamples.Get()(this); }
int32_t AudioClip::get_channels() { return s_ClipChannels.Get()(this); }
int32_t AudioClip::get_frequency() { return s_ClipFrequency.Get()(this); }
bool AudioClip::get_isReadyToPlay() { return s_ClipReady.Get()(this); }
// The array and the offset go on as given; nothing here tests them for null or range.
void AudioClip::GetData(Floats* data, int32_t offsetSamples) { s_ClipGetData.Get()(this, data, offsetSamples); }
void AudioClip::SetData(Floats* data, int32_t offsetSamples) { s_ClipSetData.Get()(this, data, offsetSamples); }

AudioClip* AudioClip::Create(tressel::String* name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                             bool is3D, bool stream)
{
    // Going through the long form keeps the argument checks in one place; null callbacks leave the
    // clip's delegate fields untouched.
    return Create(name, lengthSamples, channels, frequency, is3D, stream, nullptr, nullptr);
}

AudioClip* AudioClip::Create(tressel::String* name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                             bool is3D, bool stream, PCMReaderCallback* reader, PCMSetPositionCallback* setPosition)
{
    // The checks run before anything is constructed, so a rejected call leaves no half-made clip.
    // Their order decides which error is seen: a null name with a length of 0 raises the null
    // reference, not the length message. An empty name passes.
    if (name == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // Zero is refused as well as negative values, so 1 is the smallest length accepted; the same
    // holds for channels and frequency.
    if (lengthSamples <= 0)
        tressel::RaiseArgumentException("Length of created clip must be larger than 0");
    if (channels <= 0)
        tressel::RaiseArgumentException("Number of channels in created clip must be greater than 0");
    if (frequency <= 0)
        tressel::RaiseArgumentException("Frequency in created clip must be greater than 0");
    // The clip is constructed without its settings, which gives the callbacks an object to be
    // stored on before Init_Internal receives the name, length and format.
    AudioClip* clip = s_ClipConstruct.Get()();
    // DelegateCombine returns a general delegate, so the result is cast back to the exact callback
    // type before it is stored. Combining, instead of assigning, keeps a callback the field might
    // already hold.
    if (reader != nullptr)
        clip->m_PCMReaderCallback = static_cast<PCMReaderCallback*>(tressel::CastClass(
            tressel::DelegateCombine(clip->m_PCMReaderCallback, reader), tressel::ClassOf<PCMReaderCallback>()));
    if (setPosition != nullptr)
        clip->m_PCMSetPositionCallback = static_cast<PCMSetPositionCallback*>(
            tressel::CastClass(tressel::DelegateCombine(clip->m_PCMSetPositionCallback, setPosition),
                               tressel::ClassOf<PCMSetPositionCallback>()));
    s_ClipInit.Get()(clip, name, lengthSamples, channels, frequency, is3D, stream);
    return clip;
}

void AudioClip::InvokePCMReaderCallback_Internal(Floats* data)
{
    // The short form of Create stores no callback, so null is a normal state here and the buffer
    // is left as it came.
    if (m_PCMReaderCallback != nullptr)
        m_PCMReaderCallback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (m_PCMSetPositionCallback != nullptr)
        m_PCMSetPositionCallback->Invoke(position);
}

// Defines both accessors as complete functions, which is why the uses below take no semicolon. The
// type must agree with the header's declaration and with the type given to the slot of the same
// field.
#define SOURCE_ACCESSORS(field, type)                                                          \
    type AudioSource::get_##field() { return s_SourceGet_##field.Get()(this); }               \
    void AudioSource::set_##field(type value) { s_SourceSet_##field.Get()(this, value); }
SOURCE_ACCESSORS(volume, float)
SOURCE_ACCESSORS(pitch, float)
SOURCE_ACCESSORS(time, float)
SOURCE_ACCESSORS(timeSamples, int32_t)
SOURCE_ACCESSORS(clip, AudioClip*)
SOURCE_ACCESSORS(loop, bool)
SOURCE_ACCESSORS(ignoreListenerVolume, bool)
SOURCE_ACCESSORS(playOnAwake, bool)
SOURCE_ACCESSORS(ignoreListenerPause, bool)
SOURCE_ACCESSORS(velocityUpdateMode, int32_t)
SOURCE_ACCESSORS(panLevel, float)
SOURCE_ACCESSORS(bypassEffects, bool)
SOURCE_ACCESSORS(dopplerLevel, float)
SOURCE_ACCESSORS(spread, float)
SOURCE_ACCESSORS(priority, int32_t)
SOURCE_ACCESSORS(mute, bool)
SOURCE_ACCESSORS(minDistance, float)
SOURCE_ACCESSORS(maxDistance, float)
SOURCE_ACCESSORS(pan, float)
SOURCE_ACCESSORS(rolloffMode, int32_t)
#undef SOURCE_ACCESSORS

bool AudioSource::get_isPlaying() { return s_SourcePlaying.Get()(this); }
// The delay is passed on unchanged, in samples, whereas PlayDelayed and the scheduled calls take
// floating-point times.
void AudioSource::Play(uint64_t delay) { s_SourcePlay.Get()(this, delay); }
void AudioSource::PlayDelayed(float delay) { s_SourcePlayDelayed.Get()(this, delay); }
void AudioSource::PlayScheduled(double time) { s_SourcePlayScheduled.Get()(this, time); }
void AudioSource::SetScheduledStartTime(double time) { s_SourceScheduledStart.Get()(this, time); }
void AudioSource::SetScheduledEndTime(double time) { s_SourceScheduledEnd.Get()(this, time); }
void AudioSource::Stop() { s_SourceStop.Get()(this); }
void AudioSource::Pause() { s_SourcePause.Get()(this); }
// The clip isn't tested here, unlike in PlayClipAtPosition; a null goes on to the internal call.
void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) { s_SourceOneShot.Get()(this, clip, volumeScale); }
void AudioSource::GetOutputData(Floats* samples, int32_t channel) { s_SourceOutput.Get()(this, samples, channel); }
void AudioSource::GetSpectrumData(Floats* samples, int32_t channel, int32_t window)
{
    // The window is a plain integer here and reaches the internal call as the FFTWindow argument,
    // without a range check.
    s_SourceSpectrum.Get()(this, samples, channel, window);
}

void AudioSource::PlayClipAtPosition(AudioClip* clip, Vector3 position, float volume)
{
    // Tested first: a missing clip leaves no speaker behind.
    if (!Object::op_Implicit(clip))
        tressel::RaiseNullReferenceEmpty();
    // A new object is made for every call, so overlapping sounds don't share a source and one
    // can't cut off another. They all carry the same name, so a search by name can't tell them
    // apart.
    GameObject* speaker = GameObject::New(kOneShotAudioName);
    speaker->get_transform()->set_position(position);
    // AddComponent is asked for the type at run time, so its result has to be cast to AudioSource
    // before the audio members can be used.
    auto* source = CastTo<AudioSource>(speaker->AddComponent(TypeOfClass<AudioSource>()));
    // Clip and volume are set before Play, which takes neither as an argument and would otherwise
    // start a source with no clip assigned.
    source->set_clip(clip);
    source->set_volume(volume);
    source->Play(static_cast<uint64_t>(0));
    Object::Destroy(speaker, clip->get_length() * Time::get_timeScale());
}

AudioClip* Microphone::Start(tressel::String* deviceName, bool loop, int32_t lengthSec, int32_t frequency)
{
    // The device name is forwarded untested, null included, and the returned clip is whatever the
    // internal call gives.
    return s_MicStart.Get()(deviceName, loop, lengthSec, frequency);
}
void Microphone::End(tressel::String* deviceName) { s_MicEnd.Get()(deviceName); }
bool Microphone::IsRecording(tressel::String* deviceName) { return s_MicRecording.Get()(deviceName); }
int32_t Microphone::GetPosition(tressel::String* deviceName) { return s_MicPosition.Get()(deviceName); }

// The body is empty on purpose: the static class definitions above do the registering. A call to
// this function gives the linker a reference to this unit, without which a static library's copy
// of it could be dropped along with those definitions.
void RegisterMovraEngineAudio() {}
} // namespace MovraEngine
