/*
 * Builds the game's Lua 5.1 state, publishes it through a static holder and guards the work done
 * in it. Construction sets the allocator and panic handler, then prepares the state in steps: host
 * globals and traceback handler, boot chunk, and last LogLib and the module searcher. C++ work on
 * the stack goes through lua_cpcall and reports failure as a LuaException; chunks and function
 * calls go through lua_pcall and answer with a bool. Class bindings belong after the boot chunk,
 * because their set-up calls its SetupClassMeta.
 */
#include "game/lua/LuaVm.h"

#include <cstdlib>

#include "Runtime/Scripting/ScriptingLiveness.h"
#include "game/lua/LuaEntry.h"
#include "game/lua/LuaException.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/lua/BinaryStreams.h"
#include "game/lua/ByteArrayHandle.h"
#include "game/lua/gamelib/LuaRoutines.h"
#include "platform/tressel/Runtime.h"

namespace Game
{
const char* const LuaVm::kBootChunkName = "=boot";
const char* const LuaVm::kDefaultChunkName = "=chunk";

// What the managed side expects of Lua: the class wiring, the value-type constructors
// and the formatter of error contexts. It must not require modules (no script root yet).
const char* const LuaVm::kBootChunk = R"LUA(
local rawget, setmetatable, type, tostring, error = rawget, setmetatable, type, tostring, error

-- Instances find the members of their class chain and read or write properties through
-- get_/set_ members; the class value (the global of the class name) finds static members.
function SetupClassMeta(class, meta, classmeta)
  meta.__index = function(self, key)
    local member = class[key]
    if member ~= nil then return member end
    if type(key) == "string" then
      local getter = class["get_" .. key]
      if getter ~= nil then return getter(self) end
    end
    return nil
  end
  meta.__newindex = function(self, key, value)
    local setter = type(key) == "string" and class["set_" .. key]
    if not setter then
      error("no property " .. tostring(key) .. " to set on " .. tostring(rawget(meta, "__typename")), 2)
    end
    setter(self, value)
  end
  meta.__tostring = function(self) return tostring(rawget(meta, "__typename")) end
  classmeta.__index = function(_, key)
    local member = class[key]
    if member ~= nil then return member end
    if type(key) == "string" then
      local getter = class["get_" .. key]
      if getter ~= nil then return getter() end
    end
    return nil
  end
  classmeta.__newindex = function(_, key, value)
    local setter = type(key) == "string" and class["set_" .. key]
    if not setter then
      error("no static property " .. tostring(key) .. " to set on " .. tostring(rawget(meta, "__typename")), 2)
    end
    setter(value)
  end
end

local function valuetype(name, fields)
  local meta = {}
  meta.__tostring = function(v)
    local parts = {}
    for i, f in ipairs(fields) do parts[i] = tostring(v[f]) end
    return name .. "(" .. table.concat(parts, ", ") .. ")"
  end
  meta.__eq = function(a, b)
    for _, f in ipairs(fields) do if a[f] ~= b[f] then return false end end
    return true
  end
  return function(...)
    local v, args = {}, {...}
    for i, f in ipairs(fields) do v[f] = args[i] or 0 end
    return setmetatable(v, meta)
  end
end
Vector2 = valuetype("Vector2", {"x", "y"})
Vector3 = valuetype("Vector3", {"x", "y", "z"})
Vector4 = valuetype("Vector4", {"x", "y", "z", "w"})
Rect = valuetype("Rect", {"x", "y", "width", "height"})

-- One line describing a value for error reports: functions by their source position.
function DescribeValue(value)
  local kind = type(value)
  if kind == "function" and debug and debug.getinfo then
    local info = debug.getinfo(value, "S")
    if info then return "function " .. tostring(info.short_src) .. ":" .. tostring(info.linedefined) end
  elseif kind == "string" then
    return string.format("%q", value)
  end
  return kind .. " " .. tostring(value)
end
)LUA";

// The game's start-up is game script: the start module under the script root.
const char* const LuaVm::kStartChunk = "require \"main\"";

