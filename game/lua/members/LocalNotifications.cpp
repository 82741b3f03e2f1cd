/*
 * Bridges the scripts' NotifyLib functions to the native notification calls. A script's call reads
 * its argument, goes through the matching LocalNotifications function and pushes the integer that
 * comes back. InstallLuaLibrary only hands over a callback; the entries are filled in when that
 * callback runs with a Lua state.
 */
#include "game/lua/members/LocalNotifications.h"

#include <vector>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "platform/services/LocalNotificationRecorder.h"

namespace Game
{
namespace
{
// A missing or non-text argument goes on as a null request, while an empty string stays an empty
// request. A number passes as its text.
int NotifySchedule(lua_State* L)
{
    size_t length = 0;
    const char* bytes = ::lua_isstring(L, 1) ? ::lua_tolstring(L, 1, &length) : nullptr;
    const std::string request = bytes != nullptr ? std::string(bytes, length) : std::string();
    ::lua_pushinteger(L, LocalNotifications::Schedule(bytes != nullptr ? &request : nullptr));
    return 1;
}

int NotifyClear(lua_State* L)
{
    ::lua_pushinteger(L, LocalNotifications::Clear());
    return 1;
}

// Created once and never deleted, so the list handed to RegisterLibrary stays valid after the
// call.
std::vector<LuaRegEntry>& NotifyEntries()
{
    static auto* entries = new std::vector<LuaRegEntry>();
    return *entries;
}

void RegisterNotifyLib(lua_State* L)
{
    NotifyEntries() = {{"Schedule", &NotifySchedule}, {"Clear", &NotifyClear}};
    LuaVm::RegisterLibrary(L, "NotifyLib", NotifyEntries());
}
} // namespace

int32_t LocalNotifications::Schedule(const std::string* request)
{
    // The native copy: zero-terminated, freed when the call returns.
    if (request == nullptr)
        return TkCsdk_ScheduleLocalNotification(nullptr);
    const std::string copy = *request;
    return TkCsdk_ScheduleLocalNotification(copy.c_str());
}

int32_t LocalNotifications::Clear() { return TkCsdk_ClearLocalNotifications(); }

void LocalNotifications::InstallLuaLibrary() { LuaGameLib::AddCompanionLibrary(&RegisterNotifyLib); }
} // namespace Game
