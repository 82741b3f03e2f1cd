/*
 * Carries 64-bit integers through Lua as 8-byte strings, since a double holds whole numbers
 * exactly only up to 2^53. The script functions check their arguments into uint64_t bits, work on
 * those and push the result with LuaInt64_Push. Operations that do not depend on the sign are
 * templates shared by both modules; right shift, text and double conversions come in two versions.
 * The string does not record a sign, so a value made by one module is accepted by the other and
 * merely read differently.
 */
#include "QuarnEngine/Quarn/LuaUtility/LuaInt64.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
uint64_t CheckBits(lua_State* L, int idx, const char* kind)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, idx, &len);
    // luaL_error does not return, so the copy below has exactly 8 bytes to read.
    if (len != 8)
        luaL_error(L, "bad %s string length (8 expected, got %d)", kind, static_cast<int>(len));
    uint64_t v;
    std::memcpy(&v, s, 8);
    return v;
}

uint64_t CheckSigned(lua_State* L, int idx)
{
    return CheckBits(L, idx, "int64");
}

uint64_t CheckUnsigned(lua_State* L, int idx)
{
    return CheckBits(L, idx, "uint64");
}

// As a template argument this picks the wording of the length error; both checks return the same
// bits.
typedef uint64_t (*CheckFn)(lua_State*, int);

uint64_t MakeBits(lua_State* L)
{
    uint64_t hi = static_cast<uint64_t>(LuaNumberTo<int64_t>(luaL_checknumber(L, 1)));
    uint64_t lo = static_cast<uint64_t>(LuaNumberTo<int64_t>(luaL_checknumber(L, 2)));
    // The mask keeps a negative low half from spilling its sign bits over the high one. Make(1, 2)
    // gives 4294967298 and Make(0, -1) gives 4294967295.
    return (hi << 32) | (lo & 0xFFFFFFFFu);
}

uint32_t ShiftCount(lua_State* L)
{
    // Shifting a 64-bit value by 64 or more is undefined in C++, so the count wraps: 64 shifts by
    // 0 and 65 by 1.
    return LuaNumberTo<uint32_t>(luaL_checknumber(L, 2)) & 63u;
}

template <CheckFn Check>
int And(lua_State* L)
{
    LuaInt64_Push(L, Check(L, 1) & Check(L, 2));
    return 1;
}

template <CheckFn Check>
int Or(lua_State* L)
{
    LuaInt64_Push(L, Check(L, 1) | Check(L, 2));
    return 1;
}

template <CheckFn Check>
int Xor(lua_State* L)
{
    LuaInt64_Push(L, Check(L, 1) ^ Check(L, 2));
    return 1;
}

template <CheckFn Check>
int LShift(lua_State* L)
{
    uint64_t v = Check(L, 1);
    LuaInt64_Push(L, v << ShiftCount(L));
    return 1;
}

template <CheckFn Check>
int ToHexString(lua_State* L)
{
    char buf[64];
    // The bits are printed unsigned and without padding: 255 gives 0xff, and a signed -1 gives
    // sixteen f digits.
    std::snprintf(buf, sizeof(buf), "0x%" PRIx64, Check(L, 1));
    lua_pushstring(L, buf);
    return 1;
}

int Make(lua_State* L)
{
    LuaInt64_Push(L, MakeBits(L));
    return 1;
}

// --- signed ---

int I_FromString(lua_State* L)
{
    const char* s = luaL_checkstring(L, 1);
    // Reading stops at the first character that is not a digit, so "12abc" gives 12 and "abc"
    // gives 0; text beyond the range gives the nearest limit.
    LuaInt64_Push(L, static_cast<uint64_t>(std::strtoll(s, nullptr, 10)));
    return 1;
}

int I_RShift(lua_State* L)
{
    int64_t v = static_cast<int64_t>(CheckSigned(L, 1));
    // The signed type makes the shift copy the sign bit: -8 shifted by 1 is -4, where U_RShift
    // would give a huge positive number.
    LuaInt64_Push(L, static_cast<uint64_t>(v >> ShiftCount(L)));
    return 1;
}

int I_FromDouble(lua_State* L)
{
    LuaInt64_Push(L, static_cast<uint64_t>(LuaNumberTo<int64_t>(luaL_checknumber(L, 1))));
    return 1;
}

