/*
 * Forwards host, walkability and profiler calls to the native side, and keeps the little state the
 * profiler needs between frames. The enabled source, frame source and Lua hooks are file-level
 * values, set through static setters and shared by the single LuaProfiler instance. A successful
 * Start sets the running flag, which lets OnUpdate and OnLateUpdate do their work each frame until
 * Stop clears it. The enabled source is asked afresh on each of these calls, and without a source
 * the profiler counts as disabled.
 */
#include "game/lua/native/LuaHostBridge.h"

#include "QuarnEngine/Quarn/LuaUtility/LuaHost.h"
#include "QuarnEngine/Quarn/SkillCollision/MoveMap.h"
#include "game/lua/LuaVm.h"

namespace Game::LuaHost
{
void OpenNativeModules(lua_State* L) { luahost_OpenNativeModules(L); }
void Shutdown() { luahost_Shutdown(); }
bool IsVariantEnabled()
{
    luahost_Noop();
    return false;
}
} // namespace Game::LuaHost

namespace Game::WalkMap
{
bool IsWalkable(float x, float z) { return MoveMap_IsReachable(x, z); }
} // namespace Game::WalkMap

namespace Game
{
namespace
{
LuaProfiler::EnabledSource g_EnabledSource = nullptr;
LuaProfiler::FrameSource g_FrameSource = nullptr;
ProfilerLuaHooks g_Hooks;
} // namespace

LuaProfiler& LuaProfiler::get_Instance()
{
    static LuaProfiler instance;
    return instance;
}

void LuaProfiler::SetEnabledSource(EnabledSource source) { g_EnabledSource = source; }
void LuaProfiler::SetLuaHooks(const ProfilerLuaHooks& hooks) { g_Hooks = hooks; }
void LuaProfiler::SetFrameSource(FrameSource source) { g_FrameSource = source; }
const ProfilerLuaHooks& LuaProfiler::InstalledLuaHooks() { return g_Hooks; }
LuaProfiler::EnabledSource LuaProfiler::GetEnabledSource() { return g_EnabledSource; }
LuaProfiler::FrameSource LuaProfiler::GetFrameSource() { return g_FrameSource; }

bool LuaProfiler::IsEnabled() const { return g_EnabledSource != nullptr && g_EnabledSource(); }

void LuaProfiler::RecordFrame(int32_t frame) { profiler_OnFrame(frame); }

bool LuaProfiler::Start(bool threaded, int32_t port)
{
    if (!IsEnabled())
        return false;
    if (port < 1 || port > 65535)
        return false;
    if (!profiler_Start(threaded ? 1 : 0, port))
        return false;
    // Reached only once the native start has succeeded. The Lua hook runs before m_Running
    // changes, so IsRunning() still gives its old value inside it.
    NotifyRunning(true);
    m_Running = true;
    return true;
}

void LuaProfiler::Stop()
{
    if (!IsEnabled())
        return;
    profiler_Stop();
    NotifyRunning(false);
    m_Running = false;
}

void LuaProfiler::OnUpdate()
{
    if (IsEnabled() && m_Running && g_Hooks.callUpdate != nullptr)
        g_Hooks.callUpdate();
}

void LuaProfiler::OnLateUpdate()
{
    // Without a Lua VM the whole late tick is skipped, the native pump included.
    if (!IsEnabled() || !m_Running || LuaVmHolder::Get() == nullptr)
        return;
    if (g_Hooks.callLateUpdate != nullptr)
        g_Hooks.callLateUpdate();
    // Pumped after the Lua hook, and also when no hook is set; the frame number is 0 without a
    // source.
    profiler_Pump(g_FrameSource != nullptr ? g_FrameSource() : 0);
}

void LuaProfiler::SetLocalMode(bool local)
{
    if (IsEnabled())
        profiler_SetLocalMode(local);
}

void LuaProfiler::SetSessionName(const std::string& name)
{
    if (!IsEnabled())
        return;
    std::string copy = name; // zero-terminated for the native side, which ignores it
    profiler_MakePair(reinterpret_cast<intptr_t>(copy.c_str()), 0);
}

void LuaProfiler::NotifyRunning(bool running)
{
    // Only changes reach Lua: a second start or stop in a row repeats nothing.
    if (m_LastNotified == static_cast<int>(running))
        return;
    // Start, Start, Stop gives two hook calls, true then false. The value is stored before the
    // hook runs and even when none is installed.
    m_LastNotified = static_cast<int>(running);
    if (g_Hooks.notifyRunning != nullptr)
        g_Hooks.notifyRunning(running);
}

void LuaProfiler::ResetForTests()
{
    m_Running = false;
    m_LastNotified = 0;
}
} // namespace Game