namespace
{
LuaVm* g_Held = nullptr;

const char* const kManagedHostKey = "managed_host";
const char* const kContextTemplateA = "Lua call failed: ";
const char* const kContextTemplateB = "\ncalled: ";
const char* const kNoFormatterText = "(no DescribeValue to describe the value)";

// The allocator of luaL_newstate; its user value marks the VM's entries in the store.
void* VmAlloc(void*, void* block, size_t, size_t size)
{
    // Lua frees a block by asking for size 0 and expects null back. Otherwise realloc also serves
    // first allocations, since a null block makes it act like malloc.
    if (size == 0)
    {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

struct ProtectedCallRecord
{
    void (*fn)(lua_State*, void*);
    void* context;
};

// lua_cpcall passes the record as a light userdata at index 1. The stack is emptied once it is
// read, so fn can count its own values from index 1.
int ProtectedTrampoline(lua_State* L)
{
    auto* record = static_cast<ProtectedCallRecord*>(::lua_touserdata(L, 1));
    ::lua_settop(L, 0);
    // The handlers only note the failure. lua_error does not return and may leave by a long jump,
    // so it is called after they have ended and the text string and caught exception are
    // destroyed.
    bool raise = false;
    try
    {
        record->fn(L, record->context);
    }
    catch (const LuaRaise&)
    {
        raise = true;
    }
    catch (...)
    {
        std::string text = DescribeCurrentException();
        ::lua_pushlstring(L, text.data(), text.size());
        raise = true;
    }
    if (raise)
        return ::lua_error(L);
    // lua_cpcall discards results, so what fn leaves on the stack is lost; values have to leave
    // through the context, a global or a registry reference.
    return 0;
}

// Reads the top value without popping it. When ToUtf8 refuses a value its type name stands in, so
// a table gives "(error object is a table value)".
std::string TopText(lua_State* L)
{
    std::string text;
    if (!LuaApi::ToUtf8(L, -1, text))
        text = std::string("(error object is a ") + ::lua_typename(L, ::lua_type(L, -1)) + " value)";
    return text;
}
} // namespace

void RegisterLuaClasses()
{
    // Referencing one function of each unit keeps its class registration in the link.
    static void* const kUnits[] = {
        reinterpret_cast<void*>(&LuaException::Throw),
        reinterpret_cast<void*>(&LuaFunctionRef::New),
        reinterpret_cast<void*>(&ByteArrayHandle::New),
        reinterpret_cast<void*>(&DelayedInvokeRoutine::New),
        reinterpret_cast<void*>(&BinaryWriter::New),
    };
    (void)kUnits;
}

void LuaProtectedCall(lua_State* L, void (*fn)(lua_State*, void*), void* context)
{
    ProtectedCallRecord record{fn, context};
    int status = ::lua_cpcall(L, &ProtectedTrampoline, &record);
    if (status == 0)
        return;
    // A failed lua_cpcall leaves one error value. Its text is copied out before the pop, which
    // brings the stack back to its height before the call.
    std::string text = TopText(L);
    lua_pop(L, 1);
    LuaException::Throw(LuaMarshal::PanicMessage(text));
}

LuaVm::LuaVm() : LuaVm(kBootChunk, kStartChunk) {}

LuaVm::LuaVm(std::string bootChunk, std::string startChunk)
    : BootChunk(std::move(bootChunk)), StartChunk(std::move(startChunk))
{
    RegisterLuaClasses();
    // What Lua holds stays loaded through an unused-asset unload, as a managed static would.
    AddManagedLivenessRootSource(&LuaMarshal::ForEachStoredObject);
    // The state starts on the library's allocator and is switched afterwards, so VmAlloc must be
    // able to resize and free blocks it did not hand out.
    L = LuaApi::luaL_newstate();
    if (L == nullptr)
        LuaException::Throw("luaL_newstate could not make a Lua state");
    ::lua_setallocf(L, &VmAlloc, this);
    // In place before anything could fail outside a protected call.
    LuaApi::lua_atpanic(L, &LuaMarshal::OnPanic);
    Build();
}

LuaVm::~LuaVm() { Close(); }

// The steps build on one another: the boot chunk uses the standard libraries opened first, and the
// searcher goes into the package table they create. A failure in the first two steps ends the
// set-up, while one in the last is only logged.
void LuaVm::Build()
{
    try
    {
        LuaProtected(L,
                     [this](lua_State* S)
                     {
                         ::luaL_openlibs(S);
                         ::lua_pushstring(S, kManagedHostKey);
                         ::lua_pushboolean(S, 1);
                         ::lua_settable(S, LUA_REGISTRYINDEX);
                         const std::pair<const char*, LuaCFunction> globals[] = {
                             {"printwarn", &LuaMarshal::PrintWarning}, {"printlog", &LuaMarshal::Print},
                             {"safecall", &LuaMarshal::PCall},         {"loadscript", &LuaMarshal::LoadScript},
                             {"runscript", &LuaMarshal::RunScript},
                         };
                         for (const auto& [name, function] : globals)
                         {
                             LuaApi::PushManagedFunction(S, function);
                             ::lua_setfield(S, LUA_GLOBALSINDEX, name);
                         }
                         LuaApi::PushManagedFunction(S, &LuaMarshal::OnTraceback);
                         TracebackRef = ::luaL_ref(S, LUA_REGISTRYINDEX);
                     });
    }
    catch (const tressel::ManagedException& e)
    {
        LuaLog::Error("Lua state set-up failed: " + ManagedMessage(e));
        ::lua_settop(L, 0);
        return;
    }

    int status = LuaMarshal::LoadString(L, BootChunk, kBootChunkName);
    if (status == 0)
        status = ::lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != 0)
    {
        // The VM stays partly prepared, without LogLib and the searcher; the error value is
        // left on the stack for whoever looks into the failed start.
        LuaLog::Info("Lua boot chunk failed.");
        return;
    }
    ::lua_settop(L, 0);

    m_LogLibEntries = {
        {"ObjectCount", &LuaMarshal::ObjectCount},
        {"LogError", &LuaMarshal::LogError},
        {"LogWarning", &LuaMarshal::LogWarning},
        {"Log", &LuaMarshal::LogInfo},
    };
    try
    {
        RegisterLibrary(L, "LogLib", m_LogLibEntries);
        LuaProtected(L,
                     [](lua_State* S)
                     {
                         LuaApi::PushManagedFunction(S, &LuaMarshal::LoadModule);
                         int searcher = ::lua_gettop(S);
                         ::lua_getfield(S, LUA_GLOBALSINDEX, "package");
                         ::lua_getfield(S, -1, "loaders");
                         int loaders = ::lua_gettop(S);
                         int n = static_cast<int>(::lua_objlen(S, loaders));
                         // Shifts from the end so that no entry is overwritten before it has
                         // moved. With the four standard loaders of Lua 5.1, slot 4 goes to 5, 3
                         // to 4, 2 to 3 and 1 to 2; require then asks LoadModule even before
                         // package.preload.
                         for (int i = n; i >= 1; --i)
                         {
                             ::lua_rawgeti(S, loaders, i);
                             ::lua_rawseti(S, loaders, i + 1);
                         }
                         ::lua_pushvalue(S, searcher);
                         ::lua_rawseti(S, loaders, 1);
                     });
    }
    catch (const tressel::ManagedException& e)
    {
        LuaLog::Error("Lua state set-up failed: " + ManagedMessage(e));
    }
    ::lua_settop(L, 0);
}

void LuaVm::RegisterLibrary(lua_State* L, const std::string& name, const std::vector<LuaRegEntry>& entries)
{
    LuaProtected(L,
                 [&](lua_State* S)
                 {
                     (LuaApi::lua_getglobal)(S, name);
                     // An existing table is extended in place: entries of other names stay and
                     // those of the same name are replaced. A new one becomes global only once
                     // filled, so an error midway leaves no half-filled library.
                     bool created = lua_isnil(S, -1);
                     if (created)
                     {
                         lua_pop(S, 1);
                         ::lua_createtable(S, 0, static_cast<int>(entries.size()));
                     }
                     for (const LuaRegEntry& entry : entries)
                     {
                         LuaApi::PushManagedFunction(S, entry.function);
                         LuaApi::lua_setfield(S, -2, entry.name);
                     }
                     if (created)
                         (LuaApi::lua_setglobal)(S, name);
                     else
                         lua_pop(S, 1);
                 });
}

// Two passes are needed because a base class may be listed after a class derived from it: the
// first makes the global tables, the second links classes to their bases through them.
void LuaVm::RegisterWrapClasses()
{
    LuaWrapRegistry::RegisterAll(L);
    LuaWrapRegistry::SetupAllMetatables(L);
}

bool LuaVm::RunStartChunk() { return RunChunk(StartChunk); }

bool LuaVm::RunChunk(const std::string& text) { return RunChunkNamed(text, kDefaultChunkName); }

bool LuaVm::RunChunkNamed(const std::string& text, const std::string& chunkName)
{
    int top = ::lua_gettop(L);
    if (LuaMarshal::LoadString(L, text, chunkName) != 0)
    {
        ::lua_settop(L, top);
        return false;
    }
    // LUA_MULTRET leaves an unknown number of results, so success goes back to the saved top. A
    // failure leaves exactly one error value, and a single pop is enough.
    if (PCall(0, LUA_MULTRET))
    {
        ::lua_settop(L, top);
        return true;
    }
    lua_pop(L, 1);
    return false;
}

bool LuaVm::PCall(int nargs, int nresults)
{
    int top = ::lua_gettop(L);
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, TracebackRef);
    // This is the function's index. With 5 values on the stack and nargs 2, base is 3: the handler
    // goes in at 3, the function moves to 4 and its arguments to 5 and 6. The index still finds
    // the handler after the call, as results or the error value land above it.
    int base = top - nargs;
    ::lua_insert(L, base);
    int status = ::lua_pcall(L, nargs, nresults, base);
    ::lua_remove(L, base);
    if (status == 0)
        return true;
    LuaLog::Error(TopText(L));
    return false;
}