int I_ToDouble(lua_State* L)
{
    // Beyond 2^53 the result is rounded: 9007199254740993 becomes 9007199254740992.
    lua_pushnumber(L, static_cast<double>(static_cast<int64_t>(CheckSigned(L, 1))));
    return 1;
}

int I_ToString(lua_State* L)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%" PRId64, static_cast<int64_t>(CheckSigned(L, 1)));
    lua_pushstring(L, buf);
    return 1;
}

// Both halves come out signed, which Make accepts: 4294967295 splits into 0 and -1, and Make(0,
// -1) restores it.
int I_GetHighAndLow(lua_State* L)
{
    uint64_t v = CheckSigned(L, 1);
    LuaPushInt32(L, static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
    LuaPushInt32(L, static_cast<int32_t>(static_cast<uint32_t>(v)));
    return 2;
}

// --- unsigned ---

int U_FromString(lua_State* L)
{
    const char* s = luaL_checkstring(L, 1);
    // strtoull accepts a minus sign and wraps the value: "-1" gives 18446744073709551615.
    LuaInt64_Push(L, static_cast<uint64_t>(std::strtoull(s, nullptr, 10)));
    return 1;
}

int U_RShift(lua_State* L)
{
    uint64_t v = CheckUnsigned(L, 1);
    LuaInt64_Push(L, v >> ShiftCount(L));
    return 1;
}

int U_FromDouble(lua_State* L)
{
    LuaInt64_Push(L, LuaNumberTo<uint64_t>(luaL_checknumber(L, 1)));
    return 1;
}

int U_ToDouble(lua_State* L)
{
    lua_pushnumber(L, static_cast<double>(CheckUnsigned(L, 1)));
    return 1;
}

int U_ToString(lua_State* L)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%" PRIu64, CheckUnsigned(L, 1));
    lua_pushstring(L, buf);
    return 1;
}

// Unlike the signed version, the halves are never negative: 4294967295 splits into 0 and
// 4294967295.
int U_GetHighAndLow(lua_State* L)
{
    uint64_t v = CheckUnsigned(L, 1);
    lua_pushnumber(L, static_cast<double>(static_cast<uint32_t>(v >> 32)));
    lua_pushnumber(L, static_cast<double>(static_cast<uint32_t>(v)));
    return 2;
}

const luaL_Reg kInt64Funcs[] = {
    {"Make", Make},
    {"FromString", I_FromString},
    {"And", And<CheckSigned>},
    {"Or", Or<CheckSigned>},
    {"Xor", Xor<CheckSigned>},
    {"LShift", LShift<CheckSigned>},
    {"RShift", I_RShift},
    {"FromDouble", I_FromDouble},
    {"ToDouble", I_ToDouble},
    {"ToString", I_ToString},
    {"ToHexString", ToHexString<CheckSigned>},
    {"GetHighAndLow", I_GetHighAndLow},
    {nullptr, nullptr},
};

const luaL_Reg kUInt64Funcs[] = {
    {"Make", Make},
    {"FromString", U_FromString},
    {"And", And<CheckUnsigned>},
    {"Or", Or<CheckUnsigned>},
    {"Xor", Xor<CheckUnsigned>},
    {"LShift", LShift<CheckUnsigned>},
    {"RShift", U_RShift},
    {"FromDouble", U_FromDouble},
    {"ToDouble", U_ToDouble},
    {"ToString", U_ToString},
    {"ToHexString", ToHexString<CheckUnsigned>},
    {"GetHighAndLow", U_GetHighAndLow},
    {nullptr, nullptr},
};
}

int64_t LuaInt64_Check(lua_State* L, int idx)
{
    return static_cast<int64_t>(CheckSigned(L, idx));
}

uint64_t LuaUInt64_Check(lua_State* L, int idx)
{
    return CheckUnsigned(L, idx);
}

void LuaInt64_Push(lua_State* L, uint64_t bits)
{
    char buf[8];
    std::memcpy(buf, &bits, 8);
    // The explicit length matters because small values contain zero bytes. Equal integers give
    // equal strings, so scripts can compare them with == and use them as table keys.
    lua_pushlstring(L, buf, 8);
}

extern "C" int luaopen_LuaInt64(lua_State* L)
{
    luaL_register(L, "LuaInt64", kInt64Funcs);
    return 1;
}

extern "C" int luaopen_LuaUInt64(lua_State* L)
{
    luaL_register(L, "LuaUInt64", kUInt64Funcs);
    return 1;
}
