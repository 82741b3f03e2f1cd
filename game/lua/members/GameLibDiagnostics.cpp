// Diagnostics, profiler and process members: counters for the scripts' profiler, the
// native Lua profiler's switches, reports of the objects Lua holds, a protected call, a
// custom analytics event, and the two ways to end the process.
#include <gc/gc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "base/FormatString.h"
#include "game/app/GameMain.h"
#include "game/lua/LuaEntry.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/native/LuaHostBridge.h"
#include "game/lua/native/ProfilerHooks.h"
#include "platform/services/AnalyticsRecorder.h"
#include "platform/tressel/Class.h"

namespace Game
{
namespace
{
using namespace GameLibMembers;

// Replaceable actions of the host. An empty one is allowed, and each caller tests for it: the
// trimmer is then skipped, while the other four fall back to the collector's figures, the
// analytics recorder, SIGKILL and std::exit.
struct DiagnosticHooks
{
    std::function<void(int32_t)> trimDrawCallPool;
    std::function<double()> usedHeap;
    std::function<void(const std::string&, const std::vector<std::pair<std::string, std::string>>&)> customEvent;
    std::function<void()> kill;
    std::function<void(int32_t)> exit;
};
// Built on first use, so a setter may run during static initialisation of another source file and
// still find the object constructed.
DiagnosticHooks& Hooks()
{
    static DiagnosticHooks hooks;
    return hooks;
}

const char* const kReportTitle = "Lua handles: ";
const char* const kReportLine = "%s: %d";
const char* const kCountLabel = "count: ";

int SetProfilerCallbacks(lua_State* L)
{
    ProfilerHooks::get_Instance().Bind(L);
    return 0;
}

// Makes a separate Lua function for each counter at compile time. A plain function pointer handed
// to Lua cannot carry the counter along as data, so it is part of the type instead.
template <int32_t (*Count)()>
int PushCount(lua_State* L)
{
    ::lua_pushinteger(L, Count());
    return 1;
}

// Stands behind the two reserved counters, which keeps those names callable and answering 0.
int32_t Zero() { return 0; }

int StartLuaProfiler(lua_State* L)
{
    const bool threaded = ::lua_toboolean(L, 1) != 0;
    GameMain* main = GameMain::instance;
    // The port comes from the second argument if it is a number, else from GameMain, else it is
    // 9066. A number given is also stored in GameMain, so after a start with 9100 a later start
    // without a port uses 9100 again. A numeric string does not count as a number here.
    int32_t port = main != nullptr ? main->profilerPort : 9066;
    if (::lua_type(L, 2) == LUA_TNUMBER)
    {
        port = LuaApi::lua_tointeger(L, 2);
        if (main != nullptr)
            main->profilerPort = port;
    }
    LuaProfiler::get_Instance().Start(threaded, port);
    return 0;
}

int StopLuaProfiler(lua_State*)
{
    LuaProfiler::get_Instance().Stop();
    return 0;
}

int SetLuaProfilerLocalMode(lua_State* L)
{
    LuaProfiler::get_Instance().SetLocalMode(::lua_toboolean(L, 1) != 0);
    return 0;
}

int SetProfilerSessionName(lua_State* L)
{
    LuaProfiler::get_Instance().SetSessionName(TextArg(L, 1));
    return 0;
}

// (name, count) pairs, larger counts first (equal counts in no defined order).
std::vector<std::pair<std::string, int32_t>> SortedCounts(const std::map<std::string, int32_t>& counts)
{
    // The map is ordered by name, so the pairs are copied out to be ordered by count: A = 2, B = 5
    // comes back as B, A.
    std::vector<std::pair<std::string, int32_t>> pairs(counts.begin(), counts.end());
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return pairs;
}

// Replaces any earlier report at that path. Failure is thrown as an exception, so a caller does
// not log a report as written when it was not.
void WriteReport(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test because buffered text may reach the disk only now. A failed open,
    // write or flush all leave the stream in a failed state, so this one test covers the three.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the report " + path);
}

int DumpHandlesByType(lua_State*)
{
    std::map<std::string, int32_t> counts;
    // The visitor takes a function and a context pointer, so the lambda captures nothing and gets
    // the map through the pointer. The map has to outlive the walk, which it does as a local of
    // this function.
    LuaMarshal::ForEachStoredObject(
        [](tressel::Object* object, void* context)
        {
            auto& map = *static_cast<std::map<std::string, int32_t>*>(context);
            // Slots without an object are counted under "(null)" and not skipped, since asking a
            // null object for its class would not work.
            ++map[object ? tressel::ClassName(tressel::ObjectClass(object)) : "(null)"];
        },
        &counts);
    // The total in the heading is the table's own count, not a sum of the lines below it. Three
    // textures and one sound would give "Lua handles: 4", then one line per class with the larger
    // count first.
    std::string text = kReportTitle + std::to_string(LuaMarshal::StoredObjectCount()) + "\n";
    for (const auto& [name, count] : SortedCounts(counts))
        text += FormatString(kReportLine, name.c_str(), count) + "\n";
    WriteReport(DataRoot() + kHandlesByTypeName, text);
    LuaLog::Warning("GameLib: Lua handles by type written");
    return 0;
}

int DumpHandlesByKey(lua_State*)
{
    std::map<std::string, int32_t> counts;
    LuaMarshal::ForEachStoredText(
        [](const std::string& key, void* context) { ++(*static_cast<std::map<std::string, int32_t>*>(context))[key]; },
        &counts);
    std::string text = kReportTitle + std::to_string(LuaMarshal::StoredTextCount()) + "\n";
    // Key and count go on separate lines with a blank line after each pair, so a long key does not
    // push its count out of view.
    for (const auto& [key, count] : SortedCounts(counts))
        text += key + "\n" + kCountLabel + std::to_string(count) + "\n\n";
    WriteReport(DataRoot() + kHandlesByKeyName, text);
    LuaLog::Warning("GameLib: Lua handles by key written");
    return 0;
}

int GetHandleTableSize(lua_State* L)
{
    ::lua_pushinteger(L, LuaMarshal::StoredObjectCount());
    return 1;
}

// Runs the same release that LuaMarshal offers for collection, and passes on its number of
// results.
int ReleaseHandle(lua_State* L) { return LuaMarshal::OnGc(L); }

int TrimDrawCallPool(lua_State* L)
{
    const int32_t n = LuaApi::lua_tointeger(L, 1);
    if (Hooks().trimDrawCallPool)
        Hooks().trimDrawCallPool(n);
    return 0;
}

int GetUsedHeapSize(lua_State* L)
{
    double bytes;
    if (Hooks().usedHeap)
        bytes = Hooks().usedHeap();
    else
    {
        // Without an installed source this is the same figure as GetManagedMemory: heap less free
        // bytes, held at 0 so the unsigned subtraction cannot wrap.
        const size_t heap = GC_get_heap_size(), free = GC_get_free_bytes();
        bytes = static_cast<double>(heap > free ? heap - free : 0);
    }
    ::lua_pushnumber(L, bytes);
    return 1;
}

// True and the fixed text once the function has run. A Lua error inside it is logged by the
// VM's protected call and answered as false with the error's text (a failure is never reported
// as success); so is a C++ exception thrown on the way.
int ProtectedCall(lua_State* L)
{
    try
    {
        ::lua_pushvalue(L, 1);
        // luaL_ref pops the copy and the next call pushes the value back. For nil it stores
        // nothing and returns a fixed marker, so the early return below has no slot to release.
        const int reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
        ::lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            LuaLog::Error("GameLib.ProtectedCall: nothing to call");
            // Returns no results at all, so a script that reads the success flag sees nil, which
            // counts as false.
            return 0;
        }
        ::luaL_unref(L, LUA_REGISTRYINDEX, reference);
        // Called without arguments and with its results discarded, so a script has to pass values
        // in and out through upvalues.
        if (!LuaVmHolder::Get()->PCall(0, 0))
        {
            std::string error;
            // An error object need not be a string: error({}) is reported as "(error object is a
            // table value)". The text is copied before the pop, since the object may be collected
            // afterwards.
            if (!LuaApi::ToUtf8(L, -1, error))
                error = std::string("(error object is a ") + ::lua_typename(L, ::lua_type(L, -1)) + " value)";
            lua_pop(L, 1);
            ::lua_pushboolean(L, 0);
            LuaApi::lua_pushstring(L, error);
            return 2;
        }
        ::lua_pushboolean(L, 1);
        ::lua_pushstring(L, kProtectedCallOk);
        return 2;
    }
    catch (const LuaRaise&)
    {
        // LuaRaise carries a Lua error on its way to the caller. It needs its own handler, placed
        // first, because the catch-all below would turn it into an ordinary false result.
        throw;
    }
    catch (...)
    {
        const std::string text = DescribeCurrentException();
        ::lua_pushboolean(L, 0);
        LuaApi::lua_pushstring(L, text);
        return 2;
    }
}

int SendCustomEvent(lua_State* L)
{
    if (::lua_gettop(L) < 2 || ::lua_type(L, 2) != LUA_TTABLE)
        LuaRaiseMessage(L, "GameLib.SendCustomEvent: needs an event name and a table of fields");
    const std::string name = TextArg(L, 1);
    std::vector<std::pair<std::string, std::string>> fields;
    ::lua_pushnil(L);
    // lua_next needs the previous key on top of the stack in each round. The body therefore
    // removes the value and its copies but leaves the key; the table's order is unspecified, and
    // so is the order of the fields.
    while (::lua_next(L, 2) != 0)
    {
        // Convert copies: lua_tostring on the key itself would confuse lua_next.
        std::string key, value;
        ::lua_pushvalue(L, -2);
        const bool keyIsText = LuaApi::ToUtf8(L, -1, key);
        lua_pop(L, 1);
        ::lua_pushvalue(L, -1);
        // The result is ignored, so a value that has no text does not stop the event, whereas such
        // a key does.
        LuaApi::ToUtf8(L, -1, value);
        // Removes the value and its copy in one go, leaving the key for the next round.
        lua_pop(L, 2);
        // A key without a text has no field name to send: refused rather than sent nameless.
        if (!keyIsText)
            LuaRaiseMessage(L, "GameLib.SendCustomEvent: field names must be strings or numbers");
        // Different Lua keys can have the same text: 1 and "1" are two entries but one field name.
        // The one met later replaces the value and keeps the first one's place, so names in the
        // event stay unique.
        auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; });
        if (it != fields.end())
            it->second = value;
        else
            fields.emplace_back(key, value);
    }
    if (Hooks().customEvent)
        Hooks().customEvent(name, fields);
    else
        Platform::AnalyticsRecorder::SendCustomEvent(name, fields);
    return 0;
}

