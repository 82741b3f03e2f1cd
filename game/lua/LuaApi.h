#pragma once
// LuaApi: the one place where managed code touches the Lua 5.1 API. Thin operations
// with the texts crossing as UTF-8, 32-bit integers, and the extension that pushes a
// native function pointer (or a managed Lua-callable function) as a Lua closure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "platform/tressel/Object.h"

extern "C"
{
// Pushes a closure whose one upvalue is an 8-byte full userdata holding f; calling the
// closure calls f with the state and returns its result count unchanged.
void lua_pushfunctionptr(lua_State* L, lua_CFunction f);
}

namespace Game
{
// A Lua-callable managed function: the state in, the number of results it left out.
typedef int (*LuaCFunction)(lua_State* L);

struct LuaRefs
{
    // Lua's no-reference value: what a reference field holds when it holds nothing.
    static constexpr int32_t NoRef = -2;
};

// Thrown by a body that has left its error value on the top of the stack; the entry
// raises it with lua_error once every C++ frame of the body has unwound.
struct LuaRaise
{
};

// The record a chunk reader works on: a text and a flag, both the reader's to use (say, the
// chunk and "handed out"). LuaApi::lua_load hands the reader the record's native form and
// copies that form back into the record once the load is over.
struct LuaReaderState
{
    tressel::String* text = nullptr;
    bool flag = false;
};

// The native form of LuaReaderState: the text as zero-terminated UTF-8 (null for a null text;
// an embedded zero cuts it there) and the flag as 32 bits.
struct LuaReaderStateNative
{
    const char* text;
    int32_t flag;
};

// A managed chunk reader: answers the next piece of the chunk, or null (or an empty text) at its
// end, and may change the state. A managed failure ends the load with its text as the error.
typedef tressel::String* (*LuaChunkReader)(lua_State* L, LuaReaderState& state);

// Raising from a body: the message (pushed as a Lua string) is raised after unwinding.
[[noreturn]] void LuaRaiseMessage(lua_State* L, const std::string& message);

namespace LuaApi
{
// The pseudo-indices are Lua's own LUA_REGISTRYINDEX (-10000), LUA_ENVIRONINDEX (-10001)
// and LUA_GLOBALSINDEX (-10002). Names that lua.h defines as macros are declared in
// parentheses here and called as (LuaApi::name)(...).

// State and threads.
inline lua_State* luaL_newstate() { return ::luaL_newstate(); }
inline lua_State* (lua_open)() { return ::luaL_newstate(); }
inline void luaL_openlibs(lua_State* L) { ::luaL_openlibs(L); }
inline void lua_close(lua_State* L) { ::lua_close(L); }
inline lua_State* lua_newthread(lua_State* L) { return ::lua_newthread(L); }
inline lua_State* lua_tothread(lua_State* L, int index) { return ::lua_tothread(L, index); }
inline void lua_xmove(lua_State* from, lua_State* to, int n) { ::lua_xmove(from, to, n); }
inline int lua_resume(lua_State* L, int nargs) { return ::lua_resume(L, nargs); }
inline int lua_yield(lua_State* L, int nresults) { return ::lua_yield(L, nresults); }
inline int lua_status(lua_State* L) { return ::lua_status(L); }
inline int lua_pushthread(lua_State* L) { return ::lua_pushthread(L); }
inline int lua_gc(lua_State* L, int what, int data) { return ::lua_gc(L, what, data); }
// The panic function is entered through the managed entry (exceptions caught there).
lua_CFunction lua_atpanic(lua_State* L, LuaCFunction panic);
inline bool lua_checkstack(lua_State* L, int extra) { return ::lua_checkstack(L, extra) != 0; }

// Stack.
inline int lua_gettop(lua_State* L) { return ::lua_gettop(L); }
inline void lua_settop(lua_State* L, int index) { ::lua_settop(L, index); }
inline void lua_pushvalue(lua_State* L, int index) { ::lua_pushvalue(L, index); }
inline void lua_remove(lua_State* L, int index) { ::lua_remove(L, index); }
inline void lua_insert(lua_State* L, int index) { ::lua_insert(L, index); }
inline void lua_replace(lua_State* L, int index) { ::lua_replace(L, index); }
inline void (lua_pop)(lua_State* L, int n) { ::lua_settop(L, -n - 1); }

// Type tests and comparisons.
inline int lua_type(lua_State* L, int index) { return ::lua_type(L, index); }
inline bool (lua_isnil)(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TNIL; }
inline bool (lua_isboolean)(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TBOOLEAN; }
inline bool (lua_islightuserdata)(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TLIGHTUSERDATA; }
inline bool (lua_istable)(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TTABLE; }
inline bool (lua_isfunction)(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TFUNCTION; }
inline bool (lua_isthread)(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TTHREAD; }
inline bool lua_isnumber(lua_State* L, int index) { return ::lua_isnumber(L, index) != 0; }
inline bool lua_isstring(lua_State* L, int index) { return ::lua_isstring(L, index) != 0; }
inline bool lua_isuserdata(lua_State* L, int index) { return ::lua_isuserdata(L, index) != 0; }
inline bool lua_iscfunction(lua_State* L, int index) { return ::lua_iscfunction(L, index) != 0; }
inline int lua_equal(lua_State* L, int a, int b) { return ::lua_equal(L, a, b); }
inline int lua_rawequal(lua_State* L, int a, int b) { return ::lua_rawequal(L, a, b); }
inline int lua_lessthan(lua_State* L, int a, int b) { return ::lua_lessthan(L, a, b); }
inline const char* lua_typename(lua_State* L, int type) { return ::lua_typename(L, type); }
tressel::String* TypeNameAt(lua_State* L, int index);

// Reading values.
inline double lua_tonumber(lua_State* L, int index) { return ::lua_tonumber(L, index); }
inline float lua_tofloat(lua_State* L, int index) { return static_cast<float>(::lua_tonumber(L, index)); }
// Truncated toward zero and clamped to 32 bits; NaN and non-numbers give 0.
inline int32_t lua_tointeger(lua_State* L, int index) { return LuaNumberTo<int32_t>(::lua_tonumber(L, index)); }
inline bool lua_toboolean(lua_State* L, int index) { return ::lua_toboolean(L, index) != 0; }
inline const char* lua_tolstring(lua_State* L, int index, size_t* length) { return ::lua_tolstring(L, index, length); }
const char* lua_tolstring(lua_State* L, int index, int32_t* length);
// A copy of the string's bytes; null when the value is neither a string nor a number.
tressel::ArrayOf<uint8_t>* lua_tobytes(lua_State* L, int index);
// The text decoded from UTF-8 (invalid sequences become U+FFFD); null as lua_tobytes.
tressel::String* (lua_tostring)(lua_State* L, int index);
// The native form of lua_tostring: false (and `out` cleared) for a value without text.
bool ToUtf8(lua_State* L, int index, std::string& out);
inline size_t lua_objlen(lua_State* L, int index) { return ::lua_objlen(L, index); }
inline size_t (lua_strlen)(lua_State* L, int index) { return ::lua_objlen(L, index); }
inline size_t (luaL_getn)(lua_State* L, int index) { return ::lua_objlen(L, index); }
inline void* lua_touserdata(lua_State* L, int index) { return ::lua_touserdata(L, index); }
inline lua_CFunction lua_tocfunction(lua_State* L, int index) { return ::lua_tocfunction(L, index); }

// Pushing values.
inline void lua_pushnil(lua_State* L) { ::lua_pushnil(L); }
inline void lua_pushboolean(lua_State* L, bool b) { ::lua_pushboolean(L, b ? 1 : 0); }
inline void lua_pushlightuserdata(lua_State* L, void* p) { ::lua_pushlightuserdata(L, p); }
inline void lua_pushnumber(lua_State* L, double n) { ::lua_pushnumber(L, n); }
inline void lua_pushinteger(lua_State* L, int32_t n) { ::lua_pushinteger(L, static_cast<lua_Integer>(n)); }
// UTF-8 bytes with their count; a null text raises ArgumentNullException.
void lua_pushstring(lua_State* L, tressel::String* text);
inline void lua_pushstring(lua_State* L, const std::string& utf8) { ::lua_pushlstring(L, utf8.data(), utf8.size()); }
// The first `length` bytes of the array; a null array or a length out of range raises.
void lua_pushbytes(lua_State* L, tressel::ArrayOf<uint8_t>* bytes, int32_t length);
inline void lua_pushcclosure(lua_State* L, lua_CFunction f, int n) { ::lua_pushcclosure(L, f, n); }
inline void (lua_pushcfunction)(lua_State* L, lua_CFunction f) { ::lua_pushcclosure(L, f, 0); }
inline void PushFunctionPointer(lua_State* L, lua_CFunction f) { ::lua_pushfunctionptr(L, f); }
// A new closure over the managed entry of f; a null f raises ArgumentNullException.
void PushManagedFunction(lua_State* L, LuaCFunction f);

// Tables, globals and metatables.
inline void (lua_newtable)(lua_State* L) { ::lua_createtable(L, 0, 0); }
inline void lua_createtable(lua_State* L, int narr, int nrec) { ::lua_createtable(L, narr, nrec); }
inline void lua_gettable(lua_State* L, int index) { ::lua_gettable(L, index); }
inline void lua_settable(lua_State* L, int index) { ::lua_settable(L, index); }
inline void lua_rawget(lua_State* L, int index) { ::lua_rawget(L, index); }
inline void lua_rawset(lua_State* L, int index) { ::lua_rawset(L, index); }
inline void lua_rawgeti(lua_State* L, int index, int n) { ::lua_rawgeti(L, index, n); }
inline void lua_rawseti(lua_State* L, int index, int n) { ::lua_rawseti(L, index, n); }
inline int lua_next(lua_State* L, int index) { return ::lua_next(L, index); }
inline int lua_getmetatable(lua_State* L, int index) { return ::lua_getmetatable(L, index); }
inline int lua_setmetatable(lua_State* L, int index) { return ::lua_setmetatable(L, index); }
inline void lua_getfenv(lua_State* L, int index) { ::lua_getfenv(L, index); }
inline int lua_setfenv(lua_State* L, int index) { return ::lua_setfenv(L, index); }
inline void* lua_newuserdata(lua_State* L, size_t size) { return ::lua_newuserdata(L, size); }
void lua_getfield(lua_State* L, int index, const std::string& name);
void lua_setfield(lua_State* L, int index, const std::string& name);
void (lua_getglobal)(lua_State* L, const std::string& name);
void (lua_setglobal)(lua_State* L, const std::string& name);
int luaL_newmetatable(lua_State* L, const std::string& name);
bool luaL_getmetafield(lua_State* L, int index, const std::string& field);
int luaL_callmeta(lua_State* L, int index, const std::string& field);
void* luaL_checkudata(lua_State* L, int index, const std::string& name);
void (luaL_getmetatable)(lua_State* L, const std::string& name);

// References.
inline int luaL_ref(lua_State* L, int table) { return ::luaL_ref(L, table); }
inline void luaL_unref(lua_State* L, int table, int ref) { ::luaL_unref(L, table, ref); }
// With the lock flag: a registry reference of the top value; without: 0, stack untouched.
int (lua_ref)(lua_State* L, bool lock);
inline void (lua_getref)(lua_State* L, int ref) { ::lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }
inline void (lua_unref)(lua_State* L, int ref) { ::luaL_unref(L, LUA_REGISTRYINDEX, ref); }

// Loading, calling and errors.
int luaL_loadbuffer(lua_State* L, tressel::ArrayOf<uint8_t>* bytes, int32_t count, const std::string& chunkName);
int luaL_loadbuffer(lua_State* L, const void* buffer, size_t count, const std::string& chunkName);
// The chunk name is the text itself.
int luaL_loadstring(lua_State* L, const std::string& text);
int luaL_loadfile(lua_State* L, const std::string& path);
// lua_load over a managed reader: each piece crosses as UTF-8. Answers the load status (0, or 3
// for a syntax error, 4 for memory, 2 when the reader failed) with the chunk or the error on the
// top of the stack; the state holds what the reader left in it. A null reader raises
// ArgumentNullException before anything is loaded.
int lua_load(lua_State* L, LuaChunkReader reader, LuaReaderState& state, const std::string& chunkName);
inline void lua_call(lua_State* L, int nargs, int nresults) { ::lua_call(L, nargs, nresults); }
inline int lua_pcall(lua_State* L, int nargs, int nresults, int handler)
{
    return ::lua_pcall(L, nargs, nresults, handler);
}
int (luaL_dostring)(lua_State* L, const std::string& text);
inline int (lua_dostring)(lua_State* L, const std::string& text) { return (luaL_dostring)(L, text); }
int (luaL_dofile)(lua_State* L, const std::string& path);
inline int lua_error(lua_State* L) { return ::lua_error(L); }
// Raises the message unchanged (it is an argument of "%s", never the format).
int luaL_error(lua_State* L, const std::string& message);
inline void luaL_where(lua_State* L, int level) { ::luaL_where(L, level); }
// The result stays on the stack; a copy is returned.
std::string luaL_gsub(lua_State* L, const std::string& text, const std::string& pattern,
                      const std::string& replacement);
} // namespace LuaApi
} // namespace Game
