#pragma once
// The game library's members over engine objects and the game's components: widget
// depths, cooldown sprites, jumps, the HUD follower's callback, floating texts, the fixed
// component, pooled UI, UI templates, path ribbons, mesh combining, textures with alpha
// (the widgets group); terrain, positions, font characters, value behaviours, the timed
// asset cache, the centre message and pinch notification (the engine group); and the
// bindings of the engine classes scripts hold.
#include <cstdint>
#include <functional>
#include <string>

#include "game/lua/LuaApi.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"

namespace MovraEngine
{
struct GameObject;
}

namespace Game
{
// Installs both groups into LuaGameLib and adds the engine class bindings; call before
// the VM registers its classes and GameLib.
void RegisterEngineGameLibMembers();

namespace GameLibEngineHooks
{
// The screen size CaptureScreenRect checks against (default: the engine's Screen; a test seam).
void SetScreenSizeSource(std::function<void(int32_t& width, int32_t& height)> source);
// Where the web, capture and connection members start their routines. GameMain's behaviour
// installs its own coroutines at Start and clears them when GameMain goes, so a routine stops
// with the Lua state that holds its callback; with none installed the members raise a Lua
// error before they make a request (tests step the routines themselves). Replacing or
// clearing the starter closes the attempt of every connect routine still waiting on the old
// one and ends those routines.
void SetRoutineStarter(std::function<void(tressel::Object* routine)> starter);
// The start-up's game server for ConnectServer, ahead of the client configuration's entry
// (an empty host or port 0 keeps that entry's value).
void SetServerOverride(const std::string& host, int32_t port);
// The base address WebGetRelative puts in front of its path (a setting; empty: refused).
void SetRelativeWebBase(const std::string& base);
} // namespace GameLibEngineHooks

namespace GameLibEngineMembers
{
inline constexpr const char* kNoQuadValue = "GameLib: the object has no QuadValueBehaviour";

void InstallWidgetMembers();
void InstallEngineMembers();
// The entity systems' engine side: game objects as entities, casts, clocks, camera, picking.
void InstallEntityWorld();
// The nameplates' UI side (HeadTextWidget plates under a UI parent) and NameplateLib.
void InstallNameplateUi();
// The orbit camera's view camera, distance limit and spherical placement, added to its class.
void AddOrbitCameraMembers();
void AddEngineClassBindings();
// The AudioClip and AudioSource classes (part of the engine class bindings).
void AddAudioClassBindings();
// PlaySound and the sound groups' mute and limit, over SoundManager (whose classes the player
// registers with RegisterSoundManager).
void InstallSoundMembers();
// The web request, screen capture, server connection and asset-list members.
void InstallWebMembers();

// The pinch handler of SetPinchNotify: calls the global OnCameraPinch(change > 0, change).
void OnPinch(float change);
// Pinch handlers added to a camera and not yet removed (tests).
int32_t PinchHandlerCount(tressel::Object* camera);
void ResetForTests();

// Shared argument reading of both groups.
// The store's object at the index as a T: a userdata that is not in the store is the
// object-argument error; another class a Lua error naming the class expected.
tressel::Object* TypedArg(lua_State* L, int index, tressel::Class* klass, const char* member, const char* className);
template <class T>
T* Typed(lua_State* L, int index, const char* member, const char* className)
{
    return static_cast<T*>(TypedArg(L, index, tressel::ClassOf<T>(), member, className));
}
// The live game object at the index (a destroyed one is the object-argument error).
MovraEngine::GameObject* GameObjectAt(lua_State* L, int index, const char* member);
// An engine object destroyed or null.
bool IsDead(tressel::Object* object);
} // namespace GameLibEngineMembers
} // namespace Game
