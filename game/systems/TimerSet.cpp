/*
 * Keeps Lua callbacks with due times and calls those that have come due on each tick. Each timer
 * owns registry references to its function and optional argument, which are released when it is
 * cancelled, cleared or has fired for the last time. Sets enter a shared list on their first Add
 * and leave it on destruction, so the report can walk them. Ids and the scheduled count are shared
 * by the sets without locking.
 */
#include "game/systems/TimerSet.h"

#include <algorithm>

#include "Runtime/Core/FormatString.h"
#include "game/lua/LuaApi.h"
#include "game/lua/LuaException.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaVm.h"

namespace Game
{
namespace
{
int32_t g_NextId = 0;
// Has to change with every insertion into or removal from a set's timers, or the total drifts.
int32_t g_Scheduled = 0;
std::vector<TimerSet*> g_Sets;
} // namespace

TimerSet::~TimerSet()
{
    Clear();
    g_Sets.erase(std::remove(g_Sets.begin(), g_Sets.end(), this), g_Sets.end());
}

// Without a Lua state there is no registry to release into, so the call does nothing; negative
// references are skipped.
void TimerSet::Release(const Timer& timer)
{
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr)
        return;
    if (timer.functionRef >= 0)
        luaL_unref(vm->L, LUA_REGISTRYINDEX, timer.functionRef);
    if (timer.argumentRef >= 0)
        luaL_unref(vm->L, LUA_REGISTRYINDEX, timer.argumentRef);
}

int32_t TimerSet::Add(bool repeat, int32_t functionRef, int32_t argumentRef, float interval, double now)
{
    // Checked before anything changes, so after a throw the set has not taken over the references.
    if (functionRef < 0)
        LuaException::Throw("A timer needs a Lua function");
    if (std::find(g_Sets.begin(), g_Sets.end(), this) == g_Sets.end())
        g_Sets.push_back(this);
    Timer timer{++g_NextId, repeat, functionRef, argumentRef, interval, now + interval};
    m_Timers.push_back(timer);
    ++g_Scheduled;
    return timer.id;
}

bool TimerSet::Cancel(int32_t id)
{
    auto it = std::find_if(m_Timers.begin(), m_Timers.end(), [id](const Timer& t) { return t.id == id; });
    if (it == m_Timers.end())
        return false;
    // Copied because erasing invalidates the iterator while the references are still needed for
    // the release.
    Timer timer = *it;
    m_Timers.erase(it);
    --g_Scheduled;
    Release(timer);
    return true;
}

bool TimerSet::Rearm(int32_t id, double now)
{
    for (Timer& timer : m_Timers)
    {
        if (timer.id == id)
        {
            timer.due = now + timer.interval;
            return true;
        }
    }
    return false;
}

void TimerSet::Tick(double now)
{
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr)
        return;
    lua_State* L = vm->L;
    // Callbacks may add or cancel timers: walk the ids due at the start of the tick.
    std::vector<int32_t> due;
    for (const Timer& timer : m_Timers)
        if (timer.due <= now)
            due.push_back(timer.id);
    for (int32_t id : due)
    {
        // Looked up again by id, since an earlier callback in this tick may have cancelled the
        // timer or changed the vector.
        auto it = std::find_if(m_Timers.begin(), m_Timers.end(), [id](const Timer& t) { return t.id == id; });
        if (it == m_Timers.end())
            continue;
        Timer timer = *it;
        // Updated before the call, so a Rearm or Cancel made by the callback itself has the last
        // word. The next due time counts from now: a timer with interval 1.0 due at 5.0 but ticked
        // at 5.3 is next due at 6.3.
        if (timer.repeat)
            it->due = now + timer.interval;
        else
        {
            // Removed before the call, so a callback that cancels its own id gets false and the
            // references are released just once, after the call.
            m_Timers.erase(it);
            --g_Scheduled;
        }
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, timer.functionRef); // context: the callback itself
        lua_rawgeti(L, LUA_REGISTRYINDEX, timer.functionRef);
        if (timer.argumentRef >= 0)
            lua_rawgeti(L, LUA_REGISTRYINDEX, timer.argumentRef);
        else
            lua_pushnil(L);
        if (!vm->PCallWithContext(1, 0))
        {
            const char* text = lua_tostring(L, -1);
            LuaLog::Error(text != nullptr ? text : "timer callback failed");
        }
        // Restores the stack height whatever the call left behind, so callbacks cannot pile up
        // values over a tick.
        lua_settop(L, top);
        if (!timer.repeat)
            Release(timer);
    }
}

void TimerSet::Clear()
{
    // Must precede the clear below, which sets the size to 0.
    g_Scheduled -= static_cast<int32_t>(m_Timers.size());
    for (const Timer& timer : m_Timers)
        Release(timer);
    m_Timers.clear();
}

int32_t TimerSet::ScheduledCount() { return g_Scheduled; }

std::string TimerSet::Report()
{
    std::string text;
    for (size_t i = 0; i < g_Sets.size(); ++i)
    {
        text += FormatString("set %d: %d pending\n", static_cast<int>(i), g_Sets[i]->PendingCount());
        for (const Timer& timer : g_Sets[i]->m_Timers)
            text += FormatString("  timer %d due %.3f interval %.3f%s\n", timer.id, timer.due,
                                 static_cast<double>(timer.interval), timer.repeat ? " repeat" : "");
    }
    return text;
}
} // namespace Game
