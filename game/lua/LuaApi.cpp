/*
 * Puts a managed-friendly layer over the Lua C API: text is converted between tressel strings and
 * UTF-8, and several null or out-of-range arguments raise managed exceptions before Lua is
 * entered. Functions pushed through PushPointerClosure carry their pointer in an upvalue, which a
 * dispatch function reads back on each call. For a load through a managed reader, lua_load keeps a
 * ReaderCall on its own frame, and Lua calls ReaderEntry for one piece after another until the
 * chunk ends.
 */
#include "game/lua/LuaApi.h"

#include <cstring>

#include "game/lua/LuaEntry.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Exception.h"

namespace
{
// The closure of lua_pushfunctionptr: upvalue 1 holds the function pointer, in a full
// userdata (its data block) or at the address a light userdata gives.
int FunctionPtrDispatch(lua_State* L)
{
    void* slot = ::lua_touserdata(L, lua_upvalueindex(1));
    lua_CFunction f = nullptr;
    if (slot != nullptr)
        std::memcpy(&f, slot, sizeof(f));
    // Without a pointer the closure does nothing and returns no values.
    return f != nullptr ? f(L) : 0;
}

// The closure of a managed function: the same layout, entered through the managed entry.
int ManagedDispatch(lua_State* L)
{
    void* slot = ::lua_touserdata(L, lua_upvalueindex(1));
    Game::LuaCFunction f = nullptr;
    std::memcpy(&f, slot, sizeof(f));
    return Game::RunManagedBody(L, f);
}

// The pointer is copied into a full userdata that lua_pushcclosure takes off the stack as the
// upvalue. The closure keeps that block alive, and the stack ends up one value higher.
void PushPointerClosure(lua_State* L, void* pointer, lua_CFunction dispatch)
{
    static_assert(sizeof(void*) == 8, "the closure keeps an 8-byte pointer");
    void* block = ::lua_newuserdata(L, 8);
    std::memcpy(block, &pointer, sizeof(pointer));
    ::lua_pushcclosure(L, dispatch, 1);
}

// Lua reads the result up to the first NUL, so a name holding one is cut there. The pointer is
// good only while text lives unchanged.
const char* Cut(const std::string& text) { return text.c_str(); }

// One lua_load over a managed reader: the record's native form travels with the call as the
// reader's data; the strings keep its text and the last piece alive between reader calls (Lua
// has used a piece up by the time it asks for the next).
struct ReaderCall
{
    // Its text pointer leads into the text member below, so the record must not be copied or moved
    // during a load.
    Game::LuaReaderStateNative native;
    Game::LuaChunkReader reader;
    std::string text;
    std::string piece;
};

void StoreNative(ReaderCall& call, const Game::LuaReaderState& state)
{
    // Replaced before native.text is set, since the assignment can move the buffer. A null text
    // stays null instead of turning into an empty one.
    call.text = state.text != nullptr ? tressel::StringToUtf8(state.text) : std::string();
    call.native.text = state.text != nullptr ? call.text.c_str() : nullptr;
    call.native.flag = state.flag ? 1 : 0;
}

Game::LuaReaderState ManagedState(const Game::LuaReaderStateNative& native)
{
    Game::LuaReaderState state;
    state.text = native.text != nullptr ? tressel::NewString(native.text) : nullptr;
    state.flag = native.flag != 0;
    return state;
}

// The native entry of the reader: the record's managed view in, its native form back out. A
// failure of the reader is raised as a Lua error once its C++ frames have unwound; the load's
// protected parse catches it.
const char* ReaderEntry(lua_State* L, void* data, size_t* size)
{
    auto* call = static_cast<ReaderCall*>(data);
    *size = 0;
    // Reserves the slot that the error text takes if the reader fails.
    if (!::lua_checkstack(L, 1))
        return nullptr;
    bool raise = false;
    {
        Game::LuaCallAttachment attachment;
        try
        {
            Game::LuaReaderState state = ManagedState(call->native);
            tressel::String* piece = call->reader(L, state);
            // Carries the record over to the reader's next call; lua_load hands its last form back
            // to the caller.
            StoreNative(*call, state);
            call->piece = piece != nullptr ? tressel::StringToUtf8(piece) : std::string();
        }
        catch (...)
        {
            call->piece.clear();
            Game::PushCurrentExceptionText(L);
            raise = true;
        }
    }
    if (raise)
        ::lua_error(L);
    *size = call->piece.size();
    // Lua takes a null or empty piece as the end of the chunk, so a reader finishes by returning
    // null or an empty string.
    return call->piece.empty() ? nullptr : call->piece.data();
}
} // namespace

