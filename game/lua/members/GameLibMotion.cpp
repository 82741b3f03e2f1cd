// Motion, behaviour and scene members: the object's EntityController runs one command per
// kind and reports 1 on arrival, 0 when stopped or replaced; a Lua callback hears one of
// them exactly once and is released without a call when the object goes away.
#include "base/FormatString.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/systems/entities/GroundProbe.h"
#include "game/systems/entities/EntityController.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/entities/ObjectAgent.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/GCHandle.h"

namespace Game
{
namespace
{
using namespace GameLibMembers;

// LuaStatusCallback: status 2 only releases the reference; 0 and 1 call the function.
MoveCommand::Callback MakeStatusCallback(lua_State* L, int index)
{
    ::lua_pushvalue(L, index);
    // luaL_ref pops the copy pushed above, so the caller's arguments keep their indices. The
    // registry entry keeps the function alive until the callback runs.
    int32_t reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
    // Only the reference number is captured. The Lua state is looked up at call time, so a
    // callback that arrives after the VM has gone does nothing.
    return [reference](int32_t status)
    {
        LuaVm* vm = LuaVmHolder::Get();
        if (vm == nullptr || vm->L == nullptr)
            return;
        lua_State* state = vm->L;
        if (status == 2)
        {
            ::luaL_unref(state, LUA_REGISTRYINDEX, reference);
            // Whichever status arrives, the reference is given back. The callback must not run
            // twice, because luaL_ref may by then have handed the same number to another value.
            return;
        }
        ::lua_rawgeti(state, LUA_REGISTRYINDEX, reference);
        ::luaL_unref(state, LUA_REGISTRYINDEX, reference);
        ::lua_pushinteger(state, status);
        // The reference is already released here, but the function is held by the stack for the
        // call, so a failing handler leaks nothing.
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

// The position in the list is the Lua argument index, counted from 1, and the first mismatch
// raises. MoveTo with a string as speed gives "GameLib.MoveTo: argument 3 must be a number", even
// for "5", as the exact Lua type is compared. Arguments beyond the list are ignored.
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
        // The argument may be left out, but an explicit nil still counts in lua_gettop and is
        // refused.
        case Check::Function: ok = ::lua_gettop(L) < index || type == LUA_TFUNCTION; what = "a function"; break;
        }
        if (!ok)
            LuaRaiseMessage(L, FormatString("GameLib.%s: argument %d must be %s", member, index, what));
    }
}

// An object without a controller gets the same error text as an argument that is not a live
// object, so callers can use the result without a null test.
EntityController* ControllerArg(lua_State* L, int index)
{
    EntityController* controller = EntityController::Get(GameObjectArg(L, index));
    if (controller == nullptr)
        LuaMarshal::RaiseWithTraceback(L, kObjectError);
    return controller;
}

// Makes an empty callback when the call is shorter than index. Otherwise it takes a registry
// reference, so members call it only once their other arguments have been read.
MoveCommand::Callback OptionalCallback(lua_State* L, int index)
{
    return ::lua_gettop(L) >= index ? MakeStatusCallback(L, index) : MoveCommand::Callback();
}

// The members' motions are the controller's commands: MoveTo a free move (kind 0),
// MoveToWithFlag a walk (1), MoveFlat a turn towards the position's direction at the number
// in degrees per second (2), MoveTimed a timed move (4), StartTurn a joystick move at the
// speed with the flag (5), StartOrbit an orbit to the first position around the second (6),
// MoveOnGround a direct move (7). StopMotion takes those kind numbers.
int MoveTo(lua_State* L)
{
    // The motion members share this order: check the types, find the controller, read the values,
    // and only then create the callback and start the command.
    RunChecks(L, "MoveTo", {kObj, kPos, kNum, kFn});
    EntityController* c = ControllerArg(L, 1);
    const Vector3f target = LuaMarshal::GetVector3(L, 2);
    const float speed = LuaApi::lua_tofloat(L, 3);
    // The callback is created last because ControllerArg may raise; a reference taken earlier
    // would then stay in the registry with nobody to release it.
    c->StartFreeMove(OptionalCallback(L, 4), target, speed);
    return 0;
}

int MoveOnGround(lua_State* L)
{
    RunChecks(L, "MoveOnGround", {kObj, kPos, kNum, kFn});
    EntityController* c = ControllerArg(L, 1);
    const Vector3f target = LuaMarshal::GetVector3(L, 2);
    const float speed = LuaApi::lua_tofloat(L, 3);
    c->StartDirect(OptionalCallback(L, 4), target, speed);
    return 0;
}

int MoveFlat(lua_State* L)
{
    RunChecks(L, "MoveFlat", {kObj, kPos, kNum, kFn});
    EntityController* c = ControllerArg(L, 1);
    const Vector3f direction = LuaMarshal::GetVector3(L, 2);
    const float rate = LuaApi::lua_tofloat(L, 3);
    // The controller's StartTurn is reached from here, not from the Lua member called StartTurn,
    // which starts a joystick move.
    c->StartTurn(OptionalCallback(L, 4), direction, rate);
    return 0;
}

int MoveToWithFlag(lua_State* L)
{
    RunChecks(L, "MoveToWithFlag", {kObj, kPos, kNum, kBool, kFn});
    EntityController* c = ControllerArg(L, 1);
    const Vector3f target = LuaMarshal::GetVector3(L, 2);
    const float speed = LuaApi::lua_tofloat(L, 3);
    const bool alternate = ::lua_toboolean(L, 4) != 0;
    // The boolean takes the fourth place, so the optional callback is the fifth argument here.
    c->StartWalk(OptionalCallback(L, 5), target, speed, alternate);
    return 0;
}

int MoveTimed(lua_State* L)
{
    RunChecks(L, "MoveTimed", {kObj, kPos, kNum, kFn});
    EntityController* c = ControllerArg(L, 1);
    const Vector3f target = LuaMarshal::GetVector3(L, 2);
    // The third number is a duration, not a speed as in MoveTo.
    const float duration = LuaApi::lua_tofloat(L, 3);
    c->StartTimed(OptionalCallback(L, 4), target, duration);
    return 0;
}

// Takes no callback and starts no new command; it passes a new position to the controller and
// returns the integer the controller answers with.
int RetargetTimedMove(lua_State* L)
{
    RunChecks(L, "RetargetTimedMove", {kObj, kPos});
    EntityController* c = ControllerArg(L, 1);
    ::lua_pushinteger(L, c->RetargetCommand4(LuaMarshal::GetVector3(L, 2)));
    return 1;
}

int StartTurn(lua_State* L)
{
    RunChecks(L, "StartTurn", {kObj, kNum, kBool, kFn});
    EntityController* c = ControllerArg(L, 1);
    const float speed = LuaApi::lua_tofloat(L, 2);
    const bool alternate = ::lua_toboolean(L, 3) != 0;
    // This motion has no position argument, so the speed is at 2, the flag at 3 and the callback
    // at 4.
    c->StartJoystick(OptionalCallback(L, 4), speed, alternate);
    return 0;
}

int StartOrbit(lua_State* L)
{
    RunChecks(L, "StartOrbit", {kObj, kPos, kPos, kNum, kFn});
    EntityController* c = ControllerArg(L, 1);
    const Vector3f target = LuaMarshal::GetVector3(L, 2);
    const Vector3f centre = LuaMarshal::GetVector3(L, 3);
    // The end point is argument 2 and the centre argument 3; both are plain position tables, so
    // the checks cannot notice when a caller swaps them.
    c->StartOrbit(OptionalCallback(L, 5), target, centre, LuaApi::lua_tofloat(L, 4));
    return 0;
}

int SetOrbitSpeed(lua_State* L)
{
    RunChecks(L, "SetOrbitSpeed", {kObj, kNum});
    ControllerArg(L, 1)->AdjustCommand6(LuaApi::lua_tofloat(L, 2));
    return 0;
}

int StopMotion(lua_State* L)
{
    RunChecks(L, "StopMotion", {kObj, kNum});
    // The kind selects one command: 6 stops an orbit and leaves commands of other kinds to their
    // own numbers.
    ControllerArg(L, 1)->StopCommand(int32_t(LuaApi::lua_tointeger(L, 2)));
    return 0;
}

// The entity's controller: a new one on every call, bound to the table.
int AttachLuaBehaviour(lua_State* L)
{
    ::lua_pushvalue(L, 1);
    // From here the entity's table is held by the registry, and the number must either reach Init
    // or be released.
    int32_t reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
    tressel::Object* object = nullptr;
    // GameObjectArg raises by a C++ exception. The reference is released on the way out, and the
    // error is rethrown so that the Lua caller still sees it.
    try
    {
        object = GameObjectArg(L, 2);
    }
    catch (...)
    {
        ::luaL_unref(L, LUA_REGISTRYINDEX, reference);
        throw;
    }
    // Lua truth applies: only nil, false or a missing argument gives false, while the number 0
    // gives true.
    const bool isPlayer = ::lua_toboolean(L, 3) != 0;
    const bool passive = ::lua_type(L, 4) == LUA_TNIL || ::lua_type(L, 4) == LUA_TNONE ? false : ::lua_toboolean(L, 4) != 0;
    EntityController::Init(object, reference, isPlayer, passive);
    return 0;
}

// Title, subtitle, level, value, head offset, two flags.
int SetNameplate(lua_State* L)
{
    // Only the object is checked. The remaining arguments are converted leniently, so a missing
    // title becomes "" and a missing level 0.
    RunChecks(L, "SetNameplate", {kObj});
    EntityController* c = ControllerArg(L, 1);
    NameplateText text;
    text.title = TextArg(L, 2);
    text.subtitle = TextArg(L, 3);
    text.level = int32_t(::lua_tointeger(L, 4));
    text.value = LuaApi::lua_tofloat(L, 5);
    // Without a table the offset keeps the default that NameplateText gives it.
    if (lua_istable(L, 6))
        text.offset = LuaMarshal::GetVector3(L, 6);
    text.flag1 = ::lua_toboolean(L, 7) != 0;
    text.flag2 = ::lua_toboolean(L, 8) != 0;
    c->SetNameplate(text);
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
    // The cast starts 50 units above the given height, so ground somewhat above the position is
    // still found: y = 10 casts down from 60.
    float ground = GroundProbe::CastDown(p.x, p.y + 50.0f, p.z, 0.0f);
    LuaLog::Info(FormatString("SnapToGround: ground %g", static_cast<double>(ground)));
    // The x and z come from the table rather than from where the object stands now, so the call
    // moves the object there as well as setting its height.
    SceneObjects::Get().setPosition(object, Vector3f(p.x, ground, p.z));
    return 0;
}

// (id, x, y, width, height) over x and z: the controller's area with those corners.
int AddWatchRegion(lua_State* L)
{
    EntityController* c = ControllerArg(L, 1);
    const float x = LuaApi::lua_tofloat(L, 3), z = LuaApi::lua_tofloat(L, 4);
    // Width and height are turned into an opposite corner: x = 10, z = 20, width 5 and height 8
    // give the area from (10, 20) to (15, 28).
    c->AddArea(int32_t(LuaApi::lua_tointeger(L, 2)), x, z, x + LuaApi::lua_tofloat(L, 5), z + LuaApi::lua_tofloat(L, 6));
    return 0;
}

int ClearWatchRegions(lua_State* L)
{
    ControllerArg(L, 1)->ClearAreas();
    return 0;
}

int ResetMoveSyncOffset(lua_State*)
{
    MoveSyncClock::ResetOffset();
    return 0;
}

// ---- lightmaps ----
struct LightmapStore
{
    // One handle per texture in the list. They keep the managed textures from being collected
    // while the raw pointers below are stored.
    std::vector<uintptr_t> handles;
    GameLibHooks::LightmapList list;
    std::function<void(const GameLibHooks::LightmapList&)> sink;

