/*
 * Keeps a process-wide list of class, enum and member bindings and turns it into global Lua
 * tables. A class bound as Foo ends up as three globals: FooClass with the members, FooBase whose
 * __index leads to them, and Foo, the metatable for its instances. RegisterAll has to run before
 * SetupAllMetatables, which reads the first two. Names and reflected members are cached on lookup,
 * and adding bindings clears what could go stale.
 */
#include "game/lua/LuaWrapRegistry.h"

#include <unordered_map>

#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaReflectedMembers.h"
#include "game/lua/LuaVm.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<LuaFunctionRef> s_LuaFunctionRef("Game.dll", "", "LuaFunctionRef",
                                                    [](tressel::ClassBuilder<LuaFunctionRef>& c)
                                                    {
                                                        c.Field("reference", &LuaFunctionRef::reference);
                                                        c.Method<&LuaFunctionRef::get_Reference>("get_Reference");
                                                    });

struct Registry
{
    std::vector<LuaClassBinding> classes;
    std::vector<LuaEnumBinding> enums;
    std::vector<LuaClassBinding> additions;
    std::unordered_map<tressel::Class*, const char*> names;
    // Per binding, the members its managed class adds (built on the first registration).
    std::unordered_map<const LuaClassBinding*, std::vector<LuaReflectedMembers::Entry>> reflected;
    bool builtInsAdded = false;
};

Registry& Get()
{
    // Made on first use, so static initialisers of other units may add bindings in any order, and
    // never deleted, so it outlasts static destruction.
    static auto* registry = new Registry();
    return *registry;
}
} // namespace

LuaFunctionRef* LuaFunctionRef::New(int32_t reference)
{
    auto* ref = static_cast<LuaFunctionRef*>(tressel::NewObject(tressel::ClassOf<LuaFunctionRef>()));
    ref->reference = reference;
    return ref;
}

void LuaFunctionRef::Release(lua_State* L)
{
    // Neither value holds a registry slot. Storing NoRef after the release makes a second call
    // harmless; freeing twice could give up a slot that luaL_ref has since handed to another
    // value.
    if (reference == LuaRefs::NoRef || reference == LUA_REFNIL)
        return;
    ::luaL_unref(L, LUA_REGISTRYINDEX, reference);
    reference = LuaRefs::NoRef;
}

