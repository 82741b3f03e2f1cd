/*
 * Holds one byte array in a managed object: New keeps the given array itself, so the handle and
 * its caller share the bytes, while FromData first copies raw memory into a new array through
 * NewLuaByteArray.
 */
#include "game/lua/ByteArrayHandle.h"

#include <cstring>

#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<ByteArrayHandle> s_ByteArrayHandle("Game.dll", "", "ByteArrayHandle",
                                                     [](tressel::ClassBuilder<ByteArrayHandle>& c)
                                                     {
                                                         c.Field("bytes", &ByteArrayHandle::bytes);
                                                         c.Method<&ByteArrayHandle::New>("New");
                                                         c.Method<&ByteArrayHandle::get_bytes>("get_bytes");
                                                         c.Method<&ByteArrayHandle::get_Length>("get_Length");
                                                     });
} // namespace

LuaByteArray* NewLuaByteArray(const void* data, int32_t length)
{
    LuaByteArray* array = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), length);
    // memcpy must not be given a null source; BinaryWriter passes null to get an array that it
    // fills afterwards.
    if (data != nullptr && length > 0)
        std::memcpy(array->Items(), data, static_cast<size_t>(length));
    return array;
}

ByteArrayHandle* ByteArrayHandle::New(LuaByteArray* bytes)
{
    auto* handle = static_cast<ByteArrayHandle*>(tressel::NewObject(tressel::ClassOf<ByteArrayHandle>()));
    handle->bytes = bytes;
    return handle;
}

ByteArrayHandle* ByteArrayHandle::FromData(const void* data, int32_t length)
{
    return New(NewLuaByteArray(data, length));
}

int32_t ByteArrayHandle::get_Length()
{
    // New accepts a null array, so the length has to allow for one.
    return bytes != nullptr ? static_cast<int32_t>(tressel::ArrayLength(bytes)) : 0;
}
} // namespace Game