void LuaVm::PCallNoResults(int nargs)
{
    if (!PCall(nargs, 0))
        lua_pop(L, 1);
}

std::string LuaVm::DescribeError()
{
    ::lua_getfield(L, LUA_GLOBALSINDEX, "DescribeValue");
    // Without a boot chunk that defines the formatter there is nothing to call. The pop takes both
    // what was found in its place and the value to be described.
    if (::lua_type(L, -1) != LUA_TFUNCTION)
    {
        lua_pop(L, 2);
        return kNoFormatterText;
    }
    ::lua_pushvalue(L, -2);
    // The outcome needs no check: either way one value is on top, the description or the error
    // text, and it becomes the answer. The pop then removes it and the original value.
    PCall(1, 1);
    std::string text = TopText(L);
    lua_pop(L, 2);
    return text;
}

std::string LuaVm::DescribeRef(int ref)
{
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return DescribeError();
}

bool LuaVm::PCallWithContext(int nargs, int nresults)
{
    if (PCall(nargs, nresults))
        return true;
    std::string message = TopText(L);
    lua_pop(L, 1);
    ::lua_pushvalue(L, -1);
    std::string described = DescribeError();
    std::string composed = kContextTemplateA + message + kContextTemplateB + described;
    ::lua_pushlstring(L, composed.data(), composed.size());
    return false;
}