    // Replaces the whole set. The records (A, null) and (B, C) give three handles, since a null
    // near texture gets none.
    void Set(const GameLibHooks::LightmapList& records)
    {
        for (uintptr_t h : handles)
            tressel::FreeGCHandle(h);
        // The freed handles must be dropped, or the next Set would free them a second time.
        handles.clear();
        for (const auto& [far, near] : records)
        {
            handles.push_back(tressel::NewGCHandle(far));
            if (near != nullptr)
                handles.push_back(tressel::NewGCHandle(near));
        }
        // Stored before the sink runs, so CurrentLightmaps already answers the new list if the
        // sink asks for it.
        list = records;
        if (sink)
            sink(records);
    }
};
LightmapStore& Lightmaps()
{
    // Created on first use and never destroyed, so it does not depend on the order in which
    // statics are torn down at exit.
    static auto* store = new LightmapStore();
    return *store;
}

// Compares the name of the object's own class, so a derived class with another name does not pass.
// The object must not be null.
bool IsTexture2D(tressel::Object* object)
{
    return std::string(tressel::ClassName(tressel::ObjectClass(object))) == "Texture2D";
}

int SetLightmaps(lua_State* L)
{
    const int type = ::lua_type(L, 1);
    if (type == LUA_TNIL || type == LUA_TNONE)
    {
        // Clearing takes the normal path: the old handles are freed and an installed sink receives
        // an empty list.
        Lightmaps().Set({});
        return 0;
    }
    if (type != LUA_TTABLE)
        LuaRaiseMessage(L, "GameLib.SetLightmaps: argument 1 must be nil or a list of textures");
    GameLibHooks::LightmapList records;
    const int n = static_cast<int>(::lua_objlen(L, 1));
    // The list alternates far and near textures, so entries 1 and 2 form the first pair. With an
    // odd length the last near entry is nil, and ObjectArg raises its error.
    for (int i = 1; i <= n; i += 2)
    {
        ::lua_rawgeti(L, 1, i);
        ::lua_rawgeti(L, 1, i + 1);
        const int top = ::lua_gettop(L);
        tressel::Object* far = ObjectArg(L, top - 1);
        tressel::Object* near = ObjectArg(L, top);
        // Both values are popped before any continue, so every pass leaves the stack as it found
        // it.
        lua_pop(L, 2);
        // A wrong class costs only its own pair, with a warning that names the list entry; the
        // other pairs are still used.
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
        // A texture given for both places is recorded once with a null near, which also saves a
        // second handle.
        records.emplace_back(far, near == far ? nullptr : near);
    }
    // Applied only after the whole list has been read, so an error raised in the loop leaves the
    // previous lightmaps in force.
    Lightmaps().Set(records);
    return 0;
}
} // namespace

