#pragma once
// Bridges onto the maker's native code: LuaHost opens the native Lua modules into the
// game's state and resets the native host; WalkMap asks the walkable-area bitmap;
// LuaProfiler drives the native remote profiler from the frame loop and tells the Lua
// side through the profiler hooks when it starts, stops and ticks.
#include <cstdint>
#include <string>

struct lua_State;

namespace Game::LuaHost
{
void OpenNativeModules(lua_State* L);
// Stops a remote profiler server left from an earlier run and forgets the host's state.
void Shutdown();
// Always false: callers take their default branch.
bool IsVariantEnabled();
} // namespace Game::LuaHost

namespace Game::WalkMap
{
// True when no walkable bitmap is loaded; else whether the point's cell is set.
bool IsWalkable(float x, float z);
} // namespace Game::WalkMap

namespace Game
{
// What the profiler tells the Lua side (the hook functions are bound by the scripts).
struct ProfilerLuaHooks
{
    void (*notifyRunning)(bool running) = nullptr;
    void (*callUpdate)() = nullptr;
    void (*callLateUpdate)() = nullptr;
};

class LuaProfiler
{
public:
    static LuaProfiler& get_Instance();

    // Where the enabled flag is read (the start behaviour's profilerEnabled); unset: off.
    typedef bool (*EnabledSource)();
    static void SetEnabledSource(EnabledSource source);
    // ProfilerHooks::Install sets them at the game's start.
    static void SetLuaHooks(const ProfilerLuaHooks& hooks);
    static const ProfilerLuaHooks& InstalledLuaHooks();
    static EnabledSource GetEnabledSource();
    // Frame number source of the late update's pump.
    typedef int32_t (*FrameSource)();
    static void SetFrameSource(FrameSource source);
    static FrameSource GetFrameSource();

    bool IsEnabled() const;
    bool IsRunning() const { return m_Running; }

    void RecordFrame(int32_t frame);
    // Refuses ports outside 1..65535 without calling the native profiler.
    bool Start(bool threaded, int32_t port);
    void Stop();
    void OnUpdate();
    void OnLateUpdate();
    void SetLocalMode(bool local);
    void SetSessionName(const std::string& name);

    // Test seam: back to the state of a fresh run.
    void ResetForTests();

private:
    void NotifyRunning(bool running);
    bool m_Running = false;
    int m_LastNotified = 0; // the Lua side starts out told "not running"
};
} // namespace Game
