#pragma once
// LuaVm: owner of the game's one Lua 5.1 state. It prepares the state (libraries, panic
// handler, the five globals, the traceback handler, the boot chunk, LogLib and the
// module searcher of the file packages) and runs chunks and protected calls that log
// their failures with a traceback. LuaVmHolder publishes the one VM.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "game/lua/LuaApi.h"

namespace Game
{
// {name, function}: one entry of a library that LuaVm::RegisterLibrary registers.
struct LuaRegEntry
{
    LuaRegEntry(std::string entryName, LuaCFunction entryFunction)
        : name(std::move(entryName)), function(entryFunction)
    {
    }
    std::string name;
    LuaCFunction function;
};

class LuaVm
{
public:
    // Built-in chunks; the boot chunk defines what the managed side expects of Lua.
    static const char* const kBootChunk;
    static const char* const kStartChunk;
    static const char* const kBootChunkName;
    static const char* const kDefaultChunkName;

    // A null state from luaL_newstate is a LuaException. Failures of the later steps
    // are logged; a failing boot chunk stops the set-up before LogLib and the searcher,
    // with its error value left on the stack.
    LuaVm();
    // For tests and tools: another boot chunk in place of the built-in one.
    explicit LuaVm(std::string bootChunk, std::string startChunk = kStartChunk);
    ~LuaVm();
    LuaVm(const LuaVm&) = delete;
    LuaVm& operator=(const LuaVm&) = delete;

    lua_State* GetState() const { return L; }

    // Makes or extends the global table `name` with one function per entry; the stack is
    // as it was. Runs protected: a failure throws LuaException after Lua has returned.
    static void RegisterLibrary(lua_State* L, const std::string& name, const std::vector<LuaRegEntry>& entries);
    // LuaWrapRegistry::RegisterAll, then SetupAllMetatables.
    void RegisterWrapClasses();

    bool RunStartChunk();
    bool RunChunk(const std::string& text);
    // Load failure: false, nothing logged, stack restored. Run failure: logged by PCall.
    bool RunChunkNamed(const std::string& text, const std::string& chunkName);

    // The function and nargs arguments are on the top. Failure: logged at error level
    // with its traceback; the error value stays on the top.
    bool PCall(int nargs, int nresults);
    // Balanced in both outcomes; a failure is logged and popped.
    void PCallNoResults(int nargs);
    // Consumes the value on the top and answers a text describing it (DescribeValue).
    std::string DescribeError();
    std::string DescribeRef(int ref);
    // A context value sits below the function. Failure: the error is replaced by a text
    // composed of the message and the context's description (context stays below it).
    bool PCallWithContext(int nargs, int nresults);
    bool PCallWithContextFirst(int nargs, int nresults);

    // Closes the state once; its object-store entries are dropped with it.
    void Close();
    // Forces a full managed collection and runs pending finalizers; the state stays open.
    void Dispose();

    std::string BootChunk;
    std::string StartChunk;
    lua_State* L = nullptr;
    int32_t TracebackRef = LuaRefs::NoRef;

private:
    void Build();
    friend struct LuaVmSetup;
    std::vector<LuaRegEntry> m_LogLibEntries;
};

// Static holder of the one LuaVm; every managed caller of Lua reads the VM here.
struct LuaVmHolder
{
    static LuaVm* Get();
    // Takes the VM; a different VM held before has its state closed first, then goes.
    static void Set(std::unique_ptr<LuaVm> vm);
    // Closes and drops the held VM.
    static void Reset();
};

// Makes sure the managed classes of this library (LuaException, LuaFunctionRef,
// ByteArrayHandle, DelayedInvokeRoutine, the binary reader and writer) are linked in and registered; LuaVm calls it.
void RegisterLuaClasses();

// Runs fn(L, context) inside lua_cpcall, in a frame of its own: a Lua error or a managed
// failure inside it comes back as the LuaException of OnPanic, thrown here after Lua has
// returned.
void LuaProtectedCall(lua_State* L, void (*fn)(lua_State*, void*), void* context);

template <class F>
void LuaProtected(lua_State* L, F&& f)
{
    using Fn = std::remove_reference_t<F>;
    LuaProtectedCall(
        L, [](lua_State* state, void* context) { (*static_cast<Fn*>(context))(state); }, &f);
}
} // namespace Game
