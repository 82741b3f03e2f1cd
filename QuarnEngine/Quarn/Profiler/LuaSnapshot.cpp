// The Lua module "snapshot": every table, function, userdata and thread reachable from the
// registry with the references that lead to it; the live tables above a size; key texts.
// Every read is raw, so no Lua code runs while the picture is taken.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"

namespace
{
enum Kind
{
    kTable,
    kFunction,
    kThread,
    kUserdata,
    kKindCount
};

struct Work
{
    // Per kind: object -> (referrer -> description).
    std::map<const void*, std::map<const void*, std::string>> refs[kKindCount];
    std::map<const void*, std::string> descriptions;
    std::set<const void*> visited;
    // Objects in the order they were first seen, per kind.
    std::vector<const void*> order[kKindCount];
};

std::string KeyText(lua_State* L, int index)
{
    char text[32];
    switch (lua_type(L, index))
    {
    case LUA_TNIL:
        return "[nil]";
    case LUA_TBOOLEAN:
        std::snprintf(text, sizeof(text), "[%s]", lua_toboolean(L, index) ? "true" : "false");
        return text;
    case LUA_TNUMBER:
        std::snprintf(text, sizeof(text), "[%lg]", static_cast<double>(lua_tonumber(L, index)));
        return text;
    case LUA_TSTRING:
    {
        size_t length = 0;
        const char* s = lua_tolstring(L, index, &length);
        return std::string(s, length < 31 ? length : 31);
    }
    default:
        std::snprintf(text, sizeof(text), "[%s:%p]", lua_typename(L, lua_type(L, index)), lua_topointer(L, index));
        return text;
    }
}

void Mark(lua_State* L, Work& w, const void* referrer, const std::string& desc);

void VisitTable(lua_State* L, Work& w, const void* self)
{
    bool weakKeys = false, weakValues = false;
    if (lua_getmetatable(L, -1))
    {
        lua_pushstring(L, "__mode");
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TSTRING)
        {
            const char* mode = lua_tostring(L, -1);
            weakKeys = std::strchr(mode, 'k') != nullptr;
            weakValues = std::strchr(mode, 'v') != nullptr;
        }
        lua_pop(L, 1);
        Mark(L, w, self, "[metatable]");
    }
    lua_pushnil(L);
    while (lua_next(L, -2) != 0)
    {
        if (!weakValues)
        {
            std::string key = KeyText(L, -2);
            lua_pushvalue(L, -1);
            Mark(L, w, self, key);
        }
        if (!weakKeys)
        {
            lua_pushvalue(L, -2);
            Mark(L, w, self, "[key]");
        }
        lua_pop(L, 1);
    }
}

void VisitFunction(lua_State* L, Work& w, const void* self)
{
    lua_getfenv(L, -1);
    if (lua_istable(L, -1))
        Mark(L, w, self, "[environment]");
    else
        lua_pop(L, 1);
    bool native = lua_iscfunction(L, -1) != 0;
    int upvalues = 0;
    for (int i = 1;; ++i)
    {
        const char* name = lua_getupvalue(L, -1, i);
        if (!name)
            break;
        ++upvalues;
        Mark(L, w, self, name[0] ? name : "[upvalue]");
    }
    if (native)
    {
        if (upvalues == 0)
            w.refs[kFunction].erase(self);
        else
            w.descriptions[self] = "cfunction";
        return;
    }
    lua_Debug ar;
    lua_pushvalue(L, -1);
    lua_getinfo(L, ">S", &ar);
    char source[LUA_IDSIZE + 24];
    std::snprintf(source, sizeof(source), "%s:%d", ar.short_src, ar.linedefined);
    w.descriptions[self] = source;
}

void VisitUserdata(lua_State* L, Work& w, const void* self)
{
    if (lua_getmetatable(L, -1))
        Mark(L, w, self, "[metatable]");
    lua_getfenv(L, -1);
    if (lua_istable(L, -1))
        Mark(L, w, self, "[uservalue]");
    else
        lua_pop(L, 1);
}

void VisitThread(lua_State* L, Work& w, const void* self)
{
    lua_State* t = lua_tothread(L, -1);
    std::string traceback;
    lua_Debug ar;
    for (int level = (t == L ? 1 : 0); lua_getstack(t, level, &ar); ++level)
    {
        lua_getinfo(t, "Sl", &ar);
        traceback += ar.short_src;
        if (ar.currentline > 0)
        {
            char line[24];
            std::snprintf(line, sizeof(line), ":%d ", ar.currentline);
            traceback.append(line);
        }
        for (int i = 1;; ++i)
        {
            if (t != L && !lua_checkstack(t, 1))
                break;
            const char* name = lua_getlocal(t, &ar, i);
            if (!name)
                break;
            if (t != L)
                lua_xmove(t, L, 1);
            char desc[128];
            std::snprintf(desc, sizeof(desc), "%s : %s:%d", name, ar.short_src, ar.currentline);
            Mark(L, w, self, desc);
        }
    }
    w.descriptions[self] = traceback;
}