// Installing a sink does not replay the current list; it is called from the next Set on.
// CurrentLightmaps gives the pairs set before that.
void GameLibHooks::SetLightmapSink(std::function<void(const LightmapList&)> sink) { Lightmaps().sink = std::move(sink); }
const GameLibHooks::LightmapList& GameLibHooks::CurrentLightmaps() { return Lightmaps().list; }
bool GameLibHooks::HasLightmapSink() { return static_cast<bool>(Lightmaps().sink); }

namespace
{
OrbitCamera& ViewCamera() { return FrameServices::get_Instance().camera; }

int UpdateDataReady(lua_State* L)
{
    ::lua_pushboolean(L, FrameServices::get_Instance().get_UpdateDataReady());
    return 1;
}

int CameraSetBehindMode(lua_State* L)
{
    ViewCamera().SetBehindMode(::lua_toboolean(L, 1) != 0);
    return 0;
}

int CameraRequestReset(lua_State*)
{
    // Only marks the request; nothing is reset within this call.
    ViewCamera().resetRequested = true;
    return 0;
}

int CameraSetSpherical(lua_State* L)
{
    RunChecks(L, "CameraSetSpherical", {kNum, kNum, kNum});
    ViewCamera().SetSpherical(LuaApi::lua_tofloat(L, 1), LuaApi::lua_tofloat(L, 2), LuaApi::lua_tofloat(L, 3));
    return 0;
}

int CameraGetSpherical(lua_State* L)
{
    float r, yaw, pitch;
    // Fills all three variables, which are then pushed in the same order, so Lua receives radius,
    // yaw and pitch as separate results.
    ViewCamera().GetSpherical(r, yaw, pitch);
    ::lua_pushnumber(L, r);
    ::lua_pushnumber(L, yaw);
    ::lua_pushnumber(L, pitch);
    return 3;
}

// The camera whose parent the orbit camera turns: the object (a camera or its game object),
// or nil to clear it.
int CameraSetViewCamera(lua_State* L)
{
    const int type = ::lua_type(L, 1);
    if (type == LUA_TNIL || type == LUA_TNONE)
    {
        OrbitCamera::SetViewCamera(nullptr);
        return 0;
    }
    if (type != LUA_TUSERDATA)
        LuaRaiseMessage(L, "EntityLib.CameraSetViewCamera: argument 1 must be an object or nil");
    // ObjectArg passes the object on as it is, since either a camera or its game object is
    // accepted.
    OrbitCamera::SetViewCamera(ObjectArg(L, 1));
    return 0;
}

int CameraGetViewCamera(lua_State* L)
{
    tressel::Object* camera = OrbitCamera::GetViewCamera();
    if (camera == nullptr)
    {
        ::lua_pushnil(L);
        return 1;
    }
    // The Lua type name is looked up from the object's actual class, because what was set may be a
    // camera or a game object.
    return LuaMarshal::PushManaged(L, camera, LuaWrapRegistry::LuaNameFor(tressel::ObjectClass(camera)));
}

// The entries stay in static storage, so the list outlives the registration call that fills it.
std::vector<LuaRegEntry>& EntityEntries()
{
    static auto* entries = new std::vector<LuaRegEntry>();
    return *entries;
}

// EntityLib: the entity operations that GameLib's fixed list has no entry for.
void RegisterEntityLib(lua_State* L)
{
    // Assigned rather than appended, so registering again for another Lua state does not duplicate
    // entries.
    EntityEntries() = {
        {"SetNameplate", &SetNameplate},
        {"ResetMoveSyncOffset", &ResetMoveSyncOffset},
        {"UpdateDataReady", &UpdateDataReady},
        {"CameraSetBehindMode", &CameraSetBehindMode},
        {"CameraRequestReset", &CameraRequestReset},
        {"CameraSetSpherical", &CameraSetSpherical},
        {"CameraGetSpherical", &CameraGetSpherical},
        {"CameraSetViewCamera", &CameraSetViewCamera},
        {"CameraGetViewCamera", &CameraGetViewCamera},
    };
    LuaVm::RegisterLibrary(L, "EntityLib", EntityEntries());
}
} // namespace

