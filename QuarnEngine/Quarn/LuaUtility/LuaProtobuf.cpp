/*
 * Does the byte-level work of protobuf for Lua code. The encoders take a Lua write function as
 * their first argument and hand it the finished bytes through CallWrite; the decoders take a
 * string and a 0-based position, and the varint readers also return the position after what they
 * read. 64-bit values travel as the 8-byte strings of LuaInt64, with a kind or format argument
 * choosing between such a string and a Lua number. An IOString userdata can gather the bytes in a
 * fixed buffer.
 */
#include "QuarnEngine/Quarn/LuaUtility/LuaProtobuf.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "QuarnEngine/Quarn/LuaUtility/LuaInt64.h"

namespace
{
const char kIOStringName[] = "protobuf.IOString";
const size_t kIOStringMax = 65535;
// At 7 bits per byte, nine bytes hold 63 bits, so a 64-bit value can need a tenth.
const int kMaxVarint = 10;

// The userdata has its full size from the start, however little is written. size stays at or below
// kIOStringMax; io_write keeps this rule and the readers rely on it.
struct IOString
{
    uint64_t size;
    char data[kIOStringMax];
};

IOString* CheckIOString(lua_State* L)
{
    return static_cast<IOString*>(luaL_checkudata(L, 1, kIOStringName));
}

// A value that is neither a string nor a number, such as nil or a table, yields a null pointer and
// is reported with length 0.
uint64_t Check64BitStringValue(lua_State* L, int idx)
{
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    if (!s || len != 8)
        luaL_error(L, "bad argument #1 to check64BitStringValue (8 bytes string expected, got len %d)",
                   static_cast<int>(s ? len : 0));
    uint64_t v;
    std::memcpy(&v, s, 8);
    return v;
}

// Kinds 2 and 4 carry their value as an 8-byte string when encoding and when decoding; other kinds
// use a Lua number.
bool IsStringKind(int32_t kind)
{
    return kind == 2 || kind == 4;
}

// A value that is an 8-byte string when it is a Lua string, else a number.
uint64_t ValueBits(lua_State* L, int idx)
{
    // lua_isstring would also accept numbers, so the exact type is tested.
    if (lua_type(L, idx) == LUA_TSTRING)
        return Check64BitStringValue(L, idx);
    return LuaNumberToBits64(luaL_checknumber(L, idx));
}

// Writes the low 7 bits first and sets the high bit on every byte but the last. 300 becomes AC 02:
// the low bits 2C with 80 added, then 300 >> 7 = 2. Zero still takes one byte. out must have room
// for kMaxVarint bytes.
int EncodeVarint(uint64_t v, char* out)
{
    int n = 0;
    while (v >= 0x80)
    {
        out[n++] = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out[n++] = static_cast<char>(v);
    return n;
}

// Has to agree with EncodeVarint: 127 takes one byte, 128 takes two.
int VarintSize(uint64_t v)
{
    int n = 1;
    while (v >= 0x80 && n < kMaxVarint)
    {
        v >>= 7;
        n++;
    }
    return n;
}

// Calls the write function at index 1 with the bytes, cutting the stack to it first.
void CallWrite(lua_State* L, const char* bytes, size_t n)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // Drops the other arguments, so bytes must not point into a Lua string among them; the callers
    // pass local buffers.
    lua_settop(L, 1);
    lua_pushlstring(L, bytes, n);
    lua_call(L, 1, 0);
}

// The varint at the 0-based position: its length, or a Lua error when the string ends
// before its last byte or it runs past ten bytes.
int ScanVarint(lua_State* L, const char* s, size_t len, lua_Integer pos)
{
    // A position equal to the length passes here, but then the loop finds no byte and the call
    // ends in the "error data" message.
    if (pos < 0 || static_cast<size_t>(pos) > len)
        luaL_error(L, "Out of range");
    size_t p = static_cast<size_t>(pos);
    for (size_t i = p; i < len && i - p < static_cast<size_t>(kMaxVarint); i++)
    {
        if (!(static_cast<unsigned char>(s[i]) & 0x80))
            return static_cast<int>(i - p + 1);
    }
    lua_pushlstring(L, s + p, len - p);
    luaL_error(L, "error data %s, len:%d", lua_tostring(L, -1), -1);
    return 0;
}

// Serves the signed and unsigned names alike, since the value is plain 64 bits by now. An int64
// string holding -1 has all bits set and is written as ten bytes.
int varint_encoder(lua_State* L)
{
    int32_t kind = LuaCheckInt32(L, 2);
    uint64_t v = IsStringKind(kind) ? Check64BitStringValue(L, 3) : LuaNumberToBits64(luaL_checknumber(L, 3));
    char buf[kMaxVarint];
    int n = EncodeVarint(v, buf);
    CallWrite(L, buf, static_cast<size_t>(n));
    return 0;
}

int varint_size(lua_State* L)
{
    lua_pushinteger(L, VarintSize(ValueBits(L, 1)));
    return 1;
}

int signed_varint_size(lua_State* L)
{
    uint64_t v = ValueBits(L, 1);
    // A negative value has its top bit set and so needs all ten bytes; the count would come to the
    // same.
    lua_pushinteger(L, static_cast<int64_t>(v) < 0 ? kMaxVarint : VarintSize(v));
    return 1;
}

// Returns the tag as its raw bytes, not decoded, and the position after it. For the bytes 08 01 at
// position 0 the results are the one-byte string 08 and 1.
int read_tag(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    lua_Integer pos = LuaCheckInt32(L, 2);
    int n = ScanVarint(L, s, len, pos);
    lua_pushlstring(L, s + pos, static_cast<size_t>(n));
    lua_pushinteger(L, pos + n);
    return 2;
}

int varint_decoder(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    lua_Integer pos = LuaCheckInt32(L, 2);
    int32_t kind = LuaCheckInt32(L, 3);
    int n = ScanVarint(L, s, len, pos);
    uint64_t v = 0;
    // Reverses EncodeVarint: AC 02 gives 44 + (2 << 7) = 300. ScanVarint allows at most ten bytes,
    // so the largest shift is 63 and stays defined.
    for (int i = 0; i < n; i++)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(s[pos + i]) & 0x7F) << (7 * i);
    // The number branch reads the bits as signed, so ten bytes written for -1 come back as -1;
    // magnitudes beyond 2^53 are rounded there, while the string form keeps all bits.
    if (IsStringKind(kind))
        LuaInt64_Push(L, v);
    else
        lua_pushnumber(L, static_cast<double>(static_cast<int64_t>(v)));
    lua_pushinteger(L, pos + n);
    return 2;
}

