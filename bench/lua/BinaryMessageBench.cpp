// GameLib.DispatchBinaryMessage of types 86 and 117 against decoding the same bytes in
// Lua with string.byte arithmetic. The ratio of the two times per type is the figure.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/net/Protocol.h"
#include "platform/tressel/Runtime.h"

namespace
{
using namespace Game;

// Builds two binary messages byte by byte and times how long the game library and a decoder
// written in Lua take to handle each. State() creates the one Lua state on first use, registers
// GameLib in it and loads the decoder. Dispatch wraps the bytes in a protocol object for
// GameLib.DispatchBinaryMessage, while DecodeInLua passes them as a Lua string. The Lua decoders
// finish by calling an empty OnBinaryMessage handler with the table they filled.
std::string Le(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
// Copies the value's bytes in the host's order. The Lua decoder takes the low byte first, so this
// relies on a little-endian host. The type sets the width, which is why callers spell it out:
// Le<uint16_t>(86) is the two bytes 0x56 0x00.
template <class T>
std::string Le(T v)
{
    return Le(&v, sizeof(v));
}

// The flags 0x47 set bits 0, 1, 2 and 6, which announce the list, the first vector, w2, and the
// second vector with i2. The 3 after the flags is the list's count. Fields must follow in this
// order, as nothing else marks them; the message is 53 bytes long.
std::string Message86()
{
    std::string m = Le<uint16_t>(86) + Le<int32_t>(11) + Le<uint16_t>(12) + Le<uint8_t>(13) + Le<uint8_t>(0x47) +
                    Le<uint8_t>(3) + Le<int32_t>(100) + Le<int32_t>(-200) + Le<int32_t>(300);
    m += Le(1.0f) + Le(2.0f) + Le(3.0f) + Le<uint16_t>(77) + Le(4.0f) + Le(5.0f) + Le(6.0f) + Le<int32_t>(-9);
    return m;
}

// Bit 15 alone brings in both the vector and the 16-bit value after it, and bit 16 the last four
// fields. Bit 22 is only reported and adds no bytes, so the message is 37 bytes long.
std::string Message117()
{
    return Le<uint16_t>(117) + Le<int32_t>(1) + Le<int32_t>(-2) + Le(0.5f) +
           Le<uint32_t>((1u << 15) | (1u << 16) | (1u << 22)) + Le(7.0f) + Le(8.0f) + Le(9.0f) + Le<uint16_t>(4242) +
           Le<uint8_t>(1) + Le<uint8_t>(2) + Le<uint16_t>(515) + Le<uint8_t>(3);
}

// The same decoding in Lua: integers from string.byte, floats from their bits.
const char* const kLuaDecoder = R"LUA(
local byte, ldexp = string.byte, math.ldexp
local function u8(s, p) return byte(s, p), p + 1 end
local function u16(s, p) local a, b = byte(s, p, p + 1) return a + b * 256, p + 2 end
local function u32(s, p) local a, b, c, d = byte(s, p, p + 3) return a + b * 256 + c * 65536 + d * 16777216, p + 4 end
local function i32(s, p) local v v, p = u32(s, p) if v >= 2147483648 then v = v - 4294967296 end return v, p end
local function f32(s, p)
  local v v, p = u32(s, p)
  local sign = v >= 2147483648 and -1 or 1
  local e = math.floor(v / 8388608) % 256
  local m = v % 8388608
  if e == 0 then return sign * ldexp(m, -149), p end
  return sign * ldexp(m + 8388608, e - 150), p
end
local function has(flags, bit) return math.floor(flags / 2 ^ bit) % 2 == 1 end
local T86, L86, T117 = {}, {}, {}
function Decode86(s)
  local p = 3
  T86.i1, p = i32(s, p) T86.w1, p = u16(s, p) T86.b1, p = u8(s, p)
  local flags flags, p = u8(s, p) T86.flags = flags
  local n = 0
  if has(flags, 0) then n, p = u8(s, p) for i = 1, n do L86[i], p = i32(s, p) end end
  T86.count = n T86.list = L86
  T86.hasVec1 = has(flags, 1)
  if T86.hasVec1 then T86.vec1X, p = f32(s, p) T86.vec1Y, p = f32(s, p) T86.vec1Z, p = f32(s, p) end
  T86.hasW2 = has(flags, 2) T86.w2 = 0
  if T86.hasW2 then T86.w2, p = u16(s, p) end
  T86.bit3 = has(flags, 3)
  T86.hasVec2 = has(flags, 6) T86.i2 = 0
  if T86.hasVec2 then T86.vec2X, p = f32(s, p) T86.vec2Y, p = f32(s, p) T86.vec2Z, p = f32(s, p) T86.i2, p = i32(s, p) end
  OnBinaryMessage86(0, T86)
end
function Decode117(s)
  local p = 3
  T117.i1, p = i32(s, p) T117.i2, p = i32(s, p) T117.f1, p = f32(s, p)
  local flags flags, p = u32(s, p) T117.flags = flags
  T117.bit15, T117.bit19 = has(flags, 15), has(flags, 19)
  T117.hasVec = has(flags, 18) or has(flags, 15)
  if T117.hasVec then T117.vecX, p = f32(s, p) T117.vecY, p = f32(s, p) T117.vecZ, p = f32(s, p) end
  T117.hasW = has(flags, 19) or has(flags, 15)
  if T117.hasW then T117.w, p = u16(s, p) end
  T117.hasBytes = has(flags, 16)
  T117.b1, T117.b2, T117.w2, T117.b3 = 0, 0, 0, 0
  if T117.hasBytes then T117.b1, p = u8(s, p) T117.b2, p = u8(s, p) T117.w2, p = u16(s, p) T117.b3, p = u8(s, p) end
  T117.bit22, T117.bit10, T117.bit12, T117.bit13 = has(flags, 22), has(flags, 10), has(flags, 12), has(flags, 13)
  OnBinaryMessage117(0, T117)
end
function OnBinaryMessage86(z, t) end
function OnBinaryMessage117(z, t) end
)LUA";

struct BenchState
{
    BenchState()
    {
        tressel::Initialize("GameLib bench");
        LuaVmHolder::Set(std::make_unique<LuaVm>());
        RegisterGameLibMembers();
        L = LuaVmHolder::Get()->L;
        LuaGameLib::Register(L);
        // Running the chunk defines the global functions that DecodeInLua looks up by name. Their
        // result tables are locals of the chunk and are refilled on each call, so decoding creates
        // no new table per message. Floats are rebuilt from their bits: 1.0 has exponent 127 and
        // mantissa 0, giving 8388608 * 2^(127 - 150) = 1.
        luaL_dostring(L, kLuaDecoder);
    }
    // Borrowed from the VM that LuaVmHolder owns, so it is valid only while that VM stays in
    // place.
    lua_State* L;
};

BenchState& State()
{
    static BenchState state;
    return state;
}

void Dispatch(benchmark::State& st, const std::string& message)
{
    lua_State* L = State().L;
    for (auto _ : st)
    {
        QNET::Common::OctetsStream* payload = QNET::Common::OctetsStream::New();
        // The length goes in ahead of the bytes, so a reader knows how many to take. The stream
        // and the protocol object are built anew in each pass and count towards its time.
        payload->WriteCompactUInt(static_cast<uint32_t>(message.size()));
        payload->PushRaw(message.data(), static_cast<int32_t>(message.size()));
        lua_getglobal(L, "GameLib");
        lua_getfield(L, -1, "DispatchBinaryMessage");
        LuaMarshal::PushManaged(L, QNET::NetProtocol::New(900, payload), "NetProtocol");
        if (lua_pcall(L, 1, 0, 0) != 0)
            st.SkipWithError(lua_tostring(L, -1));
        // The call removes the function and its argument but leaves the GameLib table, or the
        // error message above it. Without this reset the Lua stack would grow with each iteration.
        lua_settop(L, 0);
    }
}

void DecodeInLua(benchmark::State& st, const char* decoder, const std::string& message)
{
    lua_State* L = State().L;
    for (auto _ : st)
    {
        lua_getglobal(L, decoder);
        // The length is passed because the messages contain zero bytes: the second byte of each is
        // 0, where lua_pushstring would stop. Decoding starts at position 3, past the two type
        // bytes, as Lua counts from 1.
        lua_pushlstring(L, message.data(), message.size());
        if (lua_pcall(L, 1, 0, 0) != 0)
            st.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, 0);
    }
}

// The message is built once, before the timed loop, and lives until Dispatch returns.
void BM_Dispatch86(benchmark::State& st) { Dispatch(st, Message86()); }
void BM_LuaDecode86(benchmark::State& st) { DecodeInLua(st, "Decode86", Message86()); }
void BM_Dispatch117(benchmark::State& st) { Dispatch(st, Message117()); }
void BM_LuaDecode117(benchmark::State& st) { DecodeInLua(st, "Decode117", Message117()); }
BENCHMARK(BM_Dispatch86);
BENCHMARK(BM_LuaDecode86);
BENCHMARK(BM_Dispatch117);
BENCHMARK(BM_LuaDecode117);
} // namespace
