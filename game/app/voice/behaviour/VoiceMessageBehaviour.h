#pragma once
// The script behaviour "Game.VoiceMessageBehaviour" of the game's image: the engine's face
// of VoiceMessage. A scene object with it gets the one VoiceMessage at Awake and gives it
// up at OnDestroy.

// Registers the audio classes, the VoiceMessage Lua binding and this behaviour; call
// before the engine registers its classes and before the Lua state is made.
void RegisterVoiceMessageBehaviour();
