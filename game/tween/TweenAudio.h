#pragma once
// The audio a sound or one-shot tween drives: the engine's audio source and clip reached from
// their managed handles. Values that are not an audio source or clip raise InvalidCastException
// where they are read, as an exact unboxing would.
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace Game::TweenAudio
{
// The object's own audio source, or null.
MovraEngine::Component* SourceOf(MovraEngine::GameObject* target);
// A new audio source on the object that does not start by itself.
MovraEngine::Component* AddSource(MovraEngine::GameObject* target);
// The value as an audio source or clip handle (null stays null).
MovraEngine::Component* AsSource(tressel::Object* value);
MovraEngine::Object* AsClip(tressel::Object* value);

// A null or destroyed source raises NullReferenceException.
float Volume(MovraEngine::Component* source);
float Pitch(MovraEngine::Component* source);
void SetVolume(MovraEngine::Component* source, float volume);
void SetPitch(MovraEngine::Component* source, float pitch);
void SetClip(MovraEngine::Component* source, MovraEngine::Object* clip);
MovraEngine::Object* Clip(MovraEngine::Component* source);
// Seconds of the clip at pitch 1.
float ClipLength(MovraEngine::Object* clip);
// Plays the clip once beside the source's own channel, at the source's volume times the scale.
void PlayOneShot(MovraEngine::Component* source, MovraEngine::Object* clip, float volumeScale);
} // namespace Game::TweenAudio