namespace LuaWrapRegistry
{
void AddClass(LuaClassBinding binding)
{
    Registry& r = Get();
    r.classes.push_back(std::move(binding));
    // Growing the vector can move the bindings, leaving cached names pointing at old strings and
    // reflected keyed by old addresses. A new class can also change which bound ancestor is
    // nearest.
    r.names.clear();
    r.reflected.clear();
}

void AddEnum(LuaEnumBinding binding) { Get().enums.push_back(std::move(binding)); }

void AddMembers(LuaClassBinding members)
{
    Registry& r = Get();
    r.additions.push_back(std::move(members));
    // Names do not depend on additions, so that cache stays. Additions are matched by luaName at
    // registration and may arrive before their class.
    r.reflected.clear();
}

const std::vector<LuaClassBinding>& Classes() { return Get().classes; }
const std::vector<LuaEnumBinding>& Enums() { return Get().enums; }

bool IsBound(const std::string& luaName)
{
    for (const LuaClassBinding& b : Get().classes)
        if (b.luaName == luaName)
            return true;
    return false;
}

// Answers the name of the nearest bound class from klass upwards, or the managed name if there is
// none: with only a grandparent bound, as Foo, the answer is Foo. The latest binding of a class
// wins. klass must not be null, and the pointer must not be kept past the next AddClass.
const char* LuaNameFor(tressel::Class* klass)
{
    Registry& r = Get();
    auto cached = r.names.find(klass);
    if (cached != r.names.end())
        return cached->second;
    const char* name = klass->name.c_str();
    for (tressel::Class* c = klass; c != nullptr; c = tressel::ClassParent(c))
    {
        const LuaClassBinding* found = nullptr;
        for (const LuaClassBinding& b : r.classes)
            if (b.klass == c)
                found = &b;
        if (found != nullptr)
        {
            name = found->luaName.c_str();
            break;
        }
    }
    r.names.emplace(klass, name);
    return name;
}

const LuaClassBinding* BaseOf(const LuaClassBinding& binding)
{
    const std::vector<LuaClassBinding>& classes = Get().classes;
    auto last = [&](auto matches)
    {
        const LuaClassBinding* found = nullptr;
        for (const LuaClassBinding& b : classes)
            if (matches(b))
                found = &b;
        return found;
    };
    // A named base decides alone: if no binding has that name the result is null, without a try at
    // the managed parents.
    if (!binding.baseLuaName.empty())
        return last([&](const LuaClassBinding& b) { return b.luaName == binding.baseLuaName; });
    if (binding.klass == nullptr)
        return nullptr;
    for (tressel::Class* c = tressel::ClassParent(binding.klass); c != nullptr; c = tressel::ClassParent(c))
        if (const LuaClassBinding* found = last([&](const LuaClassBinding& b) { return b.klass == c; }))
            return found;
    return nullptr;
}

static const std::vector<LuaReflectedMembers::Entry>& ReflectedMembers(const LuaClassBinding& binding)
{
    Registry& r = Get();
    // The key is the binding's address, so callers have to pass elements of the registry's vector;
    // a temporary could share its address with a later binding.
    auto cached = r.reflected.find(&binding);
    if (cached != r.reflected.end())
        return cached->second;
    // The members other libraries add count as the binding's own.
    LuaClassBinding listed;
    listed.luaName = binding.luaName;
    listed.klass = binding.klass;
    listed.members = binding.members;
    for (const LuaClassBinding& added : r.additions)
        if (added.luaName == binding.luaName)
            listed.members.insert(listed.members.end(), added.members.begin(), added.members.end());
    return r.reflected.emplace(&binding, LuaReflectedMembers::For(listed, BaseOf(binding))).first->second;
}

void RegisterClass(lua_State* L, const LuaClassBinding& binding)
{
    ::lua_createtable(L, 0, static_cast<int>(binding.members.size()));
    for (const LuaMemberEntry& member : binding.members)
    {
        if (member.entry != nullptr)
            ::lua_pushcclosure(L, member.entry, 0);
        else
            LuaApi::PushManagedFunction(L, member.function);
        LuaApi::lua_setfield(L, -2, member.name);
    }
    for (const LuaClassBinding& added : Get().additions)
    {
        if (added.luaName != binding.luaName)
            continue;
        for (const LuaMemberEntry& member : added.members)
        {
            // The class's own member wins over an added one of the same name, and __release is not
            // taken from additions. Among additions the later one overwrites the earlier.
            bool own = false;
            for (const LuaMemberEntry& m : binding.members)
                own = own || m.name == member.name;
            if (own || member.name == "__release")
                continue;
            if (member.entry != nullptr)
                ::lua_pushcclosure(L, member.entry, 0);
            else
                LuaApi::PushManagedFunction(L, member.function);
            LuaApi::lua_setfield(L, -2, member.name);
        }
    }
    for (const LuaReflectedMembers::Entry& entry : ReflectedMembers(binding))
    {
        LuaReflectedMembers::Push(L, entry.member);
        LuaApi::lua_setfield(L, -2, entry.name);
    }
    ::lua_pushvalue(L, -1);
    (LuaApi::lua_setglobal)(L, binding.luaName + "Class");
    ::lua_createtable(L, 0, 1);
    ::lua_pushvalue(L, -2);
    ::lua_setfield(L, -2, "__index");
    (LuaApi::lua_setglobal)(L, binding.luaName + "Base");
    lua_pop(L, 1);
}

void SetupMetatable(lua_State* L, const LuaClassBinding& binding)
{
    (LuaApi::lua_getglobal)(L, binding.luaName + "Class");
    // The base's table becomes the metatable of the class table, so a member missing here is
    // looked up in the base's members and on up the chain.
    if (const LuaClassBinding* base = BaseOf(binding))
    {
        (LuaApi::lua_getglobal)(L, base->luaName + "Base");
        ::lua_setmetatable(L, -2);
    }
    ::lua_createtable(L, 0, 2);
    LuaApi::lua_pushstring(L, binding.luaName);
    ::lua_setfield(L, -2, "__typename");
    LuaApi::PushManagedFunction(L, &LuaMarshal::OnCollect);
    ::lua_setfield(L, -2, "__gc");
    ::lua_createtable(L, 0, 0);
    ::lua_getfield(L, LUA_GLOBALSINDEX, "SetupClassMeta");
    ::lua_pushvalue(L, -4);
    ::lua_pushvalue(L, -4);
    ::lua_pushvalue(L, -4);
    // Each push shifts the stack by one, so index -4 names the class table, the metatable and the
    // metatable's own metatable in turn. If the boot chunk did not define SetupClassMeta, the call
    // fails here for each class.
    if (::lua_pcall(L, 3, 0, 0) != 0)
    {
        // The error value must not become the metatable: log it and go on with the empty one.
        std::string message;
        LuaApi::ToUtf8(L, -1, message);
        LuaLog::Error("SetupClassMeta failed for " + binding.luaName + ": " + message);
        lua_pop(L, 1);
    }
    ::lua_setmetatable(L, -2);
    (LuaApi::lua_setglobal)(L, binding.luaName);
    lua_pop(L, 1);
}

void RegisterEnums(lua_State* L)
{
    for (const LuaEnumBinding& e : Get().enums)
    {
        ::lua_createtable(L, 0, static_cast<int>(e.rows.size()));
        for (const auto& [name, value] : e.rows)
        {
            ::lua_pushnumber(L, value);
            LuaApi::lua_setfield(L, -2, name);
        }
        (LuaApi::lua_setglobal)(L, e.name);
    }
}

void RegisterAll(lua_State* L)
{
    // Comes before the loop because adding a class during it could move the vector being iterated.
    // One protected call covers all classes and enums, so an error in one leaves those after it
    // unregistered.
    AddBuiltInBindings();
    LuaProtected(L,
                 [](lua_State* S)
                 {
                     for (const LuaClassBinding& b : Get().classes)
                         RegisterClass(S, b);
                     RegisterEnums(S);
                 });
}

void SetupAllMetatables(lua_State* L)
{
    AddBuiltInBindings();
    LuaProtected(L,
                 [](lua_State* S)
                 {
                     for (const LuaClassBinding& b : Get().classes)
                         SetupMetatable(S, b);
                 });
}
} // namespace LuaWrapRegistry

namespace LuaBindings
{
void AddEngineBindings();
void AddNetBindings();
void AddGameBindings();
} // namespace LuaBindings

void LuaWrapRegistry::AddBuiltInBindings()
{
    Registry& r = Get();
    if (r.builtInsAdded)
        return;
    // Set before the adding, so a nested call returns at once and the call from SetupAllMetatables
    // after RegisterAll adds no duplicates.
    r.builtInsAdded = true;
    LuaBindings::AddEngineBindings();
    LuaBindings::AddNetBindings();
    LuaBindings::AddGameBindings();
}
} // namespace Game