// The format is a character code passed as a number. Values are copied in the machine's byte
// order, and an unknown format raises an error before anything is written.
int struct_pack(lua_State* L)
{
    int32_t format = LuaCheckInt32(L, 2) & 0xFF;
    char buf[8];
    size_t n = 0;
    if (format == 'Q' || format == 'q')
    {
        uint64_t v = Check64BitStringValue(L, 3);
        std::memcpy(buf, &v, 8);
        n = 8;
    }
    else
    {
        double d = luaL_checknumber(L, 3);
        switch (format)
        {
        case 'I':
        {
            uint32_t v = LuaNumberTo<uint32_t>(d);
            std::memcpy(buf, &v, 4);
            n = 4;
            break;
        }
        case 'i':
        {
            int32_t v = LuaNumberTo<int32_t>(d);
            std::memcpy(buf, &v, 4);
            n = 4;
            break;
        }
        case 'f':
        {
            // Narrowing rounds: 0.1 packed this way unpacks as about 0.100000001.
            float v = static_cast<float>(d);
            std::memcpy(buf, &v, 4);
            n = 4;
            break;
        }
        case 'd':
            std::memcpy(buf, &d, 8);
            n = 8;
            break;
        default:
            luaL_error(L, "Unknown, format");
        }
    }
    CallWrite(L, buf, n);
    return 0;
}

// Returns the value alone, without a new position as varint_decoder does; the caller advances by 4
// or 8 itself.
int struct_unpack(lua_State* L)
{
    int32_t format = LuaCheckInt32(L, 1) & 0xFF;
    size_t len = 0;
    const char* s = luaL_checklstring(L, 2, &len);
    int32_t pos = LuaCheckInt32(L, 3);
    size_t need = (format == 'Q' || format == 'q' || format == 'd') ? 8 : 4;
    if (format != 'Q' && format != 'q' && format != 'd' && format != 'I' && format != 'i' && format != 'f')
        luaL_error(L, "Unknown, format");
    // The position is compared with the length first, so the subtraction cannot wrap. With 6
    // bytes, position 4 and a 4-byte format, 2 bytes are left and the call fails.
    if (pos < 0 || static_cast<size_t>(pos) > len || len - static_cast<size_t>(pos) < need)
        luaL_error(L, "Out of range");
    const char* p = s + pos;
    switch (format)
    {
    case 'I':
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        lua_pushnumber(L, v);
        break;
    }
    case 'i':
    {
        int32_t v;
        std::memcpy(&v, p, 4);
        LuaPushInt32(L, v);
        break;
    }
    case 'f':
    {
        float v;
        std::memcpy(&v, p, 4);
        lua_pushnumber(L, static_cast<double>(v));
        break;
    }
    case 'd':
    {
        double v;
        std::memcpy(&v, p, 8);
        lua_pushnumber(L, v);
        break;
    }
    // Just Q and q arrive here, as unknown formats were refused above; their 8 bytes are already
    // the string form of a 64-bit value.
    default:
        lua_pushlstring(L, p, 8);
        break;
    }
    return 1;
}

// Passes on the bit pattern of the double, not its value: 1.0 gives 0x3FF0000000000000. The
// FromDouble functions of LuaInt64 convert the value.
int number_to_int64(lua_State* L)
{
    double d = luaL_checknumber(L, 1);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    LuaInt64_Push(L, bits);
    return 1;
}

int uint64_to_string(lua_State* L)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%" PRIu64, Check64BitStringValue(L, -1));
    lua_pushstring(L, buf);
    return 1;
}

int int64_to_string(lua_State* L)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%" PRId64, static_cast<int64_t>(Check64BitStringValue(L, -1)));
    lua_pushstring(L, buf);
    return 1;
}

