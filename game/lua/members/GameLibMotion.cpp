// Motion, behaviour and scene members: the object's ObjectAgent runs one motion per
// kind and reports 1 on arrival, 0 when stopped or replaced; a Lua callback hears one of
// them exactly once and is released without a call when the object goes away.
#include "Runtime/Core/FormatString.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/systems/GroundProbe.h"
#include "game/systems/ObjectAgent.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/GCHandle.h"

namespace Game
{
namespace
{
using namespace GameLibMembers;

// LuaStatusCallback: status 2 only releases the reference; 0 and 1 call the function.
ObjectAgent::StatusCallback MakeStatusCallback(lua_State* L, int index)
{
    ::lua_pushvalue(L, index);
    int32_t reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
    return [reference](int32_t status)
    {
        LuaVm* vm = LuaVmHolder::Get();
        if (vm == nullptr || vm->L == nullptr)
            return;
        lua_State* state = vm->L;
        if (status == 2)
        {
            ::luaL_unref(state, LUA_REGISTRYINDEX, reference);
            return;
        }
        ::lua_rawgeti(state, LUA_REGISTRYINDEX, reference);
        ::luaL_unref(state, LUA_REGISTRYINDEX, reference);
        ::lua_pushinteger(state, status);
        vm->PCallNoResults(1);
    };
}

// Argument kinds of the motion checks, in order; each failing check has its own message.
enum class Check
{
    Userdata,
    Table,
    Number,
    Boolean,
    Function, // only when the call has that argument
};
constexpr Check kObj = Check::Userdata, kPos = Check::Table, kNum = Check::Number, kBool = Check::Boolean,
                kFn = Check::Function;

void RunChecks(lua_State* L, const char* member, std::initializer_list<Check> checks)
{
    int index = 0;
    for (Check check : checks)
    {
        ++index;
        const int type = ::lua_type(L, index);
        bool ok = true;
        const char* what = "";
        switch (check)
        {
        case Check::Userdata: ok = type == LUA_TUSERDATA; what = "an object"; break;
        case Check::Table: ok = type == LUA_TTABLE; what = "a position table"; break;
        case Check::Number: ok = type == LUA_TNUMBER; what = "a number"; break;
        case Check::Boolean: ok = type == LUA_TBOOLEAN; what = "a boolean"; break;
        case Check::Function: ok = ::lua_gettop(L) < index || type == LUA_TFUNCTION; what = "a function"; break;
        }
        if (!ok)
            LuaRaiseMessage(L, FormatString("GameLib.%s: argument %d must be %s", member, index, what));
    }
}

ObjectAgent* AgentArg(lua_State* L, int index)
{
    ObjectAgent* agent = ObjectAgent::Get(GameObjectArg(L, index));
    if (agent == nullptr)
        LuaMarshal::RaiseWithTraceback(L, kObjectError);
    return agent;
}

ObjectAgent::StatusCallback OptionalCallback(lua_State* L, int index)
{
    return ::lua_gettop(L) >= index ? MakeStatusCallback(L, index) : ObjectAgent::StatusCallback();
}

template <MotionKind Kind>
int Move(lua_State* L)
{
    static const char* const names[] = {"MoveTo", "", "MoveOnGround", "MoveFlat"};
    RunChecks(L, names[static_cast<int>(Kind)], {kObj, kPos, kNum, kFn});
    ObjectAgent* agent = AgentArg(L, 1);
    Vector3f target = LuaMarshal::GetVector3(L, 2);
    float speed = LuaApi::lua_tofloat(L, 3);
    agent->StartMove(Kind, target, speed, false, OptionalCallback(L, 4));
    return 0;
}

int MoveToWithFlag(lua_State* L)
{
    RunChecks(L, "MoveToWithFlag", {kObj, kPos, kNum, kBool, kFn});
    ObjectAgent* agent = AgentArg(L, 1);
    Vector3f target = LuaMarshal::GetVector3(L, 2);
    float speed = LuaApi::lua_tofloat(L, 3);
    bool option = ::lua_toboolean(L, 4) != 0;
    agent->StartMove(MotionKind::MoveWithOption, target, speed, option, OptionalCallback(L, 5));
    return 0;
}

int MoveTimed(lua_State* L)
{
    RunChecks(L, "MoveTimed", {kObj, kPos, kNum, kFn});
    ObjectAgent* agent = AgentArg(L, 1);
    Vector3f target = LuaMarshal::GetVector3(L, 2);
    float duration = LuaApi::lua_tofloat(L, 3);
    agent->StartTimedMove(target, duration, OptionalCallback(L, 4));
    return 0;
}

int RetargetTimedMove(lua_State* L)
{
    RunChecks(L, "RetargetTimedMove", {kObj, kPos});
    ObjectAgent* agent = AgentArg(L, 1);
    ::lua_pushinteger(L, agent->RetargetTimedMove(LuaMarshal::GetVector3(L, 2)));
    return 1;
}

int StartTurn(lua_State* L)
{
    RunChecks(L, "StartTurn", {kObj, kNum, kBool, kFn});
    ObjectAgent* agent = AgentArg(L, 1);
    agent->StartTurn(LuaApi::lua_tofloat(L, 2), ::lua_toboolean(L, 3) != 0, OptionalCallback(L, 4));
    return 0;
}

int StartOrbit(lua_State* L)
{
    RunChecks(L, "StartOrbit", {kObj, kPos, kPos, kNum, kFn});
    ObjectAgent* agent = AgentArg(L, 1);
    Vector3f first = LuaMarshal::GetVector3(L, 2);
    Vector3f second = LuaMarshal::GetVector3(L, 3);
    agent->StartOrbit(first, second, LuaApi::lua_tofloat(L, 4), OptionalCallback(L, 5));
    return 0;
}

int SetOrbitSpeed(lua_State* L)
{
    RunChecks(L, "SetOrbitSpeed", {kObj, kNum});
    AgentArg(L, 1)->SetOrbitSpeed(LuaApi::lua_tofloat(L, 2));
    return 0;
}

int StopMotion(lua_State* L)
{
    RunChecks(L, "StopMotion", {kObj, kNum});
    AgentArg(L, 1)->Stop(LuaApi::lua_tointeger(L, 2));
    return 0;
}

int AttachLuaBehaviour(lua_State* L)
{
    ::lua_pushvalue(L, 1);
    int32_t reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
    tressel::Object* object = nullptr;
    try
    {
        object = GameObjectArg(L, 2);
    }
    catch (...)
    {
        ::luaL_unref(L, LUA_REGISTRYINDEX, reference);
        throw;
    }
    const bool first = ::lua_toboolean(L, 3) != 0;
    const bool second = ::lua_type(L, 4) == LUA_TNIL || ::lua_type(L, 4) == LUA_TNONE ? false : ::lua_toboolean(L, 4) != 0;
    LuaTableBehaviour::Add(object)->Bind(reference, first, second);
    return 0;
}

int SnapToGround(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TUSERDATA)
        LuaRaiseMessage(L, "GameLib.SnapToGround: argument 1 must be an object");
    if (::lua_type(L, 2) != LUA_TTABLE)
        LuaRaiseMessage(L, "GameLib.SnapToGround: argument 2 must be a position table");
    tressel::Object* object = GameObjectArg(L, 1);
    Vector3f p = LuaMarshal::GetVector3(L, 2);
    LuaLog::Info(FormatString("SnapToGround: y %g", static_cast<double>(p.y)));
    float ground = GroundProbe::CastDown(p.x, p.y + 50.0f, p.z, 0.0f);
    LuaLog::Info(FormatString("SnapToGround: ground %g", static_cast<double>(ground)));
    SceneObjects::Get().setPosition(object, Vector3f(p.x, ground, p.z));
    return 0;
}

int AddWatchRegion(lua_State* L)
{
    ObjectAgent* agent = AgentArg(L, 1);
    agent->AddWatchRegion({LuaApi::lua_tointeger(L, 2), LuaApi::lua_tofloat(L, 3), LuaApi::lua_tofloat(L, 4),
                           LuaApi::lua_tofloat(L, 5), LuaApi::lua_tofloat(L, 6)});
    return 0;
}

int ClearWatchRegions(lua_State* L)
{
    AgentArg(L, 1)->ClearWatchRegions();
    return 0;
}

// ---- lightmaps ----
struct LightmapStore
{
    std::vector<uintptr_t> handles;
    GameLibHooks::LightmapList list;
    std::function<void(const GameLibHooks::LightmapList&)> sink;

