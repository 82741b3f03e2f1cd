// The Lua module "snapshot": every table, function, userdata and thread reachable from the
// registry with the references that lead to it; the live tables above a size; key texts.
// Every read is raw, so no Lua code runs while the picture is taken.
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

// A table's size measure from its content: the array part's length plus the hash term
// (1 for at most two hash nodes, else half the node count, the node count being the
// power of two that holds the remaining entries).
lua_Integer TableMeasure(lua_State* L, int index)
{
    lua_Integer array = static_cast<lua_Integer>(lua_objlen(L, index));
    lua_Integer entries = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        ++entries;
        lua_pop(L, 1);
    }
    lua_Integer hash = entries - array;
    lua_Integer nodes = 1;
    while (nodes < hash)
        nodes *= 2;
    return array + (nodes <= 2 ? 1 : nodes / 2);
}

void CollectTables(lua_State* L, std::set<const void*>& seen, lua_Integer n, int result, int& count)
{
    luaL_checkstack(L, 6, "snapshot: stack overflow");
    int self = lua_gettop(L);
    int type = lua_type(L, self);
    if (type != LUA_TTABLE && type != LUA_TFUNCTION && type != LUA_TUSERDATA)
        return;
    if (!seen.insert(lua_topointer(L, self)).second)
        return;
    if (type == LUA_TTABLE)
    {
        if (TableMeasure(L, self) >= n)
        {
            lua_pushvalue(L, self);
            lua_rawseti(L, result, ++count);
        }
        lua_pushnil(L);
        while (lua_next(L, self) != 0)
        {
            CollectTables(L, seen, n, result, count);
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            CollectTables(L, seen, n, result, count);
            lua_pop(L, 1);
        }
    }
    else if (type == LUA_TFUNCTION)
    {
        for (int i = 1; lua_getupvalue(L, self, i); ++i)
        {
            CollectTables(L, seen, n, result, count);
            lua_pop(L, 1);
        }
    }
    if (type != LUA_TFUNCTION || !lua_iscfunction(L, self))
    {
        lua_getfenv(L, self);
        CollectTables(L, seen, n, result, count);
        lua_pop(L, 1);
    }
    if (lua_getmetatable(L, self))
    {
        CollectTables(L, seen, n, result, count);
        lua_pop(L, 1);
    }
}

int L_bigtable(lua_State* L)
{
    lua_Integer n = luaL_checkinteger(L, 1);
    lua_settop(L, 0);
    lua_newtable(L);
    int result = lua_gettop(L);
    std::set<const void*> seen;
    // The result array itself is not part of the picture.
    seen.insert(lua_topointer(L, result));
    int count = 0;
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    CollectTables(L, seen, n, result, count);
    lua_settop(L, result);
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
    luaL_register(L, "snapshot", kSnapshotFunctions);
    return 0;
}
