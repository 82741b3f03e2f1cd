#pragma once
// ByteArrayHandle: the managed holder of one byte array, the form in which binary data
// (web bodies, files, voice messages) travels to and from Lua as userdata.
#include <cstdint>

#include "platform/tressel/Object.h"

namespace Game
{
using LuaByteArray = tressel::ArrayOf<uint8_t>;

struct ByteArrayHandle : tressel::Object
{
    LuaByteArray* bytes;

    static ByteArrayHandle* New(LuaByteArray* bytes);
    static ByteArrayHandle* FromData(const void* data, int32_t length);
    LuaByteArray* get_bytes() { return bytes; }
    // The byte count; 0 for a handle without an array.
    int32_t get_Length();
};

// A new array of length bytes, copied from data when data is not null (else zeroed).
LuaByteArray* NewLuaByteArray(const void* data, int32_t length);
} // namespace Game