extern "C" void lua_pushfunctionptr(lua_State* L, lua_CFunction f)
{
    PushPointerClosure(L, reinterpret_cast<void*>(f), &FunctionPtrDispatch);
}

namespace Game
{
void LuaRaiseMessage(lua_State* L, const std::string& message)
{
    ::lua_pushlstring(L, message.data(), message.size());
    // The message is already on the Lua stack; leaving by a C++ throw runs the destructors of the
    // frames in between.
    throw LuaRaise();
}

namespace LuaApi
{
lua_CFunction lua_atpanic(lua_State* L, LuaCFunction panic)
{
    // Installed directly, without the dispatch closure that pushed managed functions go through.
    return ::lua_atpanic(L, panic);
}

tressel::String* TypeNameAt(lua_State* L, int index)
{
    return tressel::NewString(::lua_typename(L, ::lua_type(L, index)));
}

// The pointer belongs to Lua and holds only while the string stays reachable there. A number at
// index is turned into a string in place, which would upset lua_next if done to a key during a
// traversal.
const char* lua_tolstring(lua_State* L, int index, int32_t* length)
{
    size_t n = 0;
    const char* p = ::lua_tolstring(L, index, &n);
    *length = static_cast<int32_t>(n);
    return p;
}

tressel::ArrayOf<uint8_t>* lua_tobytes(lua_State* L, int index)
{
    size_t n = 0;
    const char* p = ::lua_tolstring(L, index, &n);
    if (p == nullptr)
        return nullptr;
    auto* bytes = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(n));
    // Copies by length, so zero bytes inside the Lua string are kept.
    std::memcpy(bytes->Items(), p, n);
    return bytes;
}

// The parentheses around the name keep the lua.h macro lua_tostring from expanding here; the other
// names written this way need them for the same reason.
tressel::String* (lua_tostring)(lua_State* L, int index)
{
    size_t n = 0;
    const char* p = ::lua_tolstring(L, index, &n);
    if (p == nullptr)
        return nullptr;
    return tressel::NewStringWithLength(p, n);
}

bool ToUtf8(lua_State* L, int index, std::string& out)
{
    size_t n = 0;
    const char* p = ::lua_tolstring(L, index, &n);
    if (p == nullptr)
    {
        out.clear();
        return false;
    }
    out.assign(p, n);
    return true;
}

void lua_pushstring(lua_State* L, tressel::String* text)
{
    if (text == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: s");
    std::string utf8 = tressel::StringToUtf8(text);
    ::lua_pushlstring(L, utf8.data(), utf8.size());
}

void lua_pushbytes(lua_State* L, tressel::ArrayOf<uint8_t>* bytes, int32_t length)
{
    tressel::CheckNotNull(bytes);
    // With negatives refused first, the cast keeps the value. A length below the array's pushes
    // just its first bytes.
    if (length < 0 || static_cast<uint32_t>(length) > tressel::ArrayLength(bytes))
        tressel::RaiseException("System", "ArgumentOutOfRangeException", "Length is out of the array's range.");
    ::lua_pushlstring(L, reinterpret_cast<const char*>(bytes->Items()), static_cast<size_t>(length));
}

void PushManagedFunction(lua_State* L, LuaCFunction f)
{
    // Refused here because ManagedDispatch passes the stored pointer on without a test.
    if (f == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: f");
    PushPointerClosure(L, reinterpret_cast<void*>(f), &ManagedDispatch);
}

void lua_getfield(lua_State* L, int index, const std::string& name) { ::lua_getfield(L, index, Cut(name)); }
void lua_setfield(lua_State* L, int index, const std::string& name) { ::lua_setfield(L, index, Cut(name)); }

// Pushing the key with its length keeps a name with a NUL whole, unlike lua_getfield above.
void (lua_getglobal)(lua_State* L, const std::string& name)
{
    ::lua_pushlstring(L, name.data(), name.size());
    ::lua_gettable(L, LUA_GLOBALSINDEX);
}

// Expects the value on top. The key is pushed over it and then moved below, as lua_settable wants
// the key under the value; both are popped.
void (lua_setglobal)(lua_State* L, const std::string& name)
{
    ::lua_pushlstring(L, name.data(), name.size());
    ::lua_insert(L, -2);
    ::lua_settable(L, LUA_GLOBALSINDEX);
}

int luaL_newmetatable(lua_State* L, const std::string& name) { return ::luaL_newmetatable(L, Cut(name)); }
bool luaL_getmetafield(lua_State* L, int index, const std::string& field)
{
    return ::luaL_getmetafield(L, index, Cut(field)) != 0;
}
int luaL_callmeta(lua_State* L, int index, const std::string& field) { return ::luaL_callmeta(L, index, Cut(field)); }
void* luaL_checkudata(lua_State* L, int index, const std::string& name)
{
    return ::luaL_checkudata(L, index, Cut(name));
}
void (luaL_getmetatable)(lua_State* L, const std::string& name) { ::lua_getfield(L, LUA_REGISTRYINDEX, Cut(name)); }

int (lua_ref)(lua_State* L, bool lock)
{
    if (!lock)
        return 0;
    // Pops the top value and keeps it reachable in the registry until the returned number is freed
    // with luaL_unref.
    return ::luaL_ref(L, LUA_REGISTRYINDEX);
}

int luaL_loadbuffer(lua_State* L, tressel::ArrayOf<uint8_t>* bytes, int32_t count, const std::string& chunkName)
{
    tressel::CheckNotNull(bytes);
    if (count < 0 || static_cast<uint32_t>(count) > tressel::ArrayLength(bytes))
        tressel::RaiseException("System", "ArgumentOutOfRangeException", "Count is out of the array's range.");
    return ::luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes->Items()), static_cast<size_t>(count),
                             Cut(chunkName));
}

int luaL_loadbuffer(lua_State* L, const void* buffer, size_t count, const std::string& chunkName)
{
    return ::luaL_loadbuffer(L, static_cast<const char*>(buffer), count, Cut(chunkName));
}

int luaL_loadstring(lua_State* L, const std::string& text)
{
    // The source doubles as the chunk name, so error messages quote the code itself.
    return ::luaL_loadbuffer(L, text.data(), text.size(), Cut(text));
}

int luaL_loadfile(lua_State* L, const std::string& path) { return ::luaL_loadfile(L, Cut(path)); }

int lua_load(lua_State* L, LuaChunkReader reader, LuaReaderState& state, const std::string& chunkName)
{
    if (reader == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: reader");
    ReaderCall call{};
    call.reader = reader;
    StoreNative(call, state);
    int status = ::lua_load(L, &ReaderEntry, &call, Cut(chunkName));
    // Written back whether or not the load succeeded, so the caller sees how far the reader got.
    state = ManagedState(call.native);
    return status;
}

// On success all results stay on the stack; on a syntax or runtime error the message is on top and
// the status is nonzero.
int (luaL_dostring)(lua_State* L, const std::string& text)
{
    int status = luaL_loadstring(L, text);
    if (status != 0)
        return status;
    return ::lua_pcall(L, 0, LUA_MULTRET, 0);
}

int (luaL_dofile)(lua_State* L, const std::string& path)
{
    int status = luaL_loadfile(L, path);
    if (status != 0)
        return status;
    return ::lua_pcall(L, 0, LUA_MULTRET, 0);
}

int luaL_error(lua_State* L, const std::string& message)
{
    // The fixed format keeps a percent sign in message from being read as a directive.
    return ::luaL_error(L, "%s", Cut(message));
}

std::string luaL_gsub(lua_State* L, const std::string& text, const std::string& pattern,
                      const std::string& replacement)
{
    // Replaces plain text, not Lua patterns. luaL_gsub also leaves its result on the Lua stack, so
    // the caller has one value to pop.
    return std::string(::luaL_gsub(L, Cut(text), Cut(pattern), Cut(replacement)));
}
} // namespace LuaApi
} // namespace Game
