// Clock, cooldown, system, vector maths and ground probe members.
#include <gc/gc.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "base/FormatString.h"
#include "game/app/GameHost.h"
#include "game/app/services/SmallUtilities.h"
#include "game/lua/LuaEngineStandIns.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/entities/GroundProbe.h"
#include "game/systems/entities/MoveCommands.h"
#include "game/systems/downloads/Md5Hash.h"
#include "game/systems/data/TimeUtil.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace Game
{
namespace
{
using namespace GameLibMembers;

// Looked up anew on each call, so no member keeps a reference to the clock between calls.
GameClock& Clock() { return FrameServices::get_Instance().Clock(); }

int GetServerTime(lua_State* L)
{
    ::lua_pushinteger(L, Clock().ServerNow());
    return 1;
}

// Pushed as a floating-point number because milliseconds outgrow a signed 32-bit integer after
// about 25 days. A double holds whole numbers exactly up to 2^53.
int GetTimeMillis(lua_State* L)
{
    ::lua_pushnumber(L, TimeUtil::NowSinceEpoch());
    return 1;
}

int GetTickCount(lua_State* L)
{
    ::lua_pushnumber(L, GameHost::Get().TickCountMs());
    return 1;
}

int SetMoveReportFlag(lua_State* L)
{
    // Only the low byte is kept: 256 becomes 0 and -1 becomes 255.
    TimeUtil::moveReportFlag = static_cast<uint8_t>(LuaApi::lua_tointeger(L, 1) & 0xFF);
    return 0;
}

int ResetMoveReportTimer(lua_State*)
{
    MoveSyncClock::ResetOffset();
    return 0;
}

// Scripts give whole milliseconds and the clock takes seconds, so 1500 becomes 1.5. A float holds
// whole numbers exactly only up to 16,777,216, so from about 4.6 hours on single milliseconds can
// be rounded.
void SetCooldownMs(int32_t id, int32_t remainingMs, int32_t totalMs)
{
    const float remaining = static_cast<float>(remainingMs) / 1000.0f;
    const float total = static_cast<float>(totalMs) / 1000.0f;
    Clock().SetCooldown(id, remaining, total);
}

int SetCooldown(lua_State* L)
{
    SetCooldownMs(LuaApi::lua_tointeger(L, 1), LuaApi::lua_tointeger(L, 2), LuaApi::lua_tointeger(L, 3));
    return 0;
}

int StartCooldown(lua_State* L)
{
    // The one duration serves as both remaining and total time, so the cooldown starts out full.
    const int32_t duration = LuaApi::lua_tointeger(L, 2);
    SetCooldownMs(LuaApi::lua_tointeger(L, 1), duration, duration);
    return 0;
}

int GetCooldown(lua_State* L)
{
    // Starts at zero because the lookup's own result is not looked at: an id for which the record
    // is not filled in reads as 0, 0. Both values go out as the clock holds them, without
    // conversion back to the milliseconds that SetCooldown takes.
    GameClock::Cooldown record{0.0f, 0.0f};
    Clock().GetCooldown(LuaApi::lua_tointeger(L, 1), record);
    ::lua_pushnumber(L, record.remaining);
    ::lua_pushnumber(L, record.total);
    return 2;
}

int CollectGarbage(lua_State*)
{
    tressel::CollectGarbage();
    return 0;
}

int GetManagedMemory(lua_State* L)
{
    // Heap size and free bytes come from two separate calls and are unsigned. Without the
    // comparison, a free count above the heap size would wrap round to a huge number instead of
    // giving 0.
    const size_t heap = GC_get_heap_size();
    const size_t free = GC_get_free_bytes();
    ::lua_pushnumber(L, static_cast<double>(heap > free ? heap - free : 0));
    return 1;
}

int GetFreeDiskSpace(lua_State* L)
{
    // Measures the volume that holds the home directory, or the root when HOME is not set. An
    // answer of 0 can mean either a full disk or a failed query, as the exception is swallowed
    // here.
    const char* home = std::getenv("HOME");
    uint64_t bytes = 0;
    try
    {
        bytes = DiskSpace::GetFreeSpace(home != nullptr ? home : "/");
    }
    catch (const std::exception&)
    {
        bytes = 0;
    }
    ::lua_pushnumber(L, static_cast<double>(bytes));
    return 1;
}

int NewGuid(lua_State* L)
{
    // Static, so the random source is opened once and not for each id.
    static std::random_device device;
    uint8_t bytes[16];
    for (int i = 0; i < 16; i += 4)
    {
        // Each draw supplies 32 bits, spread over four bytes from the lowest up, so four draws
        // fill the 16 bytes.
        const uint32_t r = device();
        for (int k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    // The two fixed fields replace random bits: 0xB7 in byte 6 becomes 0x47, and 0xE9 in byte 8
    // becomes 0xA9. The third group of the text therefore always starts with 4 and the fourth with
    // 8, 9, a or b, leaving 122 random bits.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // variant 1
    std::string text;
    static const char* const hex = "0123456789abcdef";
    for (int i = 0; i < 16; ++i)
    {
        // Dashes before bytes 4, 6, 8 and 10 give the usual 8-4-4-4-12 grouping, 36 characters in
        // lower case.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0xF];
    }
    LuaApi::lua_pushstring(L, text);
    return 1;
}

// Hashes the current time together with the vendor identifier and cuts the digest down to a
// non-negative 32-bit integer. Because the time is part of the text, a later call gives a
// different number, so a script that wants a lasting one has to store it.
int MakeDeviceNumber(lua_State* L)
{
    const double s = TimeUtil::NowSinceEpoch() / 1000.0;
    tressel::String* id = EngineStandIn::iPhone::get_vendorIdentifier();
    // A null identifier counts as empty text, leaving just the time and the "@". The temporary
    // UTF-8 string lives until the end of this statement, so its c_str() stays valid during
    // formatting.
    const std::string text = FormatString("%.3f@%s", s, id ? tressel::StringToUtf8(id).c_str() : "");
    Md5Hash hash;
    const std::vector<uint8_t> digest = hash.ComputeHash(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    int32_t n;
    if (digest.size() > 3)
    {
        // The first four bytes are joined lowest first and the sign bit is then cleared: 01 02 03
        // 84 gives 0x84030201, then 0x04030201, which is 67305985. The casts come before the
        // shifts because shifting a promoted int by 24 could run into its sign bit.
        const uint32_t bits = static_cast<uint32_t>(digest[0]) | static_cast<uint32_t>(digest[1]) << 8 |
                              static_cast<uint32_t>(digest[2]) << 16 | static_cast<uint32_t>(digest[3]) << 24;
        n = static_cast<int32_t>(bits & 0x7fffffffu);
    }
    else
        n = static_cast<int32_t>(s);
    ::lua_pushinteger(L, n);
    return 1;
}

// ---- vectors ----
Vector3f VecArg(lua_State* L, int index, const char* member)
{
    // Stricter than VecValue: only a real table passes, and the message names the member and the
    // argument that failed.
    if (::lua_type(L, index) != LUA_TTABLE)
        LuaRaiseMessage(L, FormatString("GameLib.%s: argument %d must be a position table", member, index));
    return LuaMarshal::GetVector3(L, index);
}

// A vector argument of the maths members: any indexable value, its missing fields 0. What
// cannot be indexed gets Lua's own indexing error, raised once the body has unwound.
Vector3f VecValue(lua_State* L, int index)
{
    // luaL_getmetafield pushes the field only when it finds one, hence the pop for non-tables
    // below. Without it the stack would grow by one with each such argument, and LuaMarshal would
    // read the vector with a stray value on top.
    const int type = ::lua_type(L, index);
    if (type != LUA_TTABLE && !::luaL_getmetafield(L, index, "__index"))
        LuaRaiseMessage(L, FormatString("attempt to index a %s value",
                                        type == LUA_TNONE ? "nil" : ::lua_typename(L, type)));
    if (type != LUA_TTABLE)
        lua_pop(L, 1);
    return LuaMarshal::GetVector3(L, index);
}

int Distance(lua_State* L)
{
    const Vector3f a = VecValue(L, 1), b = VecValue(L, 2);
    ::lua_pushnumber(L, Magnitude(a - b));
    return 1;
}

int DistanceXZ(lua_State* L)
{
    Vector3f a = VecValue(L, 1), b = VecValue(L, 2);
    // Height is dropped from both points before measuring: (0, 0, 0) and (3, 10, 4) are 5 apart.
    a.y = b.y = 0.0f;
    ::lua_pushnumber(L, Magnitude(a - b));
    return 1;
}

int LerpVector(lua_State* L)
{
    const Vector3f a = VecValue(L, 1), b = VecValue(L, 2);
    float t = LuaApi::lua_tofloat(L, 3);
    // Clamped so the result stays between the two points: 1.5 gives b and -1 gives a.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    if (LuaMarshal::PushVector3(L, a + (b - a) * t) != 0)
        throw LuaRaise();
    return 1;
}

// The engine's vector angle: a vector too short to normalise counts as zero, 90 degrees to anything.
int Angle(lua_State* L)
{
    const Vector3f a = VecValue(L, 1), b = VecValue(L, 2);
    ::lua_pushnumber(L, MovraEngine::Vector3::Angle(MovraEngine::Vector3(a.x, a.y, a.z),
                                                    MovraEngine::Vector3(b.x, b.y, b.z)));
    return 1;
}

int SetGroundLayerMask(lua_State* L)
{
    GroundProbe::SetGroundMask(int32_t(LuaApi::lua_tointeger(L, 1)));
    return 0;
}

int GetGroundLayerMask(lua_State* L)
{
    ::lua_pushnumber(L, GroundProbe::GetGroundMask());
    return 1;
}

int GetGroundHeight(lua_State* L)
{
    // The probe starts 50 units above the given point, so ground lying somewhat higher than the
    // point is still met: a y of 12 casts down from 62.
    const Vector3f p = VecArg(L, 1, "GetGroundHeight");
    ::lua_pushnumber(L, GroundProbe::CastDown(p.x, p.y + 50.0f, p.z, 0.0f));
    return 1;
}

int IsArcWalkable(lua_State* L)
{
    // The arguments are checked from first to last, so when several are wrong the error names the
    // earliest.
    const Vector3f from = VecArg(L, 1, "IsArcWalkable"), to = VecArg(L, 2, "IsArcWalkable"),
                   centre = VecArg(L, 3, "IsArcWalkable");
    ::lua_pushboolean(L, GroundProbe::ArcWalkable(from, to, centre));
    return 1;
}

int WalkLine(lua_State* L)
{
    const Vector3f from = VecArg(L, 1, "WalkLine"), to = VecArg(L, 2, "WalkLine");
    // Starts at the origin of the walk, so the position returned is defined even if the probe does
    // not move it. Scripts receive the success flag, then x and z; the height is not returned.
    Vector3f last = from;
    const bool through = GroundProbe::LineWalkable(from, to, last);
    ::lua_pushboolean(L, through);
    ::lua_pushnumber(L, last.x);
    ::lua_pushnumber(L, last.z);
    return 3;
}
} // namespace

// Registers the functions under their script names; the order of the entries does not matter, as
// each name is bound on its own.
void GameLibMembers::InstallClockMembers()
{
    LuaGameLib::Implement("GetServerTime", &GetServerTime);
    LuaGameLib::Implement("GetTimeMillis", &GetTimeMillis);
    LuaGameLib::Implement("GetTickCount", &GetTickCount);
    LuaGameLib::Implement("SetMoveReportFlag", &SetMoveReportFlag);
    LuaGameLib::Implement("ResetMoveReportTimer", &ResetMoveReportTimer);
    LuaGameLib::Implement("SetCooldown", &SetCooldown);
    LuaGameLib::Implement("StartCooldown", &StartCooldown);
    LuaGameLib::Implement("GetCooldown", &GetCooldown);
    LuaGameLib::Implement("CollectGarbage", &CollectGarbage);
    LuaGameLib::Implement("GetManagedMemory", &GetManagedMemory);
    LuaGameLib::Implement("GetFreeDiskSpace", &GetFreeDiskSpace);
    LuaGameLib::Implement("NewGuid", &NewGuid);
    LuaGameLib::Implement("MakeDeviceNumber", &MakeDeviceNumber);
    LuaGameLib::Implement("Distance", &Distance);
    LuaGameLib::Implement("DistanceXZ", &DistanceXZ);
    LuaGameLib::Implement("LerpVector", &LerpVector);
    LuaGameLib::Implement("Angle", &Angle);
    LuaGameLib::Implement("SetGroundLayerMask", &SetGroundLayerMask);
    LuaGameLib::Implement("GetGroundLayerMask", &GetGroundLayerMask);
    LuaGameLib::Implement("GetGroundHeight", &GetGroundHeight);
    LuaGameLib::Implement("IsArcWalkable", &IsArcWalkable);
    LuaGameLib::Implement("WalkLine", &WalkLine);
}
} // namespace Game
