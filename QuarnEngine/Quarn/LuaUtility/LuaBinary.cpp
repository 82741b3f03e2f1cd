/*
 * Gives Lua bounds-checked access to native memory through light userdata addresses. Native code
 * registers buffers in a map keyed by base address; every read, write or pointer step goes through
 * CheckAccess, which finds the region holding argument 1 and tests the offset against its size.
 * Text is converted between UTF-16 units in memory and UTF-8 in Lua. The map and the last-region
 * cache have no lock, so calls must not run at the same time.
 */
#include "QuarnEngine/Quarn/LuaUtility/LuaBinary.h"

#include <cstdint>
#include <cstring>
#include <map>

#include "QuarnEngine/Quarn/LuaUtility/LuaInt64.h"
#include "QuarnEngine/Quarn/ACommon/Utf8Text.h"

namespace
{
struct Region
{
    uintptr_t base;
    size_t size;
};

std::map<uintptr_t, size_t>& Regions()
{
    // Built on first use, so registration also works from another file's static constructors.
    static std::map<uintptr_t, size_t> s_Regions;
    return s_Regions;
}

// Scripts walk one record at a time, so the last region found usually holds the next access.
Region g_LastRegion = {0, 0};

bool FindRegion(uintptr_t p, Region& out)
{
    if (g_LastRegion.size && p >= g_LastRegion.base && p - g_LastRegion.base < g_LastRegion.size)
    {
        out = g_LastRegion;
        return true;
    }
    std::map<uintptr_t, size_t>& regions = Regions();
    // Finds the first base above p and steps back one. With regions 1000 (64 bytes) and 2000 (32
    // bytes), p = 1040 steps back to 1000 and 40 < 64 matches, while p = 1100 gives 100 and fails.
    auto it = regions.upper_bound(p);
    if (it == regions.begin())
        return false;
    --it;
    if (p - it->first >= it->second)
        return false;
    out = {it->first, it->second};
    g_LastRegion = out;
    return true;
}

// The address of argument 1 plus the offset, checked to hold `count` bytes inside the
// region that argument 1 points into. Raises a Lua error otherwise.
unsigned char* CheckAccess(lua_State* L, const char* func, int64_t offset, size_t count)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(lua_touserdata(L, 1));
    Region r;
    if (!p || !FindRegion(p, r))
        luaL_error(L, "cbinary.%s: the address is not a known buffer", func);
    // Offsets count from the address passed in, not from the region's base, so a negative one is
    // fine as long as it stays at or after the base.
    int64_t start = static_cast<int64_t>(p - r.base) + offset;
    // The start is compared with the size before subtracting, since the unsigned difference would
    // otherwise wrap. In a 100-byte region, 4 bytes at start 96 fit; at 97 only 3 remain and the
    // call raises an error.
    if (start < 0 || static_cast<uint64_t>(start) > r.size || r.size - static_cast<uint64_t>(start) < count)
        luaL_error(L, "cbinary.%s: %d bytes at offset %d lie outside the buffer of %d bytes", func,
                   static_cast<int>(count), static_cast<int>(offset), static_cast<int>(r.size));
    return reinterpret_cast<unsigned char*>(r.base + static_cast<uintptr_t>(start));
}

template <typename T>
T Load(lua_State* L, const char* func)
{
    T v;
    // Copying with memcpy allows fields at unaligned addresses. A missing or non-numeric offset
    // reads as 0.
    std::memcpy(&v, CheckAccess(L, func, LuaToInt32(L, 2), sizeof(T)), sizeof(T));
    return v;
}

int ReadInt32(lua_State* L)
{
    lua_pushnumber(L, Load<int32_t>(L, "ReadInt32"));
    return 1;
}

int ReadUInt32(lua_State* L)
{
    lua_pushnumber(L, Load<uint32_t>(L, "ReadUInt32"));
    return 1;
}

int ReadInt16(lua_State* L)
{
    lua_pushinteger(L, Load<int16_t>(L, "ReadInt16"));
    return 1;
}

int ReadUInt16(lua_State* L)
{
    lua_pushinteger(L, Load<uint16_t>(L, "ReadUInt16"));
    return 1;
}

int ReadInt64(lua_State* L)
{
    // Passes the same raw 64 bits as ReadUInt64.
    LuaInt64_Push(L, Load<uint64_t>(L, "ReadInt64"));
    return 1;
}

int ReadUInt64(lua_State* L)
{
    LuaInt64_Push(L, Load<uint64_t>(L, "ReadUInt64"));
    return 1;
}

int ReadByte(lua_State* L)
{
    lua_pushinteger(L, Load<uint8_t>(L, "ReadByte"));
    return 1;
}

int ReadSByte(lua_State* L)
{
    lua_pushinteger(L, Load<int8_t>(L, "ReadSByte"));
    return 1;
}

int ReadDouble(lua_State* L)
{
    lua_pushnumber(L, Load<double>(L, "ReadDouble"));
    return 1;
}

int ReadSingle(lua_State* L)
{
    lua_pushnumber(L, static_cast<double>(Load<float>(L, "ReadSingle")));
    return 1;
}

