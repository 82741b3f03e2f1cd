/*
 * Lets tweens read and drive audio through managed handles. Each function that takes a handle
 * resolves it to the native object by instance id at the time of the call, so no native pointer is
 * kept between calls. Results that are objects go back out as scripting wrappers. A handle that
 * resolves to nothing raises a null reference where the native object is needed, and a cast error
 * in the two functions that check a value's type.
 */
#include "game/tween/TweenAudio.h"

#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "platform/tressel/Exception.h"

namespace Game::TweenAudio
{
namespace
{
[[noreturn]] void RaiseNotAudio() { tressel::RaiseException("System", "InvalidCastException", "Specified cast is not valid."); }

// A null handle, a destroyed object and an engine object of another native type come back alike as
// null, so the caller decides which exception fits.
template <class Native>
Native* NativeOf(tressel::Object* value)
{
    if (value == nullptr)
        return nullptr;
    auto* handle = static_cast<MovraEngine::Object*>(
        tressel::CastClass(value, tressel::ClassOf<MovraEngine::Object>()));
    return dynamic_cast<Native*>(FindObjectByInstanceId(handle->GetInstanceID()));
}

::AudioSource& LiveSource(MovraEngine::Component* source)
{
    ::AudioSource* native = NativeOf<::AudioSource>(source);
    if (native == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return *native;
}

::AudioClip* LiveClip(MovraEngine::Object* clip) { return NativeOf<::AudioClip>(clip); }

MovraEngine::Component* SourceHandle(::AudioSource* source)
{
    if (source == nullptr)
        return nullptr;
    return static_cast<MovraEngine::Component*>(GetScriptingWrapper(source));
}

::GameObject& NativeGameObject(MovraEngine::GameObject* target)
{
    auto* native = ScriptApi::ObjectFromManaged<::GameObject>(MovraEngine::RequireGameObject(target));
    if (native == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return *native;
}
} // namespace

MovraEngine::Component* SourceOf(MovraEngine::GameObject* target)
{
    return SourceHandle(dynamic_cast<::AudioSource*>(NativeGameObject(target).FindComponentDerived(::AudioSource::kClassId)));
}

MovraEngine::Component* AddSource(MovraEngine::GameObject* target)
{
    std::string error;
    auto* source = dynamic_cast<::AudioSource*>(AddComponentByClassName(NativeGameObject(target), "AudioSource", &error));
    // The one-shot plays the clip itself; left on, re-enabling the object would play it again.
    if (source != nullptr)
        source->SetPlayOnAwake(false);
    return SourceHandle(source);
}

MovraEngine::Component* AsSource(tressel::Object* value)
{
    if (value == nullptr)
        return nullptr;
    // The check resolves the native object, so a non-null handle whose source has been destroyed
    // raises here too, while null passes through above.
    if (NativeOf<::AudioSource>(value) == nullptr)
        RaiseNotAudio();
    return static_cast<MovraEngine::Component*>(value);
}

MovraEngine::Object* AsClip(tressel::Object* value)
{
    if (value == nullptr)
        return nullptr;
    if (NativeOf<::AudioClip>(value) == nullptr)
        RaiseNotAudio();
    return static_cast<MovraEngine::Object*>(value);
}

float Volume(MovraEngine::Component* source) { return LiveSource(source).GetVolume(); }
float Pitch(MovraEngine::Component* source) { return LiveSource(source).GetPitch(); }
void SetVolume(MovraEngine::Component* source, float volume) { LiveSource(source).SetVolume(volume); }
void SetPitch(MovraEngine::Component* source, float pitch) { LiveSource(source).SetPitch(pitch); }

// The source must resolve, but a clip handle that resolves to nothing is passed on as a null clip.
void SetClip(MovraEngine::Component* source, MovraEngine::Object* clip) { LiveSource(source).SetClip(LiveClip(clip)); }

MovraEngine::Object* Clip(MovraEngine::Component* source)
{
    ::AudioClip* clip = LiveSource(source).GetClip();
    return clip != nullptr ? static_cast<MovraEngine::Object*>(GetScriptingWrapper(clip)) : nullptr;
}

float ClipLength(MovraEngine::Object* clip)
{
    ::AudioClip* native = LiveClip(clip);
    if (native == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return native->GetLength();
}

// Both handles are resolved before the audio state is looked at, so a bad handle raises even while
// audio is disabled.
void PlayOneShot(MovraEngine::Component* source, MovraEngine::Object* clip, float volumeScale)
{
    ::AudioSource& player = LiveSource(source);
    ::AudioClip* sound = LiveClip(clip);
    if (sound == nullptr)
        tressel::RaiseNullReferenceEmpty();
    AudioManager& manager = GetAudioManager();
    AudioKit::System* system = manager.GetSystem();
    if (manager.IsAudioDisabled() || system == nullptr)
        return;
    // A handle of 0 means no channel was created, so there is nothing to set up.
    AudioKit::ChannelHandle channel = sound->CreateChannel(&player);
    if (channel == 0)
        return;
    // A source volume of 0.5 with a scale of 0.5 plays at 0.25. The source's own volume is not
    // changed.
    system->SetVolume(channel, player.GetVolume() * volumeScale);
    system->SetPitch(channel, player.GetPitch());
    // Carries the manager's pause state over, so a one-shot started during a pause does not sound
    // through it.
    system->SetPaused(channel, manager.IsPaused());
}
} // namespace Game::TweenAudio
