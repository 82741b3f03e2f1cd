// The services side of LuaMarshal: what the state calls back into (panic, traceback,
// printing, safecall, the script loaders and the module searcher) and the managed
// operations that load and call Lua. Scripts are read only through the file packages.
#include <cstring>

#include "game/lua/LuaEntry.h"
#include "game/lua/LuaException.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/native/NativeFiles.h"

namespace Game::LuaMarshal
{
namespace
{
const char* const kPanicTemplate = "unprotected error in Lua: ";
const char* const kPrintPrefix = "[Lua] ";
const char* const kPrintSeparator = "\t";
const char* const kPrintNonString = "printlog: 'tostring' must return a string";
const char* const kWarnNonString = "printwarn: 'tostring' must return a string";
// require joins the texts of its searchers into one error, so this one brings its own line break
// and indent.
const char* const kModuleNotFoundPrefix = "\n\tno file in the packages: ";
const char* const kScriptNotFoundPrefix = "cannot open script in the packages: ";
const char* const kRunFileNotFoundPrefix = "cannot run script, not in the packages: ";
const char* const kRunScriptNeedsPath = "runscript: a script path is required";
const char* const kLogErrorPrefix = "[Lua error] ";
const char* const kLogWarningPrefix = "[Lua warning] ";
const char* const kLogInfoPrefix = "[Lua] ";
const char* const kPrecompiledFolder64 = "luac64/";
const char* const kPrecompiledFolder32 = "luac32/";

// Prepended by LoadModule only; LoadFile and RunFile read the path they are given. Empty means
// module paths start at the packages' own root.
std::string g_ScriptRoot;

// The native host's variant query; its native side always answers no.
bool IsVariantEnabled() { return false; }

// Adds a slash only where one is missing: "res" and "res/" both join with "a" to "res/a".
std::string JoinPath(const std::string& root, const std::string& relative)
{
    if (root.empty())
        return relative;
    if (root.back() == '/' || root.back() == '\\')
        return root + relative;
    return root + "/" + relative;
}

// With two arguments the stack becomes arguments at 1 and 2, tostring at 3 and the texts at 4 and
// 5, which is why text i is read from n + 1 + i. Without arguments only the prefix is logged.
int PrintAt(lua_State* L, bool warning)
{
    int n = ::lua_gettop(L);
    luaL_checkstack(L, n + 4, "printlog");
    ::lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
    // Each text stays on the stack until all are made: tostring may raise, and nothing
    // of C++ must be alive across it.
    for (int i = 1; i <= n; ++i)
    {
        ::lua_pushvalue(L, n + 1);
        ::lua_pushvalue(L, i);
        ::lua_call(L, 1, 1);
        int type = ::lua_type(L, -1);
        // Numbers pass too, since lua_tolstring turns them into text below.
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
        {
            if (warning)
                LuaLog::Error(kWarnNonString);
            else
                LuaLog::Error(kPrintNonString);
            // The empty string takes the bad result's slot; without it the later texts would shift
            // and be read from the wrong index.
            lua_pop(L, 1);
            ::lua_pushlstring(L, "", 0);
        }
    }
    std::string text = kPrintPrefix;
    for (int i = 1; i <= n; ++i)
    {
        size_t length = 0;
        const char* piece = ::lua_tolstring(L, n + 1 + i, &length);
        text.append(piece, length);
        if (i < n)
            text += kPrintSeparator;
    }
    if (warning)
        LuaLog::Warning(text);
    else
        LuaLog::Info(text);
    return 0;
}

// Logs the first argument only, and only when it is a string or number; otherwise the call does
// nothing.
int LogAt(lua_State* L, const char* prefix, void (*log)(const std::string&))
{
    int type = ::lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return 0;
    std::string text;
    LuaApi::ToUtf8(L, 1, text);
    log(prefix + text);
    return 0;
}
} // namespace

std::string PanicMessage(const std::string& errorText) { return kPanicTemplate + errorText; }

// Leaves by raising a managed exception rather than returning, because Lua ends the process once a
// panic function returns.
int OnPanic(lua_State* L)
{
    std::string text;
    if (!LuaApi::ToUtf8(L, -1, text))
        text = std::string("(error object is a ") + ::lua_typename(L, ::lua_type(L, -1)) + " value)";
    tressel::Raise(LuaException::New(PanicMessage(text)));
}

// Message handler for protected calls: takes the error at index 1 and returns one value. Error
// objects that are neither string nor number pass through untouched, and so does the message when
// debug.traceback is not available. Level 2 starts the trace above traceback and this handler.
int OnTraceback(lua_State* L)
{
    if (!::lua_isstring(L, 1))
        return 1;
    ::lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    if (::lua_type(L, -1) != LUA_TTABLE)
    {
        lua_pop(L, 1);
        return 1;
    }
    ::lua_getfield(L, -1, "traceback");
    if (::lua_type(L, -1) != LUA_TFUNCTION)
    {
        lua_pop(L, 2);
        return 1;
    }
    ::lua_pushvalue(L, 1);
    ::lua_pushinteger(L, 2);
    ::lua_call(L, 2, 1);
    return 1;
}

int Print(lua_State* L) { return PrintAt(L, false); }
int PrintWarning(lua_State* L) { return PrintAt(L, true); }

// For safecall(f, a, b) n is 3 and f gets 2 arguments. The call consumes the whole stack, so what
// remains is its m results, or the single error value; the success flag goes in front and m + 1
// values are returned.
int PCall(lua_State* L)
{
    int n = ::lua_gettop(L);
    if (n == 0)
    {
        // Nothing to call: the call of nil fails as Lua reports it.
        ::lua_pushnil(L);
        n = 1;
    }
    int status = ::lua_pcall(L, n - 1, LUA_MULTRET, 0);
    int m = ::lua_gettop(L);
    ::lua_pushboolean(L, status == 0);
    ::lua_insert(L, 1);
    return m + 1;
}

const std::string& GetScriptRoot() { return g_ScriptRoot; }
void SetScriptRoot(const std::string& root) { g_ScriptRoot = root; }

// Empty while IsVariantEnabled answers false, so module paths carry no extra folder. Otherwise the
// pointer size picks the folder.
std::string PrecompiledFolder()
{
    if (!IsVariantEnabled())
        return std::string();
    return sizeof(void*) == 8 ? kPrecompiledFolder64 : kPrecompiledFolder32;
}

// Turns the dots into slashes and adds the extension: "ui.panel" under root "res" is read from
// "res/ui/panel" plus the extension. The chunk name leaves out the root. Returns one value, the
// loaded chunk or a text saying why there is none.
int LoadModule(lua_State* L)
{
    std::string name;
    if (!LuaApi::ToUtf8(L, 1, name))
        LuaRaiseMessage(L, "module name must be a string");
    std::string relative = name;
    for (char& c : relative)
        if (c == '.')
            c = '/';
    relative += kScriptExtension;
    std::string path = JoinPath(g_ScriptRoot, PrecompiledFolder() + relative);
    NativeFiles::PackageBuffer buffer;
    if (buffer.Read(path))
    {
        // A compile error stays as the value: require lists it among its reasons.
        LuaApi::luaL_loadbuffer(L, buffer.Data(), static_cast<size_t>(buffer.Size()), kChunkNamePrefix + relative);
    }
    else
    {
        std::string message = kModuleNotFoundPrefix + path;
        ::lua_pushlstring(L, message.data(), message.size());
    }
    return 1;
}

// Reads the path from the top of the stack and also hands it back through `path`. On 0 the chunk
// is on top of the stack, otherwise an error message; the callers test only for zero.
int LoadFile(lua_State* L, std::string& path)
{
    LuaApi::ToUtf8(L, -1, path);
    NativeFiles::PackageBuffer buffer;
    if (!buffer.Read(path))
    {
        std::string message = kScriptNotFoundPrefix + path;
        ::lua_pushlstring(L, message.data(), message.size());
        return 3;
    }
    return LuaApi::luaL_loadbuffer(L, buffer.Data(), static_cast<size_t>(buffer.Size()), kChunkNamePrefix + path);
}

// Returns the chunk, or nil followed by the message.
int LoadScript(lua_State* L)
{
    std::string path;
    if (LoadFile(L, path) == 0)
        return 1;
    ::lua_pushnil(L);
    ::lua_pushvalue(L, -2);
    return 2;
}

// For ("a", 1, 2) the stack grows to a, 1, 2, a, chunk. The replace puts the chunk over the first
// a and the pop drops the copy, leaving chunk, 1, 2 for a call with 2 arguments. Afterwards the
// stack holds just the results.
int RunScript(lua_State* L)
{
    int n = ::lua_gettop(L);
    if (n == 0)
        LuaRaiseMessage(L, kRunScriptNeedsPath);
    ::lua_pushvalue(L, 1);
    int status = 0;
    {
        // Scoped so that the string is gone before the script runs, as an error there may leave
        // this function without unwinding it.
        std::string path;
        status = LoadFile(L, path);
    }
    if (status != 0)
        throw LuaRaise();
    ::lua_replace(L, 1);
    lua_pop(L, 1);
    // Unprotected on purpose: errors of the script reach the caller with their own stack.
    ::lua_call(L, n - 1, LUA_MULTRET);
    return ::lua_gettop(L);
}

int LogError(lua_State* L) { return LogAt(L, kLogErrorPrefix, &LuaLog::Error); }
int LogWarning(lua_State* L) { return LogAt(L, kLogWarningPrefix, &LuaLog::Warning); }
int LogInfo(lua_State* L) { return LogAt(L, kLogInfoPrefix, &LuaLog::Info); }

int LoadString(lua_State* L, const std::string& text, const std::string& chunkName)
{
    return ::luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str());
}

