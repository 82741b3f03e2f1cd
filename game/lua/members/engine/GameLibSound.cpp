// The sound members: scripts play a clip by name into a group and set the groups' mute and
// limit. SoundManager keeps all state; a managed failure inside it becomes a Lua error.
#include <string>

#include "game/app/sound/SoundManager.h"
#include "game/lua/LuaEntry.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/engine/GameLibEngine.h"

namespace Game
{
namespace
{
constexpr const char* kClipNotText = "GameLib.PlaySound: the clip name must be a string";
constexpr const char* kGroupNotText = "GameLib.PlaySound: the group name must be a string";
constexpr const char* kPriorityNotNumber = "GameLib.PlaySound: the priority must be a number";
constexpr const char* kMutedGroupNotText = "GameLib.IsSoundGroupMuted: the group name must be a string";
constexpr const char* kSetMutedGroupNotText = "GameLib.SetSoundGroupMuted: the group name must be a string";
constexpr const char* kSetMutedNotBoolean = "GameLib.SetSoundGroupMuted: the muted flag must be a boolean";
constexpr const char* kMaxGroupNotText = "GameLib.SetSoundGroupMaxCount: the group name must be a string";
constexpr const char* kMaxNotNumber = "GameLib.SetSoundGroupMaxCount: the count must be a number";

// Lua strings only: a number is not a clip or group name here.
tressel::String* NameArg(lua_State* L, int index, const char* message)
{
    if (::lua_type(L, index) != LUA_TSTRING)
        LuaRaiseMessage(L, message);
    return (LuaApi::lua_tostring)(L, index);
}

// Runs the manager's operation; a managed exception is raised to Lua as its text (after
// the C++ frames have unwound, so the longjmp crosses none of them).
template <class Body>
void Guarded(lua_State* L, Body&& body)
{
    std::string failure;
    try
    {
        body();
    }
    catch (...)
    {
        failure = DescribeCurrentException();
    }
    if (!failure.empty())
        LuaRaiseMessage(L, failure);
}

int PlaySound(lua_State* L)
{
    tressel::String* clip = NameArg(L, 1, kClipNotText);
    tressel::String* group = NameArg(L, 2, kGroupNotText);
    if (::lua_type(L, 3) != LUA_TNUMBER)
        LuaRaiseMessage(L, kPriorityNotNumber);
    const int32_t priority = LuaApi::lua_tointeger(L, 3);
    SoundInstance* sound = nullptr;
    Guarded(L, [&] { sound = SoundManager::get_Instance()->Play(clip, group, priority); });
    if (sound == nullptr)
    {
        ::lua_pushnil(L);
        return 1;
    }
    return LuaMarshal::PushManaged(L, sound, "SoundInstance");
}

int IsSoundGroupMuted(lua_State* L)
{
    tressel::String* group = NameArg(L, 1, kMutedGroupNotText);
    bool muted = false;
    Guarded(L, [&] { muted = SoundManager::get_Instance()->IsGroupMuted(group); });
    ::lua_pushboolean(L, muted ? 1 : 0);
    return 1;
}

int SetSoundGroupMuted(lua_State* L)
{
    tressel::String* group = NameArg(L, 1, kSetMutedGroupNotText);
    if (::lua_type(L, 2) != LUA_TBOOLEAN)
        LuaRaiseMessage(L, kSetMutedNotBoolean);
    const bool muted = ::lua_toboolean(L, 2) != 0;
    const bool applyNow = ::lua_gettop(L) < 3 || ::lua_toboolean(L, 3) != 0;
    Guarded(L, [&] { SoundManager::get_Instance()->SetGroupMuted(group, muted, applyNow); });
    return 0;
}

int SetSoundGroupMaxCount(lua_State* L)
{
    tressel::String* group = NameArg(L, 1, kMaxGroupNotText);
    if (::lua_type(L, 2) != LUA_TNUMBER)
        LuaRaiseMessage(L, kMaxNotNumber);
    const int32_t count = LuaApi::lua_tointeger(L, 2);
    Guarded(L, [&] { SoundManager::get_Instance()->SetGroupMaxCount(group, count); });
    return 0;
}
} // namespace

void GameLibEngineMembers::InstallSoundMembers()
{
    LuaGameLib::Implement("PlaySound", &PlaySound);
    LuaGameLib::Implement("IsSoundGroupMuted", &IsSoundGroupMuted);
    LuaGameLib::Implement("SetSoundGroupMuted", &SetSoundGroupMuted);
    LuaGameLib::Implement("SetSoundGroupMaxCount", &SetSoundGroupMaxCount);
}
} // namespace Game