bool LuaVm::PCallWithContextFirst(int nargs, int nresults)
{
    int top = ::lua_gettop(L);
    ::lua_pushvalue(L, top - nargs - 1);
    // The context is described before the call, so the text shows it as it was before the function
    // could change it, at a cost paid on success too. With 4 values and nargs 2, the function is
    // at 2 and the context at 1.
    std::string described = DescribeError();
    if (PCall(nargs, nresults))
        return true;
    std::string message = TopText(L);
    std::string composed = kContextTemplateA + message + kContextTemplateB + described;
    ::lua_pushlstring(L, composed.data(), composed.size());
    return false;
}

void LuaVm::Close()
{
    if (L == nullptr)
        return;
    lua_State* state = L;
    // Cleared before closing, so a finalizer that asks this VM for its state gets null, and a
    // second Close, such as the destructor's, returns at once.
    L = nullptr;
    // Closing runs the finalizers of the bound userdata; entries of userdata without one
    // would stay and could be found again at a reused address.
    ::lua_close(state);
    LuaMarshal::ReleaseObjectsOfOwner(this);
}

void LuaVm::Dispose()
{
    tressel::CollectGarbage();
    tressel::RunPendingFinalizers();
}

LuaVm* LuaVmHolder::Get() { return g_Held; }

void LuaVmHolder::Set(std::unique_ptr<LuaVm> vm)
{
    LuaVm* incoming = vm.release();
    if (g_Held != nullptr && g_Held != incoming)
    {
        LuaVm* old = g_Held;
        // Emptied before the old state closes, so code run by its finalizers gets null from Get
        // and not a VM being torn down.
        g_Held = nullptr;
        old->Close();
        delete old;
    }
    g_Held = incoming;
}

void LuaVmHolder::Reset() { Set(nullptr); }
} // namespace Game