int RunFile(lua_State* L, const std::string& path, LuaPushArgs pushArgs, void* context)
{
    // Declared outside the protected call, so that its release does not depend on how the Lua code
    // inside ends.
    NativeFiles::PackageBuffer buffer;
    if (!buffer.Read(path))
    {
        std::string message = kRunFileNotFoundPrefix + path;
        ::lua_pushlstring(L, message.data(), message.size());
        return 3;
    }
    // The load and the call run protected: a failure comes back as LuaException once Lua
    // has returned. The script's results are not kept.
    LuaProtected(L,
                 [&](lua_State* S)
                 {
                     LuaApi::luaL_loadbuffer(S, buffer.Data(), static_cast<size_t>(buffer.Size()),
                                             kChunkNamePrefix + path);
                     int n = pushArgs ? pushArgs(S, context) : 0;
                     ::lua_call(S, n, LUA_MULTRET);
                 });
    return 0;
}

// Returns Lua's status instead of throwing: on 0 the results stay on the stack, otherwise the
// error value does. pushArgs, which may be null for no arguments, returns how many values it
// pushed and runs before lua_pcall, outside its protection.
int DoString(lua_State* L, const std::string& text, LuaPushArgs pushArgs, void* context)
{
    int status = LuaApi::luaL_loadstring(L, text);
    if (status != 0)
        return status;
    int n = pushArgs ? pushArgs(L, context) : 0;
    return ::lua_pcall(L, n, LUA_MULTRET, 0);
}

