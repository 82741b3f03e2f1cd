// The object cache members: scripts hand spare engine objects back under a key and take
// them again; the cache itself lives with the asset loader and is reached through the
// services installed at start-up.
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "platform/tressel/Class.h"

namespace Game
{
namespace
{
using namespace GameLibMembers;

GameLibHooks::ObjectCacheServices& CacheSlots()
{
    static GameLibHooks::ObjectCacheServices services;
    return services;
}

std::string LuaClassNameOf(tressel::Object* object)
{
    const char* name = LuaWrapRegistry::LuaNameFor(tressel::ObjectClass(object));
    return name != nullptr ? name : "";
}

int TakeCachedObject(lua_State* L)
{
    const std::string key = TextArg(L, 1);
    tressel::Object* object = nullptr;
    tressel::Object* extra = nullptr;
    const GameLibHooks::ObjectCacheServices& cache = CacheSlots();
    if (!cache.take || !cache.take(key, object, extra) || object == nullptr)
    {
        ::lua_pushnil(L);
        ::lua_pushnil(L);
        return 2;
    }
    // Each goes out under its own runtime class, as the binding classes name it, so the extra
    // object gets its own methods rather than the first object's.
    LuaMarshal::PushManaged(L, object, LuaClassNameOf(object));
    if (extra != nullptr && cache.isAlive && cache.isAlive(extra))
        LuaMarshal::PushManaged(L, extra, LuaClassNameOf(extra));
    else
        ::lua_pushnil(L);
    return 2;
}

int PutCachedObject(lua_State* L)
{
    const std::string key = TextArg(L, 1);
    if (::lua_type(L, 2) != LUA_TUSERDATA)
        return 0;
    tressel::Object* object = ObjectArg(L, 2);
    tressel::Object* extra = ::lua_type(L, 3) <= LUA_TNIL ? nullptr : ObjectArg(L, 3);
    const GameLibHooks::ObjectCacheServices& cache = CacheSlots();
    if (cache.put && !cache.put(key, object, extra))
        LuaMarshal::RaiseWithTraceback(L, kObjectError);
    return 0;
}

int TrimCachedObjects(lua_State* L)
{
    const int32_t n = static_cast<int32_t>(::lua_tointeger(L, 1));
    ::lua_pushinteger(L, CacheSlots().trim ? CacheSlots().trim(n) : 0);
    return 1;
}

int ClearCachedObjects(lua_State*)
{
    if (CacheSlots().clear)
        CacheSlots().clear();
    return 0;
}

int CountCachedObjects(lua_State* L)
{
    ::lua_pushinteger(L, CacheSlots().count ? CacheSlots().count() : 0);
    return 1;
}

int SetCacheCapacity(lua_State* L)
{
    if (CacheSlots().setCapacity)
        CacheSlots().setCapacity(static_cast<int32_t>(::lua_tointeger(L, 1)));
    return 0;
}

int SetCacheExpiry(lua_State* L)
{
    if (CacheSlots().setExpiry)
        CacheSlots().setExpiry(static_cast<float>(::lua_tonumber(L, 1)));
    return 0;
}
} // namespace

void GameLibHooks::SetObjectCacheServices(const ObjectCacheServices& services) { CacheSlots() = services; }
const GameLibHooks::ObjectCacheServices& GameLibHooks::InstalledObjectCacheServices() { return CacheSlots(); }

void GameLibMembers::InstallCacheMembers()
{
    LuaGameLib::Implement("TakeCachedObject", &TakeCachedObject);
    LuaGameLib::Implement("PutCachedObject", &PutCachedObject);
    LuaGameLib::Implement("TrimCachedObjects", &TrimCachedObjects);
    LuaGameLib::Implement("ClearCachedObjects", &ClearCachedObjects);
    LuaGameLib::Implement("CountCachedObjects", &CountCachedObjects);
    LuaGameLib::Implement("SetCacheCapacity", &SetCacheCapacity);
    LuaGameLib::Implement("SetCacheExpiry", &SetCacheExpiry);
}
} // namespace Game