void GameLibMembers::InstallMotionMembers()
{
    // EntityLib needs a Lua state, which is not at hand here, so its registration is handed over
    // as a function to be called with one.
    LuaGameLib::AddCompanionLibrary(&RegisterEntityLib);
    LuaGameLib::Implement("MoveTo", &MoveTo);
    LuaGameLib::Implement("MoveToWithFlag", &MoveToWithFlag);
    LuaGameLib::Implement("MoveOnGround", &MoveOnGround);
    LuaGameLib::Implement("MoveTimed", &MoveTimed);
    LuaGameLib::Implement("RetargetTimedMove", &RetargetTimedMove);
    LuaGameLib::Implement("StartTurn", &StartTurn);
    LuaGameLib::Implement("StartOrbit", &StartOrbit);
    LuaGameLib::Implement("SetOrbitSpeed", &SetOrbitSpeed);
    LuaGameLib::Implement("MoveFlat", &MoveFlat);
    LuaGameLib::Implement("StopMotion", &StopMotion);
    LuaGameLib::Implement("AttachLuaBehaviour", &AttachLuaBehaviour);
    LuaGameLib::Implement("SetLightmaps", &SetLightmaps);
    LuaGameLib::Implement("SnapToGround", &SnapToGround);
    LuaGameLib::Implement("AddWatchRegion", &AddWatchRegion);
    LuaGameLib::Implement("ClearWatchRegions", &ClearWatchRegions);
}
} // namespace Game