namespace
{
// Expects the function on top of the stack. Results stay there for the caller; an error is logged
// and popped, giving -1. An error value without text is described by its type, as "(error object
// is a table value)".
int CallPushed(lua_State* L, int top, LuaPushArgs pushArgs, void* context)
{
    int n = pushArgs ? pushArgs(L, context) : 0;
    int status = ::lua_pcall(L, n, LUA_MULTRET, 0);
    if (status == 0)
        return 0;
    std::string message;
    if (!LuaApi::ToUtf8(L, -1, message))
        message = std::string("(error object is a ") + ::lua_typename(L, ::lua_type(L, -1)) + " value)";
    lua_pop(L, 1);
    LuaLog::Error(message);
    (void)top;
    return -1;
}
} // namespace

// On success the results lie above the entry height, and their number has to be measured from
// there. On -1 the stack is back at that height.
int CallGlobal(lua_State* L, const std::string& name, LuaPushArgs pushArgs, void* context)
{
    int top = ::lua_gettop(L);
    (LuaApi::lua_getglobal)(L, name);
    if (lua_isnil(L, -1))
    {
        ::lua_settop(L, top);
        return -1;
    }
    return CallPushed(L, top, pushArgs, context);
}

int CallRef(lua_State* L, int ref, LuaPushArgs pushArgs, void* context)
{
    int top = ::lua_gettop(L);
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // An empty slot gives -1 without a log entry, unlike a call that fails.
    if (lua_isnil(L, -1))
    {
        ::lua_settop(L, top);
        return -1;
    }
    return CallPushed(L, top, pushArgs, context);
}

int CallRefField(lua_State* L, int ref, const std::string& name, LuaPushArgs pushArgs, void* context)
{
    int top = ::lua_gettop(L);
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // Checked before the field is read, since lua_getfield on a nil value would raise an error
    // outside the protected call.
    if (::lua_type(L, -1) != LUA_TTABLE)
    {
        ::lua_settop(L, top);
        return -1;
    }
    ::lua_getfield(L, -1, name.c_str());
    if (lua_isnil(L, -1))
    {
        ::lua_settop(L, top);
        return -1;
    }
    return CallPushed(L, top, pushArgs, context);
}
} // namespace Game::LuaMarshal
