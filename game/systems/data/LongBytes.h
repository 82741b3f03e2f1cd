#pragma once
// LongBytes and ULongBytes: 64-bit integers for scripts, whose numbers are doubles. A value
// travels as an 8-byte array, least significant byte first, read from offset 0; every
// result value is a new array. A null array raises NullReferenceException, a shorter one
// ArgumentException.
#include <cstdint>
#include <string>

#include "game/lua/ByteArrayHandle.h"
#include "platform/tressel/Object.h"

namespace Game
{
namespace LongBytesDetail
{
LuaByteArray* Store(uint64_t value);
uint64_t Load(LuaByteArray* bytes);
} // namespace LongBytesDetail

struct LongBytes : tressel::Object
{
    static LuaByteArray* FromParts(int32_t high, int32_t low);
    // 0 for text that is not a whole decimal number (surrounding white space allowed).
    static LuaByteArray* Parse(const std::string& text);
    static LuaByteArray* And(LuaByteArray* a, LuaByteArray* b);
    static LuaByteArray* Or(LuaByteArray* a, LuaByteArray* b);
    static LuaByteArray* Xor(LuaByteArray* a, LuaByteArray* b);
    // Truncated toward zero; NaN gives 0 and out-of-range values saturate.
    static LuaByteArray* FromDouble(double value);
    static double ToDouble(LuaByteArray* value);
    static std::string ToText(LuaByteArray* value);
    static LuaByteArray* FromLong(int64_t value);
    static int64_t ToLong(LuaByteArray* value);
};

struct ULongBytes : tressel::Object
{
    static LuaByteArray* FromParts(int32_t high, int32_t low);
    // 0 for text that is not a whole unsigned decimal number ("-5" included).
    static LuaByteArray* Parse(const std::string& text);
    static LuaByteArray* And(LuaByteArray* a, LuaByteArray* b);
    static LuaByteArray* Or(LuaByteArray* a, LuaByteArray* b);
    static LuaByteArray* Xor(LuaByteArray* a, LuaByteArray* b);
    static LuaByteArray* FromDouble(double value);
    static double ToDouble(LuaByteArray* value);
    static std::string ToText(LuaByteArray* value);
    static LuaByteArray* FromLong(uint64_t value);
    static uint64_t ToLong(LuaByteArray* value);
};
} // namespace Game
