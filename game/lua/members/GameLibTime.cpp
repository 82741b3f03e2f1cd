// Timer, time, sleep-request, protocol and capture members.
#include <time.h>

#include <algorithm>
#include <cmath>

#include "base/FormatString.h"
#include "game/app/GameHost.h"
#include "game/app/GameMain.h"
#include "game/app/services/SleepRequests.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "platform/tressel/Registration.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/net/Protocol.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/entities/EntityController.h"
#include "game/systems/entities/ObjectAgent.h"
#include "game/systems/data/TimeUtil.h"

namespace Game
{
namespace
{
using namespace GameLibMembers;

// Lets scripts run timers, read and adjust clocks, manage sleep requests, fetch a protocol's
// payload and capture the screen. Callbacks that outlive the Lua call are kept as registry
// references: timers hand theirs to an EntityController or to GameMain, and a capture releases its
// own when it reports back. References are dropped here only if adding a timer throws. The capture
// function lives in a single slot, filled through SetScreenCapture and empty until then.
GameLibHooks::ScreenCapture& Capture()
{
    static GameLibHooks::ScreenCapture capture;
    return capture;
}

// The agent of the object argument; the two faults of the timer members.
EntityController* TimerAgentArg(lua_State* L, int index)
{
    tressel::Object* object = nullptr;
    // The same test as in ObjectArg, repeated so that the error can show the address. It prints as
    // null when the argument isn't full userdata.
    void* address = ::lua_type(L, index) == LUA_TUSERDATA ? ::lua_touserdata(L, index) : nullptr;
    if (address == nullptr || !LuaMarshal::TryGetObject(address, object) || object == nullptr)
        LuaMarshal::RaiseWithTraceback(L, FormatString("GameLib.AddObjectTimer: no object for userdata %p", address));
    tressel::Object* gameObject = SceneObjects::Get().toGameObject(object);
    EntityController* agent = gameObject ? EntityController::Get(gameObject) : nullptr;
    if (agent == nullptr)
    {
        // Two cases end here: the object leads to no game object, or the game object has no
        // controller. The name in the message tells them apart.
        std::string name = gameObject ? SceneObjects::Get().getName(gameObject) : std::string("(not a game object)");
        LuaMarshal::RaiseWithTraceback(L, name + " has no EntityController for its timers");
    }
    return agent;
}

// References of the callback and its argument (LUA_NOREF for a nil argument).
void TakeTimerRefs(lua_State* L, int functionIndex, int32_t& functionRef, int32_t& argumentRef)
{
    ::lua_pushvalue(L, functionIndex);
    // luaL_ref pops the value it stores, so a copy is pushed first and the arguments keep their
    // positions for the read at functionIndex + 1.
    functionRef = ::luaL_ref(L, LUA_REGISTRYINDEX);
    if (::lua_type(L, functionIndex + 1) == LUA_TNIL)
        argumentRef = LUA_NOREF;
    else
    {
        ::lua_pushvalue(L, functionIndex + 1);
        argumentRef = ::luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

// luaL_unref ignores negative references, so LUA_NOREF from a nil argument needs no test.
void DropRefs(lua_State* L, int32_t functionRef, int32_t argumentRef)
{
    ::luaL_unref(L, LUA_REGISTRYINDEX, functionRef);
    ::luaL_unref(L, LUA_REGISTRYINDEX, argumentRef);
}

// Arguments are object, seconds, repeat flag, function and the function's argument. The agent is
// resolved first, so a bad object raises before any reference is taken.
int AddObjectTimer(lua_State* L)
{
    EntityController* agent = TimerAgentArg(L, 1);
    const float seconds = LuaApi::lua_tofloat(L, 2);
    const bool repeat = ::lua_toboolean(L, 3) != 0;
    int32_t functionRef, argumentRef;
    TakeTimerRefs(L, 4, functionRef, argumentRef);
    int32_t id;
    try
    {
        // This AddTimer takes the inverse of the repeat flag, whereas GameMain's takes it as
        // given. Swapping the two would turn repeating timers into single ones.
        id = agent->AddTimer(seconds, !repeat, functionRef, argumentRef);
    }
    catch (...)
    {
        // No timer was returned to own the references, so without this the function and its
        // argument would stay in the registry.
        DropRefs(L, functionRef, argumentRef);
        throw;
    }
    ::lua_pushinteger(L, id);
    return 1;
}

// A Lua C function receives only the state, so the late flag is a template argument and each value
// is registered under its own name. There is no object argument, so the function sits at index 3
// and its argument at 4.
template <bool Late>
int AddMainTimer(lua_State* L)
{
    const float seconds = LuaApi::lua_tofloat(L, 1);
    const bool repeat = ::lua_toboolean(L, 2) != 0;
    int32_t functionRef, argumentRef;
    TakeTimerRefs(L, 3, functionRef, argumentRef);
    int32_t id;
    try
    {
        id = GameMain::instance->AddTimer(repeat, functionRef, argumentRef, Late, seconds);
    }
    catch (...)
    {
        DropRefs(L, functionRef, argumentRef);
        throw;
    }
    ::lua_pushinteger(L, id);
    return 1;
}

// Used for cancel and reset. Unlike TimerAgentArg it goes through GameObjectArg, so an object that
// is no longer alive is refused too.
EntityController* AgentOrObjectError(lua_State* L, int index)
{
    EntityController* agent = EntityController::Get(GameObjectArg(L, index));
    if (agent == nullptr)
        LuaMarshal::RaiseWithTraceback(L, kObjectError);
    return agent;
}

// The id is the one AddObjectTimer returned, looked up on this object's controller. Timers from
// AddTimer and AddLateTimer go through CancelTimer instead.
int CancelObjectTimer(lua_State* L)
{
    AgentOrObjectError(L, 1)->RemoveTimer(int32_t(LuaApi::lua_tointeger(L, 2)));
    return 0;
}

int ResetObjectTimer(lua_State* L)
{
    AgentOrObjectError(L, 1)->ResetTimer(int32_t(LuaApi::lua_tointeger(L, 2)));
    return 0;
}

int CancelTimer(lua_State* L)
{
    GameMain::instance->CancelTimer(LuaApi::lua_tointeger(L, 1));
    return 0;
}

int ResetTimer(lua_State* L)
{
    GameMain::instance->ResetTimer(LuaApi::lua_tointeger(L, 1));
    return 0;
}

int GetTimerReport(lua_State* L)
{
    LuaApi::lua_pushstring(L, TimerSet::Report());
    return 1;
}

// A double truncated toward zero and clamped into the signed 32-bit range (NaN: 0).
int32_t ClampToInt32(double value)
{
    // std::clamp would let NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // Clamping before the cast keeps it defined: -1.7 gives -1 and 5000000000 gives 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// Returns two numbers: the current time plus the given offset as an unsigned 32-bit value, and the
// low 16 bits of a second clock.
int GetStampPair(lua_State* L)
{
    const double sum = LuaApi::lua_tonumber(L, 1) + TimeUtil::NowSinceEpoch();
    // A negative sum wraps when it becomes unsigned: -1.5 is cut to -1 and comes out as
    // 4294967295.
    const uint32_t first = static_cast<uint32_t>(ClampToInt32(sum));
    const double sinceReference = std::trunc(TimeUtil::MillisSinceSecondReference());
    // The mask keeps the value in 0 to 65535, so it starts over regularly: 65535 stays, 65536
    // gives 0 and 65537 gives 1.
    const uint32_t second = static_cast<uint32_t>(static_cast<int64_t>(sinceReference) & 0xFFFF);
    ::lua_pushnumber(L, first);
    ::lua_pushnumber(L, second);
    return 2;
}

int SetServerClockOffset(lua_State* L)
{
    // Server time minus local time: 5000 against 4000 stores 1000. Adding the offset to a later
    // local time, as GetStampPair does with its argument, gives server time again.
    const double d = LuaApi::lua_tonumber(L, 1) - TimeUtil::NowSinceEpoch();
    TimeUtil::clockOffsetMs = d;
    ::lua_pushnumber(L, d);
    return 1;
}

int SetTimeZoneBias(lua_State* L)
{
    FrameServices::get_Instance().Clock().timeZoneBias = LuaApi::lua_tointeger(L, 1);
    return 0;
}

// Returns year, month from 1, day, weekday from 0 for Sunday, hour, minute and second, in that
// order. The weekday comes before the hour, so scripts must unpack by position.
int GetLocalDateTime(lua_State* L)
{
    ::tzset();
    time_t moment;
    // Only a real number selects a moment. Nil, a missing argument and even a numeric string such
    // as "5" mean the current time.
    if (::lua_type(L, 1) == LUA_TNUMBER)
    {
        // Floor keeps times before the epoch in the right second: -0.5 becomes -1, where a plain
        // cast would give 0.
        const double seconds = std::floor(::lua_tonumber(L, 1));
        // Written as a negated range so that NaN, which fails every comparison, is refused before
        // the cast.
        if (!(seconds >= -67768040609740800.0 && seconds <= 67768036191676799.0))
            LuaRaiseMessage(L, "GameLib.GetLocalDateTime: the time is out of range");
        moment = static_cast<time_t>(seconds);
    }
    else
        moment = ::time(nullptr);
    struct tm local{};
    if (::localtime_r(&moment, &local) == nullptr)
        LuaRaiseMessage(L, "GameLib.GetLocalDateTime: the time is out of range");
    ::lua_pushinteger(L, local.tm_year + 1900);
    ::lua_pushinteger(L, local.tm_mon + 1);
    ::lua_pushinteger(L, local.tm_mday);
    ::lua_pushinteger(L, local.tm_wday);
    ::lua_pushinteger(L, local.tm_hour);
    ::lua_pushinteger(L, local.tm_min);
    ::lua_pushinteger(L, local.tm_sec);
    return 7;
}

int AddSleepRequest(lua_State* L)
{
    ::lua_pushinteger(L, IdRegistry::Add());
    return 1;
}

int SetSleepRequest(lua_State* L)
{
    IdRegistry::Set(LuaApi::lua_tointeger(L, 1), LuaApi::lua_tointeger(L, 2), LuaApi::lua_tointeger(L, 3));
    return 0;
}

int RemoveSleepRequest(lua_State* L)
{
    IdRegistry::Remove(LuaApi::lua_tointeger(L, 1));
    return 0;
}

int GetProtocolPayload(lua_State* L)
{
    tressel::Object* object = ObjectArg(L, 1);
    // The cast below reads the payload field, so any other managed class has to be refused first.
    if (!tressel::IsInstanceOf(object, tressel::ClassOf<QNET::NetProtocol>()))
        LuaMarshal::RaiseWithTraceback(L, std::string(kObjectError) + " (not a protocol with a payload)");
    return LuaMarshal::PushManaged(L, static_cast<QNET::NetProtocol*>(object)->payload, "OctetsStream");
}

// OnCaptureResult: the component's one call back.
void OnCaptureResult(int32_t reference, bool success, const std::string& path)
{
    // The capture may finish after the Lua VM is gone. There is then nobody to tell, and the
    // result is dropped.
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr)
        return;
    lua_State* L = vm->L;
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    ::luaL_unref(L, LUA_REGISTRYINDEX, reference);
    // Nothing is stored under the reference, so the nil is popped and no call is made.
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    ::lua_pushboolean(L, success);
    ::lua_pushlstring(L, path.data(), path.size());
    // The call takes the success flag and the path and keeps no results. On failure the error
    // value is popped, so the stack is left at its former height.
    if (!vm->PCall(2, 0))
        lua_pop(L, 1);
}

// Takes a file name and a callback and returns that same callback. The callback later receives a
// success flag and a path.
int CaptureScreenToFile(lua_State* L)
{
    if (::lua_type(L, 2) != LUA_TFUNCTION)
        LuaRaiseMessage(L, "GameLib.CaptureScreenToFile: argument 2 must be a function");
    ::lua_pushvalue(L, 2);
    // The reference keeps the function alive after this call returns, since the result may arrive
    // later, when the Lua stack no longer holds it.
    const int32_t reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
    const std::string name = TextArg(L, 1);
    // Captures just the number, not the Lua state, so OnCaptureResult can look up the VM again
    // when the result comes.
    auto done = [reference](bool success, const std::string& path) { OnCaptureResult(reference, success, path); };
    if (Capture())
        Capture()(name, done);
    else
    {
        LuaLog::Warning("GameLib.CaptureScreenToFile: no screen capture is installed");
        // The script still gets its callback, here before this function returns. For the name
        // "shot" the path ends in "/shot.png", though no such file was written.
        done(false, DataRoot() + "/" + name + ".png");
    }
    ::lua_pushvalue(L, 2);
    return 1;
}
} // namespace

// Replaces the earlier capture. Passing an empty function uninstalls it, and HasScreenCapture then
// returns false.
void GameLibHooks::SetScreenCapture(ScreenCapture capture) { Capture() = std::move(capture); }
bool GameLibHooks::HasScreenCapture() { return static_cast<bool>(Capture()); }

void GameLibMembers::InstallTimeMembers()
{
    LuaGameLib::Implement("GetStampPair", &GetStampPair);
    LuaGameLib::Implement("SetServerClockOffset", &SetServerClockOffset);
    LuaGameLib::Implement("SetTimeZoneBias", &SetTimeZoneBias);
    LuaGameLib::Implement("GetLocalDateTime", &GetLocalDateTime);
    LuaGameLib::Implement("AddSleepRequest", &AddSleepRequest);
    LuaGameLib::Implement("SetSleepRequest", &SetSleepRequest);
    LuaGameLib::Implement("RemoveSleepRequest", &RemoveSleepRequest);
    LuaGameLib::Implement("GetProtocolPayload", &GetProtocolPayload);
    LuaGameLib::Implement("AddObjectTimer", &AddObjectTimer);
    LuaGameLib::Implement("CancelObjectTimer", &CancelObjectTimer);
    LuaGameLib::Implement("ResetObjectTimer", &ResetObjectTimer);
    // AddTimer and AddLateTimer share one body and differ only in the flag passed to GameMain, so
    // a change to AddMainTimer affects both.
    LuaGameLib::Implement("AddTimer", &AddMainTimer<false>);
    LuaGameLib::Implement("AddLateTimer", &AddMainTimer<true>);
    LuaGameLib::Implement("CancelTimer", &CancelTimer);
    LuaGameLib::Implement("ResetTimer", &ResetTimer);
    LuaGameLib::Implement("GetTimerReport", &GetTimerReport);
    LuaGameLib::Implement("CaptureScreenToFile", &CaptureScreenToFile);
}
} // namespace Game