void Mark(lua_State* L, Work& w, const void* referrer, const std::string& desc)
{
    luaL_checkstack(L, 10, "snapshot: stack overflow");
    Kind kind;
    switch (lua_type(L, -1))
    {
    case LUA_TTABLE: kind = kTable; break;
    case LUA_TFUNCTION: kind = kFunction; break;
    case LUA_TTHREAD: kind = kThread; break;
    case LUA_TUSERDATA: kind = kUserdata; break;
    default:
        lua_pop(L, 1);
        return;
    }
    const void* self = lua_topointer(L, -1);
    if (w.visited.count(self))
    {
        auto it = w.refs[kind].find(self);
        if (it != w.refs[kind].end())
            it->second[referrer] = desc;
        lua_pop(L, 1);
        return;
    }
    w.visited.insert(self);
    w.refs[kind][self][referrer] = desc;
    w.order[kind].push_back(self);
    switch (kind)
    {
    case kTable: VisitTable(L, w, self); break;
    case kFunction: VisitFunction(L, w, self); break;
    case kThread: VisitThread(L, w, self); break;
    case kUserdata: VisitUserdata(L, w, self); break;
    default: break;
    }
    lua_pop(L, 1);
}

int L_snapshot(lua_State* L)
{
    Work w;
    lua_settop(L, 0);
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    Mark(L, w, nullptr, "[registry]");
    size_t total = 0;
    for (int k = 0; k < kKindCount; ++k)
        total += w.refs[k].size();
    lua_createtable(L, 0, static_cast<int>(total));
    const Kind emitOrder[] = {kTable, kUserdata, kFunction, kThread};
    for (Kind kind : emitOrder)
    {
        for (const void* object : w.order[kind])
        {
            auto it = w.refs[kind].find(object);
            if (it == w.refs[kind].end())
                continue;
            std::string text;
            if (kind == kTable)
                text = "table";
            else if (kind == kUserdata)
                text = "userdata";
            else
                text = w.descriptions[object];
            text += "\n";
            for (const auto& ref : it->second)
            {
                char addr[32];
                std::snprintf(addr, sizeof(addr), "%p : ", ref.first);
                text.append(addr).append(ref.second).append("\n");
            }
            lua_pushlightuserdata(L, const_cast<void*>(object));
            lua_pushlstring(L, text.data(), text.size());
            lua_rawset(L, -3);
        }
    }
    return 1;
}