    void Set(const GameLibHooks::LightmapList& records)
    {
        for (uintptr_t h : handles)
            tressel::FreeGCHandle(h);
        handles.clear();
        for (const auto& [far, near] : records)
        {
            handles.push_back(tressel::NewGCHandle(far));
            if (near != nullptr)
                handles.push_back(tressel::NewGCHandle(near));
        }
        list = records;
        if (sink)
            sink(records);
    }
};
LightmapStore& Lightmaps()
{
    static auto* store = new LightmapStore();
    return *store;
}

bool IsTexture2D(tressel::Object* object)
{
    return std::string(tressel::ClassName(tressel::ObjectClass(object))) == "Texture2D";
}

int SetLightmaps(lua_State* L)
{
    const int type = ::lua_type(L, 1);
    if (type == LUA_TNIL || type == LUA_TNONE)
    {
        Lightmaps().Set({});
        return 0;
    }
    if (type != LUA_TTABLE)
        LuaRaiseMessage(L, "GameLib.SetLightmaps: argument 1 must be nil or a list of textures");
    GameLibHooks::LightmapList records;
    const int n = static_cast<int>(::lua_objlen(L, 1));
    for (int i = 1; i <= n; i += 2)
    {
        ::lua_rawgeti(L, 1, i);
        ::lua_rawgeti(L, 1, i + 1);
        const int top = ::lua_gettop(L);
        tressel::Object* far = ObjectArg(L, top - 1);
        tressel::Object* near = ObjectArg(L, top);
        lua_pop(L, 2);
        if (!IsTexture2D(far))
        {
            LuaLog::Warning(FormatString("GameLib.SetLightmaps: entry %d is not a 2D texture", i));
            continue;
        }
        if (!IsTexture2D(near))
        {
            LuaLog::Warning(FormatString("GameLib.SetLightmaps: entry %d is not a 2D texture", i + 1));
            continue;
        }
        records.emplace_back(far, near == far ? nullptr : near);
    }
    Lightmaps().Set(records);
    return 0;
}
} // namespace

