// The value side of LuaMarshal: the object store, reading and pushing values, the
// value types and argument errors with a traceback.
#include "game/lua/LuaMarshal.h"

#include <vector>

#include <unordered_map>

#include "game/lua/LuaEntry.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Registration.h"

namespace Game::LuaMarshal
{
namespace
{
// One entry per pushed userdata: a strong handle keeps the object alive while Lua holds
// the userdata (the map lives outside the collector's view).
struct StoreEntry
{
    tressel::GCHandle handle;
    // Tells whose userdata made the entry, so that closing one state can drop its entries and
    // leave those of others.
    void* owner;
};

std::unordered_map<void*, StoreEntry>& Store()
{
    // Allocated once and never destroyed, so entries can still be released while other statics are
    // being torn down.
    static auto* store = new std::unordered_map<void*, StoreEntry>();
    return *store;
}

std::unordered_map<void*, std::string>& TextTable()
{
    static auto* table = new std::unordered_map<void*, std::string>();
    return *table;
}

bool DefaultNullTest(tressel::Object* object) { return object == nullptr; }
EngineNullTest g_NullTest = &DefaultNullTest;

void ReadFloats(lua_State* L, int index, const char* const* names, float* out, int count)
{
    // Each field is popped before the next is read, which keeps a negative index valid throughout.
    // A missing field reads as 0.
    for (int k = 0; k < count; ++k)
    {
        ::lua_getfield(L, index, names[k]);
        out[k] = static_cast<float>(::lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
}

int CallConstructor(lua_State* L, const char* global, const float* values, int count)
{
    ::lua_getfield(L, LUA_GLOBALSINDEX, global);
    for (int k = 0; k < count; ++k)
        ::lua_pushnumber(L, values[k]);
    // On failure the error message takes the result's place, so exactly one value is left above
    // the old top either way; the status tells which it is.
    return ::lua_pcall(L, count, 1, 0);
}
} // namespace

void* StoreOwnerOf(lua_State* L)
{
    // The allocator's user pointer is the same for a state and its coroutines. Two states are told
    // apart only if they were created with different user pointers.
    void* owner = nullptr;
    ::lua_getallocf(L, &owner);
    return owner;
}

tressel::Object* ReadValue(lua_State* L, int index)
{
    switch (::lua_type(L, index))
    {
    case LUA_TNIL:
        return nullptr;
    case LUA_TBOOLEAN:
    {
        bool value = ::lua_toboolean(L, index) != 0;
        return tressel::Box(tressel::ClassOf<bool>(), &value);
    }
    case LUA_TLIGHTUSERDATA:
    {
        void* value = ::lua_touserdata(L, index);
        return tressel::Box(tressel::ClassOf<void*>(), &value);
    }
    case LUA_TNUMBER:
    {
        double value = ::lua_tonumber(L, index);
        return tressel::Box(tressel::ClassOf<double>(), &value);
    }
    case LUA_TSTRING:
        // The parentheses keep a function-like macro named lua_tostring from replacing this call.
        return (LuaApi::lua_tostring)(L, index);
    case LUA_TUSERDATA:
    {
        tressel::Object* object = nullptr;
        if (TryGetObject(::lua_touserdata(L, index), object))
            return object;
        RaiseWithTraceback(L, kUnknownUserdataText);
    }
    default:
        RaiseWithTraceback(L, std::string(kUnreadableValuePrefix) + ::lua_typename(L, ::lua_type(L, index)));
    }
}

int PushManaged(lua_State* L, tressel::Object* object, const char* className)
{
    if (object == nullptr)
    {
        ::lua_pushnil(L);
        return 1;
    }
    // The byte only gives Lua a block with an address of its own; that address is the store's key.
    // Pushing one object twice makes two userdata and two entries.
    auto* block = static_cast<unsigned char*>(::lua_newuserdata(L, 1));
    *block = 1;
    auto& store = Store();
    tressel::GCHandle handle = tressel::NewGCHandle(object);
    auto [it, inserted] = store.try_emplace(block, StoreEntry{handle, StoreOwnerOf(L)});
    if (!inserted)
    {
        // An entry is already here when Lua freed an earlier userdata without a release and then
        // reused its address. Its handle is freed first, or the old object would stay alive for
        // good.
        tressel::FreeGCHandle(it->second.handle);
        it->second = StoreEntry{handle, StoreOwnerOf(L)};
    }
    ::lua_getfield(L, LUA_GLOBALSINDEX, className);
    // The global is on the top and the userdata below it. lua_setmetatable pops the global, and
    // the other branch must pop it too, so that only the userdata remains.
    if (::lua_type(L, -1) != LUA_TNIL)
        ::lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
    return 1;
}

bool TryGetObject(void* address, tressel::Object*& object)
{
    // The address serves only as a key and is not read, so userdata made by other code is simply
    // not found.
    auto& store = Store();
    auto it = store.find(address);
    if (it == store.end())
    {
        object = nullptr;
        return false;
    }
    object = tressel::GCHandleTarget(it->second.handle);
    return true;
}

void ReleaseObject(void* address)
{
    auto& store = Store();
    // An unknown address is ignored, so an explicit release followed by the finalizer's release of
    // the same userdata frees the handle once.
    auto it = store.find(address);
    if (it == store.end())
        return;
    tressel::FreeGCHandle(it->second.handle);
    store.erase(it);
}

int32_t StoredObjectCount() { return static_cast<int32_t>(Store().size()); }

void ReleaseObjectsOfOwner(void* owner)
{
    auto& store = Store();
    for (auto it = store.begin(); it != store.end();)
    {
        // The text entry goes first because its key is read through the iterator that the erase
        // below invalidates; erase then gives the next position.
        if (it->second.owner == owner)
        {
            tressel::FreeGCHandle(it->second.handle);
            TextTable().erase(it->first);
            it = store.erase(it);
        }
        else
            ++it;
    }
}

void ReleaseObjectsOfState(lua_State* L) { ReleaseObjectsOfOwner(StoreOwnerOf(L)); }

void ForEachStoredObject(void (*visit)(tressel::Object* object, void* context), void* context)
{
    // The objects are gathered before any visit, since a visitor that pushes or releases objects
    // changes the map and could invalidate a running iteration.
    std::vector<tressel::Object*> objects;
    for (const auto& [address, entry] : Store())
        objects.push_back(tressel::GCHandleTarget(entry.handle));
    for (tressel::Object* object : objects)
        visit(object, context);
}

void ForEachStoredText(void (*visit)(const std::string& text, void* context), void* context)
{
    // This walks the live table, so the visitor must not change it.
    for (const auto& [address, text] : TextTable())
        visit(text, context);
}

int32_t StoredTextCount() { return static_cast<int32_t>(TextTable().size()); }

bool TryGetStoredText(void* address, std::string& text)
{
    auto it = TextTable().find(address);
    if (it == TextTable().end())
        return false;
    text = it->second;
    return true;
}

int OnGc(lua_State* L)
{
    ReleaseObject(::lua_touserdata(L, 1));
    return 0;
}

int OnCollect(lua_State* L)
{
    ReleaseObject(::lua_touserdata(L, 1));
    return 0;
}

int ObjectCount(lua_State* L)
{
    LuaApi::lua_pushinteger(L, StoredObjectCount());
    return 1;
}

int PushVector2(lua_State* L, float x, float y)
{
    // The array's order is the order of the Lua constructor's arguments.
    const float v[] = {x, y};
    return CallConstructor(L, "Vector2", v, 2);
}

int PushVector3(lua_State* L, float x, float y, float z)
{
    const float v[] = {x, y, z};
    return CallConstructor(L, "Vector3", v, 3);
}

int PushVector4(lua_State* L, float x, float y, float z, float w)
{
    const float v[] = {x, y, z, w};
    return CallConstructor(L, "Vector4", v, 4);
}

int PushRect(lua_State* L, const Rectf& rect)
{
    const float v[] = {rect.x, rect.y, rect.width, rect.height};
    return CallConstructor(L, "Rect", v, 4);
}

Vector2f GetVector2(lua_State* L, int index)
{
    static const char* const kNames[] = {"x", "y"};
    float f[2];
    ReadFloats(L, index, kNames, f, 2);
    return Vector2f(f[0], f[1]);
}

Vector3f GetVector3(lua_State* L, int index)
{
    static const char* const kNames[] = {"x", "y", "z"};
    float f[3];
    ReadFloats(L, index, kNames, f, 3);
    return Vector3f(f[0], f[1], f[2]);
}

Vector4f GetVector4(lua_State* L, int index)
{
    static const char* const kNames[] = {"x", "y", "z", "w"};
    float f[4];
    ReadFloats(L, index, kNames, f, 4);
    return Vector4f{f[0], f[1], f[2], f[3]};
}

Rectf GetRect(lua_State* L, int index)
{
    static const char* const kNames[] = {"x", "y", "width", "height"};
    float f[4];
    ReadFloats(L, index, kNames, f, 4);
    Rectf rect;
    rect.x = f[0];
    rect.y = f[1];
    rect.width = f[2];
    rect.height = f[3];
    return rect;
}

int PushErrorWithTraceback(lua_State* L, const std::string& message)
{
    ::lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    // If debug is not a table, nil takes the function's place and the protected call below fails
    // with an error value; one value is left in either case.
    if (::lua_type(L, -1) == LUA_TTABLE)
        ::lua_getfield(L, -1, "traceback");
    else
        ::lua_pushnil(L);
    ::lua_remove(L, -2);
    ::lua_pushlstring(L, message.data(), message.size());
    ::lua_pushinteger(L, 1);
    // Protected, so a missing debug.traceback leaves its own error as the value instead of
    // jumping over the caller's C++ frames.
    ::lua_pcall(L, 2, 1, 0);
    return 1;
}

tressel::String* Traceback(lua_State* L, const std::string& message)
{
    // Three slots are enough: the function, the message and the level are the most that
    // PushErrorWithTraceback has above the old top at once.
    int top = ::lua_gettop(L);
    ::lua_checkstack(L, 3);
    PushErrorWithTraceback(L, message);
    // Converted before the stack is cut back, because Lua may collect its own string once nothing
    // refers to it.
    tressel::String* text = (LuaApi::lua_tostring)(L, -1);
    ::lua_settop(L, top);
    return text;
}

void RaiseWithTraceback(lua_State* L, const std::string& message)
{
    // The text stays on the Lua stack while the exception unwinds, and RunManagedBody or
    // ManagedEntry raises it from there. Call this only below one of them.
    PushErrorWithTraceback(L, message);
    throw LuaRaise();
}

// A null test restores the default, so g_NullTest can be called without a check.
void SetEngineNullTest(EngineNullTest test) { g_NullTest = test ? test : &DefaultNullTest; }

// Null is settled first, so an installed test receives only real pointers.
bool IsNullEngineObject(tressel::Object* object) { return object == nullptr || g_NullTest(object); }
} // namespace Game::LuaMarshal