int KillProcess(lua_State*)
{
    // SIGKILL cannot be caught, so the default ends the process without destructors, exit handlers
    // or flushing of buffers. Only an installed hook can let the script carry on after this call.
    if (Hooks().kill)
        Hooks().kill();
    else
        ::kill(::getpid(), SIGKILL);
    return 0;
}

int ExitProcess(lua_State* L)
{
    // Anything but a number gives exit code 0. Unlike KillProcess, the default runs exit handlers
    // and static destructors, though locals still on the stack are not unwound.
    const int32_t code = ::lua_type(L, 1) == LUA_TNUMBER ? LuaApi::lua_tointeger(L, 1) : 0;
    if (Hooks().exit)
        Hooks().exit(code);
    else
        std::exit(code);
    return 0;
}
} // namespace

// Passing an empty function removes the trimmer again, and HasDrawCallPoolTrimmer then answers
// false.
void GameLibHooks::SetDrawCallPoolTrimmer(std::function<void(int32_t)> trimmer)
{
    Hooks().trimDrawCallPool = std::move(trimmer);
}
void GameLibHooks::SetUsedHeapSource(std::function<double()> source) { Hooks().usedHeap = std::move(source); }
bool GameLibHooks::HasDrawCallPoolTrimmer() { return static_cast<bool>(Hooks().trimDrawCallPool); }
bool GameLibHooks::HasUsedHeapSource() { return static_cast<bool>(Hooks().usedHeap); }
void GameLibHooks::SetCustomEventSink(
    std::function<void(const std::string&, const std::vector<std::pair<std::string, std::string>>&)> sink)
{
    Hooks().customEvent = std::move(sink);
}
// Both enders are replaced together, so a caller that wants to change one has to pass the other as
// well; an empty one brings back its default.
void GameLibHooks::SetProcessEnders(std::function<void()> kill, std::function<void(int32_t)> exit)
{
    Hooks().kill = std::move(kill);
    Hooks().exit = std::move(exit);
}

