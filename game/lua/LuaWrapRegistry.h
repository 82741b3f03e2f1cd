#pragma once
// The binding classes and their registry: per exposed class a class table (N + "Class")
// with one function per member and __release, an inheritance table (N + "Base") and an
// instance metatable (global N) that SetupClassMeta wires; per exposed enumeration a
// global table of its members. Bindings are added by registration functions (see
// LuaBinder.h); RegisterAll and SetupAllMetatables build them into a state.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/lua/LuaApi.h"
#include "platform/tressel/Class.h"

namespace Game
{
struct LuaMemberEntry
{
    std::string name;
    LuaCFunction function;
    // The same body behind its own managed entry, when the binder knows it at compile time:
    // pushed as a plain C function, without the upvalue a dispatch closure reads per call.
    lua_CFunction entry = nullptr;
};

struct LuaClassBinding
{
    std::string luaName;     // N: the simple name of the managed type
    std::string baseLuaName; // the exposed base class, empty when none
    tressel::Class* klass = nullptr;
    std::vector<LuaMemberEntry> members; // declaration order, __release at its place
};

struct LuaEnumBinding
{
    std::string name;
    std::vector<std::pair<std::string, double>> rows;
};

// Holder of one registry reference of a Lua function; whoever drops it releases it.
struct LuaFunctionRef : tressel::Object
{
    int32_t reference;

    static LuaFunctionRef* New(int32_t reference);
    int32_t get_Reference() const { return reference; }
    // luaL_unref on the registry once; later calls do nothing.
    void Release(lua_State* L);
};

namespace LuaWrapRegistry
{
// Adds a binding in sequence order; a class may be listed twice and is built twice.
void AddClass(LuaClassBinding binding);
void AddEnum(LuaEnumBinding binding);
// Members another library adds to a class bound elsewhere (by Lua name): its class table holds
// them after the binding's own, unless the binding has a member of that name itself.
void AddMembers(LuaClassBinding members);
// The bindings of this library (engine stand-ins, protocol client, byte handles), added
// once; RegisterAll calls it first. Later libraries add theirs with AddClass/AddEnum.
void AddBuiltInBindings();

void RegisterAll(lua_State* L);
void SetupAllMetatables(lua_State* L);
void RegisterEnums(lua_State* L);
// The class table holds the binding's own members, then every public member of its managed
// class that the binding does not list (LuaReflectedMembers.h).
void RegisterClass(lua_State* L, const LuaClassBinding& binding);
// When SetupClassMeta fails, the failure is logged and the empty meta-metatable is set.
void SetupMetatable(lua_State* L, const LuaClassBinding& binding);

// The exposed base of a binding: the one it names, else the binding of its nearest managed
// ancestor that is bound; null when none.
const LuaClassBinding* BaseOf(const LuaClassBinding& binding);
const std::vector<LuaClassBinding>& Classes();
const std::vector<LuaEnumBinding>& Enums();
bool IsBound(const std::string& luaName);
// The Lua name for an object of this class: its own binding or the nearest bound base;
// the simple class name when none is bound.
const char* LuaNameFor(tressel::Class* klass);
} // namespace LuaWrapRegistry
} // namespace Game
