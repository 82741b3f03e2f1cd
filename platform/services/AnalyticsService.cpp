/*
 * Keeps the analytics start state and event names in process-wide variables, with one mutex taken
 * by every function.
 */
#include "platform/services/AnalyticsService.h"

#include <mutex>

namespace Platform::AnalyticsService
{
namespace
{
std::mutex g_Lock;
bool g_Started = false;
std::string g_AppId;
std::vector<std::string> g_Events;
} // namespace

void Start(const std::string& applicationId)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Started = true;
    g_AppId = applicationId;
}

bool IsStarted()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Started;
}

std::string ApplicationId()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_AppId;
}

// Names are kept even before Start, and duplicates stay as separate entries.
void CustomEvent(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Events.push_back(name);
}

std::vector<std::string> Events()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // Returns a copy, so the caller can walk it while other threads append.
    return g_Events;
}

void Reset()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Started = false;
    g_AppId.clear();
    g_Events.clear();
}
} // namespace Platform::AnalyticsService