// The hooks need not be installed before this runs, because the members look them up at each call.
void GameLibMembers::InstallDiagnosticsMembers()
{
    LuaGameLib::Implement("SetProfilerCallbacks", &SetProfilerCallbacks);
    LuaGameLib::Implement("GetFirstTimerCount", &PushCount<&ProfilerHooks::GetFirstTimerCount>);
    LuaGameLib::Implement("GetSecondTimerCount", &PushCount<&ProfilerHooks::GetSecondTimerCount>);
    LuaGameLib::Implement("GetHandleCount", &PushCount<&ProfilerHooks::GetLuaObjectCount>);
    LuaGameLib::Implement("GetCachedObjectCount", &PushCount<&ProfilerHooks::GetCachedObjectCount>);
    LuaGameLib::Implement("GetReservedCountA", &PushCount<&Zero>);
    LuaGameLib::Implement("GetReservedCountB", &PushCount<&Zero>);
    LuaGameLib::Implement("StartLuaProfiler", &StartLuaProfiler);
    LuaGameLib::Implement("StopLuaProfiler", &StopLuaProfiler);
    LuaGameLib::Implement("SetLuaProfilerLocalMode", &SetLuaProfilerLocalMode);
    LuaGameLib::Implement("SetProfilerSessionName", &SetProfilerSessionName);
    LuaGameLib::Implement("DumpHandlesByType", &DumpHandlesByType);
    LuaGameLib::Implement("DumpHandlesByKey", &DumpHandlesByKey);
    LuaGameLib::Implement("GetHandleTableSize", &GetHandleTableSize);
    LuaGameLib::Implement("ReleaseHandle", &ReleaseHandle);
    LuaGameLib::Implement("TrimDrawCallPool", &TrimDrawCallPool);
    LuaGameLib::Implement("GetUsedHeapSize", &GetUsedHeapSize);
    LuaGameLib::Implement("ProtectedCall", &ProtectedCall);
    LuaGameLib::Implement("SendCustomEvent", &SendCustomEvent);
    LuaGameLib::Implement("KillProcess", &KillProcess);
    LuaGameLib::Implement("ExitProcess", &ExitProcess);
}
} // namespace Game
