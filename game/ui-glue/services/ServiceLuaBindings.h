#pragma once
// The services' Lua faces: the global "VoiceRoomService" (the voice Lua library the scripts
// drive, Update included, once per frame), "EffectPoolManager" and "PooledEffect" (pooled
// effects), "SceneMarkers.LoadArena" (the client configuration's arena markers) and the
// screen capturer behind GameLib.CaptureScreenToFile.
namespace Game
{
// Call before the Lua state starts (adds the bindings once).
void RegisterServiceLuaBindings();
} // namespace Game
