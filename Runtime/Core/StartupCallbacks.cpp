#include "Runtime/Core/StartupCallbacks.h"

#include <algorithm>

#include "base/Logging.h"

bool StartupCallbackTable::Register(StartupCallback initialise, StartupCallback shutdown, int order)
{
    if (m_Count < 0 || m_Count >= kMaxStartupCallbacks)
    {
        // Refused rather than written past the table: the unit's set-up and
        // tear-down will not run, which the message makes visible.
        ErrorStringMsg("Too many start-up callbacks registered (the table holds %d); this one is ignored",
                       (int)kMaxStartupCallbacks);
        return false;
    }
    Entry& entry = m_Entries[m_Count];
    entry.order = order;
    entry.initialise = initialise;
    entry.shutdown = shutdown;
    ++m_Count;
    return true;
}

void StartupCallbackTable::RunStartup()
{
    if (m_Count <= 0)
        return;
    std::sort(m_Entries, m_Entries + m_Count,
              [](const Entry& a, const Entry& b) { return a.order < b.order; });
    // The count is read again after every call: an initialise function may register more.
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].initialise)
            m_Entries[i].initialise();
    }
}

void StartupCallbackTable::RunShutdown()
{
    for (int i = m_Count - 1; i >= 0; --i)
    {
        if (m_Entries[i].shutdown)
            m_Entries[i].shutdown();
    }
}

namespace
{
// Constant-initialised: registration from other units' static initialisers is
// safe whatever their order.
constinit StartupCallbackTable g_StartupCallbacks;
}

StartupCallbackTable& GetStartupCallbackTable()
{
    return g_StartupCallbacks;
}

void* RegisterStartupCallbacks(void* owner, StartupCallback initialise, StartupCallback shutdown, int order)
{
    g_StartupCallbacks.Register(initialise, shutdown, order);
    return owner;
}

void RunStartupCallbacks()
{
    g_StartupCallbacks.RunStartup();
}

void RunShutdownCallbacks()
{
    g_StartupCallbacks.RunShutdown();
}