void GameLibHooks::SetLightmapSink(std::function<void(const LightmapList&)> sink) { Lightmaps().sink = std::move(sink); }
const GameLibHooks::LightmapList& GameLibHooks::CurrentLightmaps() { return Lightmaps().list; }

void GameLibMembers::InstallMotionMembers()
{
    LuaGameLib::Implement("MoveTo", &Move<MotionKind::Move>);
    LuaGameLib::Implement("MoveToWithFlag", &MoveToWithFlag);
    LuaGameLib::Implement("MoveOnGround", &Move<MotionKind::GroundMove>);
    LuaGameLib::Implement("MoveTimed", &MoveTimed);
    LuaGameLib::Implement("RetargetTimedMove", &RetargetTimedMove);
    LuaGameLib::Implement("StartTurn", &StartTurn);
    LuaGameLib::Implement("StartOrbit", &StartOrbit);
    LuaGameLib::Implement("SetOrbitSpeed", &SetOrbitSpeed);
    LuaGameLib::Implement("MoveFlat", &Move<MotionKind::MoveFlat>);
    LuaGameLib::Implement("StopMotion", &StopMotion);
    LuaGameLib::Implement("AttachLuaBehaviour", &AttachLuaBehaviour);
    LuaGameLib::Implement("SetLightmaps", &SetLightmaps);
    LuaGameLib::Implement("SnapToGround", &SnapToGround);
    LuaGameLib::Implement("AddWatchRegion", &AddWatchRegion);
    LuaGameLib::Implement("ClearWatchRegions", &ClearWatchRegions);
}
} // namespace Game