int L_tokeystring(lua_State* L)
{
    if (lua_gettop(L) == 0)
        lua_pushnil(L);
    std::string text = KeyText(L, lua_gettop(L));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// `bigtable` walks the core's own list of collectable objects, so it also finds tables held
// only by locals, coroutines or nothing at all (garbage the collector has not reached yet).
// The list and the table header are not part of Lua's public interface: the offsets below are
// those of the shared Lua 5.1 core on 64-bit Linux, and every call first proves them against
// objects it makes itself, raising an error instead of reading memory it does not understand.
namespace core
{
constexpr size_t kHeaderType = 8;      // GCObject: next pointer, then its type byte
constexpr size_t kHeaderMarked = 9;    // then the collector's mark bits
constexpr size_t kStateTop = 16;       // lua_State: first free stack slot
constexpr size_t kStateGlobal = 32;    // lua_State: the shared global state
constexpr size_t kGlobalAlloc = 16;    // global state: allocator function
constexpr size_t kGlobalAllocUd = 24;  // global state: allocator's user data
constexpr size_t kGlobalWhite = 32;    // global state: the current white
constexpr size_t kGlobalPhase = 33;    // global state: collector phase
constexpr size_t kGlobalRoot = 40;     // global state: newest collectable object
constexpr size_t kTableNodeLog = 11;   // Table: log2 of its hash node count
constexpr size_t kTableArray = 56;     // Table: array part's allocated size
constexpr size_t kValueSize = 16;      // TValue: value, then its type tag
constexpr size_t kValueType = 8;
// Collector phases from which on objects still carrying the other white are being freed.
constexpr unsigned char kPhaseSweepFirst = 2;
constexpr unsigned char kWhiteBits = 3;

template <typename T> T Read(const void* base, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof(T));
    return value;
}

template <typename T> void Write(void* base, size_t offset, T value)
{
    std::memcpy(static_cast<char*>(base) + offset, &value, sizeof(T));
}

const void* Global(lua_State* L)
{
    return Read<const void*>(L, kStateGlobal);
}

// True when the layout matches: the allocator the API reports sits where expected, a fresh
// table heads the object list with the sizes it was made with, and the stack top slot holds
// what was just pushed.
bool LayoutHolds(lua_State* L)
{
    if constexpr (sizeof(void*) != 8 || LUA_VERSION_NUM != 501)
        return false;
    void* ud = nullptr;
    lua_Alloc alloc = lua_getallocf(L, &ud);
    const void* g = Global(L);
    if (g == nullptr || Read<lua_Alloc>(g, kGlobalAlloc) != alloc || Read<void*>(g, kGlobalAllocUd) != ud)
        return false;
    lua_createtable(L, 5, 3);
    const void* probe = lua_topointer(L, -1);
    bool holds = Read<const void*>(g, kGlobalRoot) == probe &&
                 Read<unsigned char>(probe, kHeaderType) == LUA_TTABLE &&
                 Read<int>(probe, kTableArray) == 5 && Read<unsigned char>(probe, kTableNodeLog) == 2;
    lua_pop(L, 1);
    static int marker;
    lua_pushlightuserdata(L, &marker);
    const char* top = Read<const char*>(L, kStateTop);
    holds = holds && Read<void*>(top - kValueSize, 0) == &marker &&
            Read<int>(top - kValueSize, kValueType) == LUA_TLIGHTUSERDATA;
    lua_pop(L, 1);
    return holds;
}

// Array part plus hash term: 1 for at most two hash nodes, else half the node count.
lua_Integer Measure(const void* table)
{
    lua_Integer nodes = lua_Integer(1) << Read<unsigned char>(table, kTableNodeLog);
    return Read<int>(table, kTableArray) + (nodes <= 2 ? 1 : nodes / 2);
}

// A table the sweep is about to free: its contents may already be gone, so it must not be
// handed back to Lua.
bool BeingFreed(const void* g, const void* object)
{
    if (Read<unsigned char>(g, kGlobalPhase) < kPhaseSweepFirst)
        return false;
    unsigned char otherWhite = Read<unsigned char>(g, kGlobalWhite) ^ kWhiteBits;
    return (Read<unsigned char>(object, kHeaderMarked) & otherWhite & kWhiteBits) != 0;
}

template <typename F> void ForEachTable(lua_State* L, const void* skip, F&& visit)
{
    const void* g = Global(L);
    for (const void* o = Read<const void*>(g, kGlobalRoot); o != nullptr; o = Read<const void*>(o, 0))
    {
        if (o != skip && Read<unsigned char>(o, kHeaderType) == LUA_TTABLE && !BeingFreed(g, o))
            visit(o);
    }
}

// Pushes the table at `table` the way the core stores any collectable value.
void PushTable(lua_State* L, const void* table)
{
    lua_pushlightuserdata(L, const_cast<void*>(table));
    char* top = Read<char*>(L, kStateTop);
    Write<int>(top - kValueSize, kValueType, LUA_TTABLE);
}
}

// The layout is the linked core's, so it is probed once per process, by the opener: the probe
// table it makes must not show up in a later listing.
std::atomic<int> g_layoutHolds{-1};

bool CheckLayout(lua_State* L)
{
    int known = g_layoutHolds.load();
    if (known < 0)
    {
        known = core::LayoutHolds(L) ? 1 : 0;
        g_layoutHolds.store(known);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    return known == 1;
}

int L_bigtable(lua_State* L)
{
    lua_Integer n = luaL_checkinteger(L, 1);
    lua_settop(L, 0);
    luaL_checkstack(L, 4, "bigtable: stack overflow");
    if (!CheckLayout(L))
        return luaL_error(L, "bigtable: the Lua core's object layout is not the one expected");
    // The result is the newest table on the list and, when first seen there, still empty:
    // it measures 1 and comes first for n up to 1.
    const bool listsItself = n <= 1;
    int count = listsItself ? 1 : 0;
    core::ForEachTable(L, nullptr, [&](const void* t) { count += core::Measure(t) >= n ? 1 : 0; });
    // Made at full size first, so filling it allocates nothing and no collector step runs
    // while the list is walked (a step can only free tables, never add them).
    lua_createtable(L, count, 0);
    const void* result = lua_topointer(L, -1);
    int filled = 0;
    if (listsItself)
    {
        lua_pushvalue(L, -1);
        lua_rawseti(L, -2, ++filled);
    }
    core::ForEachTable(L, result, [&](const void* t) {
        if (filled < count && core::Measure(t) >= n)
        {
            core::PushTable(L, t);
            lua_rawseti(L, -2, ++filled);
        }
    });
    return 1;
}

const luaL_Reg kSnapshotFunctions[] = {
    {"snapshot", L_snapshot},
    {"tokeystring", L_tokeystring},
    {"bigtable", L_bigtable},
    {nullptr, nullptr},
};
}

extern "C" int luaopen_snapshot(lua_State* L)
{
    if (lua_pushthread(L) == 0)
        return luaL_error(L, "Must require in main thread");
    lua_setfield(L, LUA_REGISTRYINDEX, "mainthread");
    CheckLayout(L);
    luaL_register(L, "snapshot", kSnapshotFunctions);
    return 0;
}