int ReadString(lua_State* L)
{
    // A null address yields an empty string here, where the numeric reads raise an error.
    if (!lua_touserdata(L, 1))
    {
        lua_pushliteral(L, "");
        return 1;
    }
    // The text ends at its zero unit or at the end of the buffer, whichever comes first.
    unsigned char* start = CheckAccess(L, "ReadString", LuaToInt32(L, 2), 0);
    Region r;
    // Cannot fail, because CheckAccess has just found this region.
    FindRegion(reinterpret_cast<uintptr_t>(lua_touserdata(L, 1)), r);
    // An odd last byte is dropped: 7 bytes left make 3 units.
    size_t units = (r.base + r.size - reinterpret_cast<uintptr_t>(start)) / 2;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    char piece[4];
    for (size_t i = 0; i < units; i++)
    {
        uint16_t u;
        std::memcpy(&u, start + i * 2, 2);
        if (u == 0)
            break;
        uint32_t cp = u;
        // A high surrogate as the last unit stands for itself.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units)
        {
            uint16_t lo;
            std::memcpy(&lo, start + (i + 1) * 2, 2);
            // A zero after a high surrogate is not consumed, so the next turn of the loop sees it
            // and stops.
            if (lo != 0)
            {
                // For 0xD83D 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((u - 0xD800u) << 10) + (static_cast<uint32_t>(lo) - 0xDC00u);
                i++;
            }
        }
        luaL_addlstring(&b, piece, EncodeUtf8(cp, piece));
    }
    luaL_pushresult(&b);
    return 1;
}

// One code point of UTF-8 without validation: a lead byte 110xxxxx takes one continuation
// byte, 1110xxxx two, 11110xxx three; other bytes stand for themselves. A sequence cut by the
// end of the text takes zero bits for its missing bytes.
uint32_t DecodeUtf8Unchecked(const unsigned char* s, size_t len, size_t& i)
{
    unsigned char c = s[i];
    uint32_t cp = c;
    size_t extra = 0;
    if ((c & 0xE0) == 0xC0)
    {
        cp = c & 0x1F;
        extra = 1;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        cp = c & 0x0F;
        extra = 2;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        cp = c & 0x07;
        extra = 3;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    for (size_t k = 1; k <= extra; k++)
        cp = (cp << 6) | (i + k < len ? (s[i + k] & 0x3Fu) : 0u);
    // May move i past len for a cut sequence, so callers must loop on i < len, not on i != len.
    i += 1 + extra;
    return cp;
}

// Arguments are address, offset, text and capacity, the last counted in 16-bit units including the
// terminating zero. Returns false if the text does not fit the capacity, but raises an error if it
// fits the capacity and not the region.
int WriteString(lua_State* L)
{
    int32_t offset = LuaCheckInt32(L, 2);
    size_t len = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 3, &len));
    int32_t capacity = LuaCheckInt32(L, 4);
    // Count the units first so that a text that does not fit writes nothing.
    size_t units = 0;
    for (size_t i = 0; i < len;)
        units += DecodeUtf8Unchecked(s, len, i) >= 0x10000 ? 2 : 1;
    // Equality fails too, because of the zero: 3 units need a capacity of 4.
    if (capacity <= 0 || units >= static_cast<size_t>(capacity))
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    // One check covers all the units and the zero, so the writes below need none of their own.
    unsigned char* dst = CheckAccess(L, "WriteString", offset, (units + 1) * 2);
    size_t o = 0;
    auto put = [&](uint16_t u) {
        std::memcpy(dst + o * 2, &u, 2);
        o++;
    };
    for (size_t i = 0; i < len;)
    {
        uint32_t cp = DecodeUtf8Unchecked(s, len, i);
        if (cp >= 0x10000)
        {
            // The reverse of ReadString: 0x1F600 leaves 0xF600, which splits into 0xD83D and
            // 0xDE00.
            uint32_t v = cp - 0x10000;
            put(static_cast<uint16_t>(0xD800 + (v >> 10)));
            put(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
        }
        else
            put(static_cast<uint16_t>(cp));
    }
    put(0);
    lua_pushboolean(L, 1);
    return 1;
}

int AddPtr(lua_State* L)
{
    // With a count of 0, the address just past the region's last byte is accepted as a result.
    lua_pushlightuserdata(L, CheckAccess(L, "AddPtr", LuaToInt32(L, 2), 0));
    return 1;
}

const luaL_Reg kLuaBinaryFunctions[] = {
    {"ReadInt32", ReadInt32},
    {"ReadUInt32", ReadUInt32},
    {"ReadInt16", ReadInt16},
    {"ReadUInt16", ReadUInt16},
    {"ReadInt64", ReadInt64},
    {"ReadUInt64", ReadUInt64},
    {"ReadByte", ReadByte},
    {"ReadSByte", ReadSByte},
    {"ReadDouble", ReadDouble},
    {"ReadSingle", ReadSingle},
    {"ReadString", ReadString},
    {"WriteString", WriteString},
    {"AddPtr", AddPtr},
    {nullptr, nullptr},
};
}

void LuaBinary_RegisterRegion(const void* base, size_t size)
{
    if (!base || !size)
        return;
    Regions()[reinterpret_cast<uintptr_t>(base)] = size;
    // The cached copy may hold the old size of this base, so it is dropped.
    g_LastRegion = {0, 0};
}

void LuaBinary_UnregisterRegion(const void* base)
{
    // Takes the exact base that was registered; an address inside a region, or an unknown one,
    // removes nothing.
    Regions().erase(reinterpret_cast<uintptr_t>(base));
    g_LastRegion = {0, 0};
}

size_t LuaBinary_RegionCount()
{
    return Regions().size();
}

extern "C" int luaopen_cbinary(lua_State* L)
{
    luaL_register(L, "cbinary", kLuaBinaryFunctions);
    return 1;
}