int zig_zag_encode32(lua_State* L)
{
    int32_t n = LuaCheckInt32(L, 1);
    // Maps small magnitudes of either sign to small numbers: 0, -1, 1, -2 become 0, 1, 2, 3. n >>
    // 31 is all ones for a negative n, which flips the doubled value. The left shift is done
    // unsigned to avoid signed overflow.
    uint32_t r = (static_cast<uint32_t>(n) << 1) ^ static_cast<uint32_t>(n >> 31);
    LuaPushInt32(L, static_cast<int32_t>(r));
    return 1;
}

int zig_zag_decode32(lua_State* L)
{
    uint32_t n = static_cast<uint32_t>(LuaCheckInt32(L, 1));
    // The low bit holds the sign and selects an all-ones or zero mask: 5 gives 2 with its bits
    // flipped, which is -3.
    uint32_t r = (n >> 1) ^ (0u - (n & 1u));
    LuaPushInt32(L, static_cast<int32_t>(r));
    return 1;
}

int zig_zag_encode64(lua_State* L)
{
    uint64_t n = Check64BitStringValue(L, 1);
    uint64_t r = (n << 1) ^ static_cast<uint64_t>(static_cast<int64_t>(n) >> 63);
    LuaInt64_Push(L, r);
    return 1;
}

int zig_zag_decode64(lua_State* L)
{
    uint64_t n = Check64BitStringValue(L, 1);
    LuaInt64_Push(L, (n >> 1) ^ (0ull - (n & 1ull)));
    return 1;
}

int new_iostring(lua_State* L)
{
    IOString* io = static_cast<IOString*>(lua_newuserdata(L, sizeof(IOString)));
    // The data bytes stay uninitialised; readers stop at size.
    io->size = 0;
    luaL_getmetatable(L, kIOStringName);
    lua_setmetatable(L, -2);
    return 1;
}

int io_tostring(lua_State* L)
{
    IOString* io = CheckIOString(L);
    lua_pushlstring(L, io->data, static_cast<size_t>(io->size));
    return 1;
}

int io_len(lua_State* L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(CheckIOString(L)->size));
    return 1;
}

int io_write(lua_State* L)
{
    IOString* io = CheckIOString(L);
    size_t len = 0;
    const char* s = luaL_checklstring(L, 2, &len);
    // Subtracting from the capacity avoids a sum that could wrap. At size 65530 a 5-byte write
    // fits, while a 6-byte one raises an error and stores nothing.
    if (len > kIOStringMax - io->size)
        luaL_error(L, "Out of range");
    std::memcpy(io->data + io->size, s, len);
    io->size += len;
    return 0;
}

// Positions are 1-based and inclusive: 2 to 3 of "abcd" is "bc". Unlike string.sub, negative
// positions and empty ranges raise an error.
int io_sub(lua_State* L)
{
    IOString* io = CheckIOString(L);
    int32_t begin = LuaCheckInt32(L, 2);
    int32_t end = LuaCheckInt32(L, 3);
    if (begin < 1 || end < begin || static_cast<uint64_t>(end) > io->size)
        luaL_error(L, "Out of range");
    lua_pushlstring(L, io->data + begin - 1, static_cast<size_t>(end - begin + 1));
    return 1;
}

int io_clear(lua_State* L)
{
    // The old bytes remain until overwritten. Strings taken earlier are copies and do not change.
    CheckIOString(L)->size = 0;
    return 0;
}

const luaL_Reg kIOStringMethods[] = {
    {"__tostring", io_tostring},
    {"__len", io_len},
    {"write", io_write},
    {"sub", io_sub},
    {"clear", io_clear},
    {nullptr, nullptr},
};

const luaL_Reg kLuaProtobufFunctions[] = {
    {"varint_encoder", varint_encoder},
    {"signed_varint_encoder", varint_encoder},
    {"varint_size", varint_size},
    {"signed_varint_size", signed_varint_size},
    {"read_tag", read_tag},
    {"struct_pack", struct_pack},
    {"struct_unpack", struct_unpack},
    {"number_to_int64", number_to_int64},
    {"uint64_to_string", uint64_to_string},
    {"int64_to_string", int64_to_string},
    {"varint_decoder", varint_decoder},
    {"signed_varint_decoder", varint_decoder},
    {"zig_zag_decode32", zig_zag_decode32},
    {"zig_zag_encode32", zig_zag_encode32},
    {"zig_zag_decode64", zig_zag_decode64},
    {"zig_zag_encode64", zig_zag_encode64},
    {"new_iostring", new_iostring},
    {nullptr, nullptr},
};
}

extern "C" int luaopen_pb(lua_State* L)
{
    luaL_newmetatable(L, kIOStringName);
    // The metatable is its own __index, so methods such as write are found on the userdata
    // directly.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    // With a null name luaL_register fills the table on top of the stack, here the metatable,
    // instead of creating a module.
    luaL_register(L, nullptr, kIOStringMethods);
    lua_pop(L, 1);
    luaL_register(L, "pb", kLuaProtobufFunctions);
    return 1;
}
