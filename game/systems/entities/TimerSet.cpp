#include "game/systems/entities/TimerSet.h"

#include <algorithm>
#include <map>

#include "base/FormatString.h"
#include "game/lua/LuaApi.h"
#include "game/lua/LuaException.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaVm.h"

namespace Game
{
namespace
{
int32_t g_NextTimerId = 1;
int32_t g_LiveTimers = 0;
std::vector<TimerSet*> g_TimerSets; // the registry, in registration order
TimerSet::OwnerDescriber g_DescribeOwner = nullptr;

void RegisterSet(TimerSet* set)
{
    if (std::find(g_TimerSets.begin(), g_TimerSets.end(), set) == g_TimerSets.end())
        g_TimerSets.push_back(set);
}

// The function behind a registry reference as the VM's formatter describes it (for a function,
// its source and first line), so closures of one function read alike and count together.
std::string DescribeFunction(LuaVm& vm, int32_t ref)
{
    lua_rawgeti(vm.L, LUA_REGISTRYINDEX, ref);
    return vm.DescribeError();
}
} // namespace

TimerSet::~TimerSet()
{
    Clear();
    for (const Timer& timer : m_Pending)
        Release(timer);
    m_Pending.clear();
    g_TimerSets.erase(std::remove(g_TimerSets.begin(), g_TimerSets.end(), this), g_TimerSets.end());
}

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
    if (functionRef < 0)
        LuaException::Throw("A timer needs a Lua function");
    Timer timer{g_NextTimerId++, interval, now + interval, functionRef, argumentRef, !repeat};
    if (m_Firing)
        m_Pending.push_back(timer);
    else
    {
        m_Active.push_back(timer);
        ++g_LiveTimers;
    }
    return timer.id;
}

void TimerSet::RemoveNow(int32_t id)
{
    auto it = std::find_if(m_Active.begin(), m_Active.end(), [id](const Timer& t) { return t.id == id; });
    if (it == m_Active.end())
        return;
    Timer timer = *it;
    m_Active.erase(it);
    --g_LiveTimers;
    Release(timer);
}

bool TimerSet::Cancel(int32_t id)
{
    auto has = [id](const std::vector<Timer>& list)
    { return std::any_of(list.begin(), list.end(), [id](const Timer& t) { return t.id == id; }); };
    const bool known = has(m_Active) || (m_Firing && has(m_Pending));
    if (m_Firing)
    {
        if (known)
            m_Removals.push_back(id);
        return known;
    }
    RemoveNow(id);
    return known;
}

bool TimerSet::Rearm(int32_t id, double now)
{
    for (Timer& timer : m_Active)
    {
        if (timer.id == id)
        {
            timer.due = now + timer.interval;
            return true;
        }
    }
    return false;
}

int32_t TimerSet::PendingCount() const
{
    return static_cast<int32_t>(m_Active.size() + m_Pending.size() - m_Removals.size());
}

void TimerSet::Tick(double now)
{
    if (m_Active.empty() || m_Firing)
        return;
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr)
        return;
    lua_State* L = vm->L;
    m_Firing = true;
    for (size_t i = 0; i < m_Active.size();)
    {
        if (m_Active[i].due > now)
        {
            ++i;
            continue;
        }
        const Timer timer = m_Active[i];
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, timer.functionRef); // the context: the function itself
        lua_rawgeti(L, LUA_REGISTRYINDEX, timer.functionRef);
        if (timer.argumentRef >= 0)
            lua_rawgeti(L, LUA_REGISTRYINDEX, timer.argumentRef);
        else
            lua_pushnil(L);
        if (!vm->PCallWithContext(1, 0))
        {
            const char* text = lua_tostring(L, -1);
            LuaLog::Error(text != nullptr ? text : "a timer's function failed");
        }
        lua_settop(L, top);
        // The function may have cleared the set: find the record again.
        if (i >= m_Active.size() || m_Active[i].id != timer.id)
        {
            auto it = std::find_if(m_Active.begin(), m_Active.end(), [&](const Timer& t) { return t.id == timer.id; });
            if (it == m_Active.end())
                continue;
            i = static_cast<size_t>(it - m_Active.begin());
        }
        if (timer.once)
        {
            m_Active.erase(m_Active.begin() + static_cast<long>(i));
            --g_LiveTimers;
            Release(timer);
            continue;
        }
        m_Active[i].due = now + timer.interval;
        ++i;
    }
    m_Firing = false;
    if (!m_Pending.empty())
    {
        m_Active.insert(m_Active.end(), m_Pending.begin(), m_Pending.end());
        g_LiveTimers += static_cast<int32_t>(m_Pending.size());
        m_Pending.clear();
    }
    if (!m_Removals.empty())
    {
        std::vector<int32_t> removals;
        removals.swap(m_Removals);
        for (int32_t id : removals)
            RemoveNow(id);
    }
}

void TimerSet::Clear()
{
    if (m_Active.empty())
        return;
    g_LiveTimers -= static_cast<int32_t>(m_Active.size());
    for (const Timer& timer : m_Active)
        Release(timer);
    m_Active.clear();
}

void TimerSet::SetOwner(const void* owner)
{
    m_Owner = owner;
    if (owner != nullptr)
        RegisterSet(this);
    else
        g_TimerSets.erase(std::remove(g_TimerSets.begin(), g_TimerSets.end(), this), g_TimerSets.end());
}

void TimerSet::SetOwnerDescriber(OwnerDescriber describer) { g_DescribeOwner = describer; }
TimerSet::OwnerDescriber TimerSet::GetOwnerDescriber() { return g_DescribeOwner; }

int32_t TimerSet::ScheduledCount() { return g_LiveTimers; }

std::string TimerSet::Report()
{
    LuaVm* vm = LuaVmHolder::Get();
    const bool described = vm != nullptr && vm->L != nullptr;
    std::map<std::string, int32_t> counts;
    std::vector<std::string> order;
    std::string text;
    for (size_t i = 0; i < g_TimerSets.size(); ++i)
    {
        const TimerSet* set = g_TimerSets[i];
        std::string owner;
        // Only sets whose owner still exists are reported.
        if (set->m_Owner == nullptr || (g_DescribeOwner != nullptr && !g_DescribeOwner(set->m_Owner, owner)))
            continue;
        text += FormatString("set %d %s: %d pending", static_cast<int>(i), owner.c_str(), set->PendingCount());
        for (const Timer& timer : set->m_Active)
        {
            const std::string function = described ? DescribeFunction(*vm, timer.functionRef) : std::string("?");
            if (counts[function]++ == 0)
                order.push_back(function);
            text += FormatString("\n  timer %d interval %.3f due %.3f%s %s", timer.id,
                                 static_cast<double>(timer.interval), timer.due, timer.once ? " once" : " repeat",
                                 function.c_str());
        }
        text += "\n";
    }
    text += "functions of more than one timer:\n";
    text += "  function: count\n";
    for (const std::string& function : order)
        if (counts[function] >= 2)
            text += FormatString("  %s: %d\n", function.c_str(), counts[function]);
    return text;
}
} // namespace Game
